/*
 * Converts the launcher settings and their quicklinks to JSON and back. One table of member
 * pointers drives both directions for the on/off switches, so writing and reading use the same
 * names. Reading starts from a default object and replaces only what decodes well, so partly
 * damaged settings still load. The built-in quicklinks also supply the default web search
 * template.
 */
#include "TALVORN/launcher/search/LauncherPreferences.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <array>

namespace talvorn {

namespace {

// The switches in their stored order, with their stored names.
using Switch = bool LauncherPreferences::*;
// A new switch needs a line here and a higher count, or it is neither stored nor read. A count
// above the number of lines would leave entries with a null name and a null member pointer, which
// the loops below would use.
constexpr std::array<std::pair<const char*, Switch>, 13> switches{{
    {"apps", &LauncherPreferences::apps},
    {"commands", &LauncherPreferences::commands},
    {"calculator", &LauncherPreferences::calculator},
    {"files", &LauncherPreferences::files},
    {"clipboard", &LauncherPreferences::clipboard},
    {"emoji", &LauncherPreferences::emoji},
    {"scripts", &LauncherPreferences::scripts},
    {"web", &LauncherPreferences::web},
    {"settings", &LauncherPreferences::settings},
    {"bookmarks", &LauncherPreferences::bookmarks},
    {"windows", &LauncherPreferences::windows},
    {"currency", &LauncherPreferences::currency},
    {"dictionary", &LauncherPreferences::dictionary},
}};

const QString queryPlaceholder = QStringLiteral("{query}");

// A missing key, a null and a shortcut that does not decode all give no shortcut, so one bad
// shortcut does not stop the other settings from loading.
std::optional<KeyboardShortcut> shortcutFrom(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    std::expected<KeyboardShortcut, ShortcutRecordError> shortcut = KeyboardShortcut::fromJson(value);
    if (!shortcut)
        return std::nullopt;
    return *shortcut;
}

} // namespace

const QList<LauncherQuicklink>& LauncherQuicklink::defaults() {
    // Built on the first call and shared afterwards. Comparing settings also compares quicklink
    // ids, so two default objects are equal only because both copy this one list. The first entry
    // doubles as the default web search, so moving it changes that too.
    static const QList<LauncherQuicklink> list{
        {QUuid::createUuid(), QStringLiteral("Google"), QStringLiteral("g"),
         QStringLiteral("https://www.google.com/search?q={query}")},
        {QUuid::createUuid(), QStringLiteral("YouTube"), QStringLiteral("yt"),
         QStringLiteral("https://www.youtube.com/results?search_query={query}")},
        {QUuid::createUuid(), QStringLiteral("Wikipedia"), QStringLiteral("w"),
         QStringLiteral("https://en.wikipedia.org/w/index.php?search={query}")},
        // No Maps application here: the map service's own address.
        {QUuid::createUuid(), QStringLiteral("Maps"), QStringLiteral("maps"),
         QStringLiteral("https://www.openstreetmap.org/search?query={query}")},
        {QUuid::createUuid(), QStringLiteral("GitHub"), QStringLiteral("gh"),
         QStringLiteral("https://github.com/search?q={query}")},
        {QUuid::createUuid(), QStringLiteral("Translate"), QStringLiteral("tr"),
         QStringLiteral("https://translate.google.com/?sl=auto&tl=en&text={query}")},
    };
    return list;
}

// The address is stored under "template", a word C++ reserves and a field cannot have as its name.
QJsonObject LauncherQuicklink::toJson() const {
    return QJsonObject{{QStringLiteral("id"), id.toString(QUuid::WithoutBraces)},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("keyword"), keyword},
                       {QStringLiteral("template"), urlTemplate}};
}

