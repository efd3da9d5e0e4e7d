/*
 * Converts the dictation settings to and from their stored JSON form and answers questions about
 * them. Reading is forgiving and works member by member, with small helpers that fall back to a
 * default or give up on a whole list. Writing uses the same names and tables, so what is written
 * can be read back. Reading does not apply the size limits; isValid() is a separate check that the
 * caller has to make.
 */
#include "TALVORN/capture/dictation/DictationPreferences.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace talvorn {

namespace {

struct KeyEntry {
    DictationKey key;
    const char* name;
    const char* display;
};
// One row per key serves both directions, so a name is written and read from the same place. The
// second column is stored data: if a name changes, settings saved with the old one fall back to
// Right Super.
const KeyEntry keyTable[] = {
    {DictationKey::rightCommand, "rightCommand", "Right Super"},
    {DictationKey::rightOption, "rightOption", "Right Alt"},
    {DictationKey::rightControl, "rightControl", "Right Ctrl"},
    {DictationKey::function, "function", "Fn"},
};

struct RetentionEntry {
    DictationRecordingRetention retention;
    const char* name;
};
// These names are stored data too; an unknown one is read as "off", so a renamed row would stop
// recordings being kept for settings saved before.
const RetentionEntry retentionTable[] = {
    {DictationRecordingRetention::off, "off"},
    {DictationRecordingRetention::day, "day"},
    {DictationRecordingRetention::week, "week"},
    {DictationRecordingRetention::forever_, "forever"},
};

// Only a real JSON boolean counts: a missing member, the number 1 or the string "true" all give
// the fallback.
bool boolOr(const QJsonObject& object, const char* name, bool fallback) {
    const QJsonValue value = object.value(QLatin1String(name));
    return value.isBool() ? value.toBool() : fallback;
}

// All or nothing: if the second of three words lacks its id, the result is no list at all rather
// than the two good ones.
std::optional<QList<DictationWord>> wordsFrom(const QJsonValue& value) {
    if (!value.isArray())
        return std::nullopt;
    QList<DictationWord> words;
    for (const QJsonValue& element : value.toArray()) {
        const QJsonObject o = element.toObject();
        const QUuid id = QUuid::fromString(o.value(QLatin1String("id")).toString());
        // toObject() gives an empty object for anything that is not one, so reading the id before
        // this check does no harm. Empty strings pass here; isValid() is what refuses an empty
        // heard text.
        if (!element.isObject() || id.isNull() || !o.value(QLatin1String("heard")).isString() ||
            !o.value(QLatin1String("written")).isString())
            return std::nullopt;
        words.append({id, o.value(QLatin1String("heard")).toString(), o.value(QLatin1String("written")).toString()});
    }
    return words;
}

// Follows the same all-or-nothing rule as wordsFrom(), and the three switches must be present as
// booleans: a missing one is not taken as false but rejects the list.
std::optional<QList<DictationAppRule>> appsFrom(const QJsonValue& value) {
    if (!value.isArray())
        return std::nullopt;
    QList<DictationAppRule> apps;
    for (const QJsonValue& element : value.toArray()) {
        const QJsonObject o = element.toObject();
        if (!element.isObject() || !o.value(QLatin1String("bundleID")).isString() ||
            !o.value(QLatin1String("name")).isString() || !o.value(QLatin1String("sendsReturn")).isBool() ||
            !o.value(QLatin1String("lowercase")).isBool() || !o.value(QLatin1String("noFinalPeriod")).isBool())
            return std::nullopt;
        apps.append({o.value(QLatin1String("bundleID")).toString(), o.value(QLatin1String("name")).toString(),
                     o.value(QLatin1String("sendsReturn")).toBool(), o.value(QLatin1String("lowercase")).toBool(),
                     o.value(QLatin1String("noFinalPeriod")).toBool()});
    }
    return apps;
}

} // namespace

// The fallback for a value outside the table is the same key that fromJson() falls back to.
QString dictationKeyName(DictationKey key) {
    for (const KeyEntry& entry : keyTable)
        if (entry.key == key)
            return QLatin1String(entry.name);
    return QStringLiteral("rightCommand");
}

std::optional<DictationKey> dictationKeyFromName(const QString& name) {
    for (const KeyEntry& entry : keyTable)
        if (name == QLatin1String(entry.name))
            return entry.key;
    return std::nullopt;
}

QString dictationKeyDisplayName(DictationKey key) {
    for (const KeyEntry& entry : keyTable)
        if (entry.key == key)
            return QLatin1String(entry.display);
    return {};
}

// Falls back to "off", which matches how fromJson() reads an unknown name.
QString retentionName(DictationRecordingRetention retention) {
    for (const RetentionEntry& entry : retentionTable)
        if (entry.retention == retention)
            return QLatin1String(entry.name);
    return QStringLiteral("off");
}

std::optional<DictationRecordingRetention> retentionFromName(const QString& name) {
    for (const RetentionEntry& entry : retentionTable)
        if (name == QLatin1String(entry.name))
            return entry.retention;
    return std::nullopt;
}


