// The clean-paste records: options, rules and the report's summary.
#include "TALVORN/clipboard/cleanpaste/CleanPasteOptions.h"
#include "TALVORN/clipboard/cleanpaste/CleanPasteReport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace talvorn {

namespace {

// One JSON string literal with the platform writer's escaping.
QByteArray jsonString(const QString& text) {
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

QByteArray jsonBool(bool value) {
    return value ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
}

} // namespace

QByteArray CleanPasteReplacement::toJson() const {
    return "{\"id\":" + jsonString(id.toString(QUuid::WithoutBraces).toUpper()) + ",\"find\":" + jsonString(find)
           + ",\"replace\":" + jsonString(replace) + ",\"isPattern\":" + jsonBool(isPattern) + ",\"isOn\":" + jsonBool(isOn)
           + "}";
}

std::optional<CleanPasteReplacement> CleanPasteReplacement::fromJson(const QJsonObject& object) {
    const QJsonValue id = object.value(QStringLiteral("id"));
    const QJsonValue find = object.value(QStringLiteral("find"));
    const QJsonValue replace = object.value(QStringLiteral("replace"));
    const QJsonValue isPattern = object.value(QStringLiteral("isPattern"));
    const QJsonValue isOn = object.value(QStringLiteral("isOn"));
    if (!id.isString() || id.toString().size() != 36 || !find.isString() || !replace.isString() || !isPattern.isBool()
        || !isOn.isBool())
        return std::nullopt;
    const QUuid uuid = QUuid::fromString(id.toString());
    if (uuid.isNull())
        return std::nullopt;
    return CleanPasteReplacement{uuid, find.toString(), replace.toString(), isPattern.toBool(), isOn.toBool()};
}

const QStringList& CleanPasteOptions::defaultExcludedApps() {
    // The spreadsheets of the Linux desktop: their cells lose formulas when copies are rewritten.
    static const QStringList apps{QStringLiteral("libreoffice-calc"), QStringLiteral("org.gnome.Gnumeric")};
    return apps;
}

QByteArray CleanPasteOptions::toJson() const {
    QByteArray apps = "[";
    for (qsizetype i = 0; i < excludedApps.size(); ++i)
        apps += (i ? "," : "") + jsonString(excludedApps.at(i));
    apps += "]";
    QByteArray rules = "[";
    for (qsizetype i = 0; i < replacements.size(); ++i)
        rules += (i ? "," : "") + replacements.at(i).toJson();
    rules += "]";
    return "{\"automatic\":" + jsonBool(automatic) + ",\"removesTracking\":" + jsonBool(removesTracking)
           + ",\"removesInvisible\":" + jsonBool(removesInvisible) + ",\"plainSpaces\":" + jsonBool(plainSpaces)
           + ",\"tidiesLines\":" + jsonBool(tidiesLines) + ",\"tidiesLists\":" + jsonBool(tidiesLists)
           + ",\"straightQuotes\":" + jsonBool(straightQuotes) + ",\"joinsLines\":" + jsonBool(joinsLines)
           + ",\"keepsLinks\":" + jsonBool(keepsLinks) + ",\"excludedApps\":" + apps + ",\"replacements\":" + rules + "}";
}

std::optional<CleanPasteOptions> CleanPasteOptions::fromJson(const QByteArray& bytes) {
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    CleanPasteOptions options;
    const std::pair<const char*, bool*> flags[] = {
        {"automatic", &options.automatic},         {"removesTracking", &options.removesTracking},
        {"removesInvisible", &options.removesInvisible}, {"plainSpaces", &options.plainSpaces},
        {"tidiesLines", &options.tidiesLines},     {"tidiesLists", &options.tidiesLists},
        {"straightQuotes", &options.straightQuotes}, {"joinsLines", &options.joinsLines},
        {"keepsLinks", &options.keepsLinks},
    };
    for (const auto& [name, field] : flags) {
        const QJsonValue value = object.value(QLatin1String(name));
        if (value.isBool())
            *field = value.toBool();
    }
    const QJsonValue apps = object.value(QStringLiteral("excludedApps"));
    if (apps.isArray()) {
        QStringList list;
        bool strings = true;
        for (const QJsonValue& app : apps.toArray()) {
            if (!app.isString()) {
                strings = false;
                break;
            }
            list.append(app.toString());
        }
        if (strings)
            options.excludedApps = list.mid(0, maximumExcludedApps);
    }
    const QJsonValue rules = object.value(QStringLiteral("replacements"));
    if (rules.isArray()) {
        QList<CleanPasteReplacement> list;
        for (const QJsonValue& rule : rules.toArray()) {
            const auto decoded = rule.isObject() ? CleanPasteReplacement::fromJson(rule.toObject()) : std::nullopt;
            if (!decoded) {
                list.clear();
                break;
            }
            list.append(*decoded);
        }
        options.replacements = list.mid(0, maximumReplacements);
    }
    return options;
}

QString CleanPasteReport::summary() const {
    QStringList phrases;
    const auto counted = [&](int count, const char* noun, const char* verb) {
        phrases.append(QStringLiteral("%1 %2%3 %4").arg(count).arg(QLatin1String(noun), count == 1 ? QString() : QStringLiteral("s"),
                                                           QLatin1String(verb)));
    };
    if (clearedFormatting)
        phrases.append(QStringLiteral("formatting cleared"));
    if (trackers > 0)
        counted(trackers, "tracker", "removed");
    if (unwrappedLinks > 0)
        counted(unwrappedLinks, "redirect", "opened up");
    if (invisible > 0)
        counted(invisible, "hidden character", "removed");
    else if (phrases.isEmpty() && changedText)
        phrases.append(QStringLiteral("text tidied"));
    QString joined = phrases.join(QStringLiteral(" \u00B7 "));
    if (joined.isEmpty())
        return QStringLiteral("Nothing to clean");
    const uint first = joined.toUcs4().first();
    const qsizetype firstLength = QChar::requiresSurrogates(first) ? 2 : 1;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(&first), 1).toUpper() + joined.mid(firstLength);
}

} // namespace talvorn
