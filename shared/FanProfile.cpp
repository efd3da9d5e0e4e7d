#include "shared/FanProfile.h"

#include "shared/JsonFields.h"

#include <QJsonArray>
#include <set>

namespace talvorn {

std::optional<QString> FanProfile::validationMessage(const std::map<qint64, FanLimits>& limits) const {
    bool control = false;
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control)
            control = true;
    if (name.trimmed().isEmpty() || name.toUcs4().size() > 60 || control)
        return QStringLiteral("Use a profile name of 1–60 characters.");
    std::set<qint64> fans;
    for (const FanControlRule& rule : rules)
        fans.insert(rule.fanID);
    if (rules.isEmpty() || rules.size() > 16 || qsizetype(fans.size()) != rules.size())
        return QStringLiteral("Choose each fan once.");
    for (const FanControlRule& rule : rules) {
        const auto it = limits.find(rule.fanID);
        if (it == limits.end())
            return QStringLiteral("A fan in this profile is unavailable.");
        if (auto message = rule.validationMessage(it->second.minimum, it->second.maximum))
            return message;
    }
    return std::nullopt;
}

QJsonObject FanProfile::toJson() const {
    QJsonArray list;
    for (const FanControlRule& rule : rules)
        list.append(rule.toJson());
    return {{QStringLiteral("id"), json::uuidText(id)}, {QStringLiteral("name"), name}, {QStringLiteral("rules"), list}};
}

std::expected<FanProfile, RecordError> FanProfile::fromJson(const QJsonObject& object) {
    TALVORN_JSON_FIELD(id, json::requiredUuid(object, QStringLiteral("id")));
    TALVORN_JSON_FIELD(name, json::requiredString(object, QStringLiteral("name")));
    const QJsonValue rulesValue = object.value(QStringLiteral("rules"));
    if (!rulesValue.isArray())
        return std::unexpected(RecordError{QStringLiteral("The profile's rules are not a list.")});
    const QJsonArray array = rulesValue.toArray();
    if (array.size() > 256)
        return std::unexpected(RecordError{QStringLiteral("The profile has too many rules.")});
    QList<FanControlRule> rules;
    for (const QJsonValue& value : array) {
        if (!value.isObject())
            return std::unexpected(RecordError{QStringLiteral("A fan rule is not an object.")});
        auto rule = FanControlRule::fromJson(value.toObject());
        if (!rule)
            return std::unexpected(rule.error());
        rules.append(*rule);
    }
    return FanProfile{id, name, rules};
}

} // namespace talvorn