// For a space, a tab, "hello", a space and a line break, the start moves by two and the end stays,
// since the line break stops it; the space before the break is kept. In a text of blanks only,
// start reaches end, the second loop does not run and the result is empty.
QString trimmedHorizontally(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto horizontal = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && horizontal(text[start]))
        ++start;
    while (end > start && horizontal(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

// Members this code does not know are ignored and not carried along, so reading and then writing
// drops them.
std::expected<DictationPreferences, QString> DictationPreferences::fromJson(const QByteArray& bytes) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::unexpected(QStringLiteral("The dictation settings are not a JSON object."));
    const QJsonObject o = document.object();
    DictationPreferences p;
    p.enabled = boolOr(o, "enabled", p.enabled);
    // A missing or non-string key becomes an empty string, which matches no name and so gives the
    // default.
    p.key = dictationKeyFromName(o.value(QLatin1String("key")).toString()).value_or(DictationKey::rightCommand);
    p.handsFree = boolOr(o, "handsFree", p.handsFree);
    // Left unset when missing or null, which stays distinct from an empty string; toJson() leaves
    // the member out again in that case.
    if (const QJsonValue language = o.value(QLatin1String("language")); language.isString())
        p.language = language.toString();
    p.onDeviceOnly = boolOr(o, "onDeviceOnly", p.onDeviceOnly);
    p.removesFillers = boolOr(o, "removesFillers", p.removesFillers);
    p.spokenCommands = boolOr(o, "spokenCommands", p.spokenCommands);
    p.mutesSound = boolOr(o, "mutesSound", p.mutesSound);
    p.keepsHistory = boolOr(o, "keepsHistory", p.keepsHistory);
    p.keepsRecordings = retentionFromName(o.value(QLatin1String("keepsRecordings")).toString())
                            .value_or(DictationRecordingRetention::off);
    p.words = wordsFrom(o.value(QLatin1String("words"))).value_or(QList<DictationWord>{});
    p.apps = appsFrom(o.value(QLatin1String("apps"))).value_or(QList<DictationAppRule>{});
    return p;
}

QByteArray DictationPreferences::toJson() const {
    QJsonObject o;
    o.insert(QStringLiteral("enabled"), enabled);
    o.insert(QStringLiteral("key"), dictationKeyName(key));
    o.insert(QStringLiteral("handsFree"), handsFree);
    if (language)
        o.insert(QStringLiteral("language"), *language);
    o.insert(QStringLiteral("onDeviceOnly"), onDeviceOnly);
    o.insert(QStringLiteral("removesFillers"), removesFillers);
    o.insert(QStringLiteral("spokenCommands"), spokenCommands);
    o.insert(QStringLiteral("mutesSound"), mutesSound);
    o.insert(QStringLiteral("keepsHistory"), keepsHistory);
    o.insert(QStringLiteral("keepsRecordings"), retentionName(keepsRecordings));
    // Both lists are written in their own order. For the application rules that order matters,
    // because rule() takes the first match.
    QJsonArray wordArray;
    for (const DictationWord& word : words)
        wordArray.append(QJsonObject{{QStringLiteral("id"), word.id.toString(QUuid::WithoutBraces).toUpper()},
                                     {QStringLiteral("heard"), word.heard},
                                     {QStringLiteral("written"), word.written}});
    o.insert(QStringLiteral("words"), wordArray);
    QJsonArray appArray;
    for (const DictationAppRule& app : apps)
        appArray.append(QJsonObject{{QStringLiteral("bundleID"), app.bundleID},
                                    {QStringLiteral("name"), app.name},
                                    {QStringLiteral("sendsReturn"), app.sendsReturn},
                                    {QStringLiteral("lowercase"), app.lowercase},
                                    {QStringLiteral("noFinalPeriod"), app.noFinalPeriod}});
    o.insert(QStringLiteral("apps"), appArray);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Says only yes or no and changes nothing. Exactly 300 words and 100 rules still pass.
bool DictationPreferences::isValid() const {
    if (words.size() > maximumWords || apps.size() > maximumApps)
        return false;
    for (const DictationWord& word : words) {
        // The heard text must hold more than spaces and tabs, but its length is measured
        // untrimmed, so blanks at the ends count towards the 80. The written text may be empty.
        if (trimmedHorizontally(word.heard).isEmpty() || userPerceivedLength(word.heard) > 80 ||
            userPerceivedLength(word.written) > 200)
            return false;
    }
    for (const DictationAppRule& app : apps) {
        // The rule's display name has no limit here, and two rules for the same id are accepted.
        if (app.bundleID.isEmpty() || userPerceivedLength(app.bundleID) > 255)
            return false;
    }
    return true;
}

// Returns a copy, so changing the result leaves the settings as they are. The comparison is
// case-sensitive.
std::optional<DictationAppRule> DictationPreferences::rule(const std::optional<QString>& bundleID) const {
    if (!bundleID)
        return std::nullopt;
    for (const DictationAppRule& app : apps)
        if (app.bundleID == *bundleID)
            return app;
    return std::nullopt;
}

} // namespace talvorn