std::optional<LauncherQuicklink> LauncherQuicklink::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue id = object.value(QLatin1String("id"));
    const QJsonValue name = object.value(QLatin1String("name"));
    const QJsonValue keyword = object.value(QLatin1String("keyword"));
    const QJsonValue urlTemplate = object.value(QLatin1String("template"));
    // A missing key reads as undefined, which is not a string, so this one test covers both absent
    // and mistyped values. Empty strings pass.
    if (!id.isString() || !name.isString() || !keyword.isString() || !urlTemplate.isString())
        return std::nullopt;
    const QUuid uuid = QUuid::fromString(id.toString());
    // Text that is not a UUID parses to the null id, so malformed ids are refused here.
    if (uuid.isNull())
        return std::nullopt;
    return LauncherQuicklink{uuid, name.toString(), keyword.toString(), urlTemplate.toString()};
}

// Relies on the built-in list never being empty.
QString LauncherPreferences::defaultSearchTemplate() {
    return LauncherQuicklink::defaults().front().urlTemplate;
}

QJsonObject LauncherPreferences::toJson() const {
    QJsonObject object;
    // An unset shortcut is left out instead of written as null; reading treats the missing key as
    // unset, so the value survives a round trip.
    if (shortcut)
        object.insert(QStringLiteral("shortcut"), shortcut->toJson());
    if (emojiShortcut)
        object.insert(QStringLiteral("emojiShortcut"), emojiShortcut->toJson());
    for (const auto& [name, member] : switches)
        object.insert(QLatin1String(name), this->*member);
    QJsonArray links;
    for (const LauncherQuicklink& link : quicklinks)
        links.append(link.toJson());
    object.insert(QStringLiteral("quicklinks"), links);
    object.insert(QStringLiteral("searchTemplate"), searchTemplate);
    return object;
}

// The compact form holds no indentation or line breaks.
QByteArray LauncherPreferences::encoded() const {
    return QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
}

// There are two ways to fail: text that does not parse, and valid JSON of another kind, such as
// "[]". Problems inside the object never fail; they are settled key by key in fromJsonObject.
std::expected<LauncherPreferences, QString> LauncherPreferences::fromJson(const QByteArray& data) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError)
        return std::unexpected(QStringLiteral("The launcher settings could not be read: %1.").arg(error.errorString()));
    if (!document.isObject())
        return std::unexpected(QStringLiteral("The launcher settings could not be read: they are not a JSON object."));
    return fromJsonObject(document.object());
}

LauncherPreferences LauncherPreferences::fromJsonObject(const QJsonObject& object) {
    LauncherPreferences preferences;
    preferences.shortcut = shortcutFrom(object, "shortcut");
    preferences.emojiShortcut = shortcutFrom(object, "emojiShortcut");
    for (const auto& [name, member] : switches) {
        const QJsonValue value = object.value(QLatin1String(name));
        // Only a real true or false counts. A stored 1 or "false" leaves the switch at its
        // default, which is on.
        if (value.isBool())
            preferences.*member = value.toBool();
    }

    const QJsonValue links = object.value(QLatin1String("quicklinks"));
    // The list is taken whole or not at all: one bad element keeps the built-in quicklinks. An
    // empty array is a valid list and leaves the user with none.
    if (links.isArray()) {
        QList<LauncherQuicklink> decoded;
        bool whole = true;
        for (const QJsonValue& element : links.toArray()) {
            std::optional<LauncherQuicklink> link = LauncherQuicklink::fromJson(element);
            if (!link) {
                whole = false;
                break;
            }
            decoded.append(std::move(*link));
        }
        // Cut only after every element has decoded. Of 60 good links the first 50 stay, but a bad
        // one at place 55 still rejects the whole list.
        if (whole)
            preferences.quicklinks = decoded.mid(0, mostQuicklinks);
    }

    const QJsonValue searchTemplate = object.value(QLatin1String("searchTemplate"));
    // Without the placeholder the typed text would have no place in the address, and every search
    // would open the same page, so such a template is passed over for the default.
    if (searchTemplate.isString() && searchTemplate.toString().contains(queryPlaceholder))
        preferences.searchTemplate = searchTemplate.toString();
    return preferences;
}

} // namespace talvorn
