/*
 * Validates fan profiles and converts them to and from JSON. validationMessage runs the name test,
 * the rule-count test and then each rule against the limits of its own fan, and returns the first
 * message it meets. fromJson checks structure only, so a decoded profile may still have a blank
 * name or two rules for one fan.
 */
#include "shared/FanProfile.h"

#include "shared/JsonFields.h"

#include <QJsonArray>
#include <QTextBoundaryFinder>
#include <set>

namespace talvorn {

std::optional<QString> FanProfile::nameMessage(const QString& name) {
    // Format characters (a zero-width joiner) are as invisible as control characters and as refused.
    bool control = false;
    // Works on scalars, so a character stored as a surrogate pair is classified as a whole.
    for (const char32_t scalar : name.toUcs4()) {
        const auto category = QChar::category(scalar);
        if (category == QChar::Other_Control || category == QChar::Other_Format)
            control = true;
    }
    // The length counts what the user sees as characters, so an accented letter made of two scalars
    // counts once.
    qsizetype characters = 0;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
    // Each step moves to the end of the next visible character and -1 marks the end of the text:
    // "abc" stops at 1, 2 and 3 and counts 3.
    while (graphemes.toNextBoundary() != -1)
        ++characters;
    // Trimming serves only the test for a blank name; spaces around a name stay in it and count
    // towards the 60.
    if (name.trimmed().isEmpty() || characters > 60 || control)
        return QStringLiteral("Use a profile name of 1–60 characters.");
    return std::nullopt;
}

std::optional<QString> FanProfile::ruleCountMessage(const QList<FanControlRule>& rules) {
    std::set<qint64> fans;
    for (const FanControlRule& rule : rules)
        fans.insert(rule.fanID);
    // A set keeps each fan once, so rules for fans 0, 1 and 1 give two entries against three rules
    // and are refused. The cap of 16 matches the fan IDs 0 to 15 that FanControlRule accepts.
    if (rules.isEmpty() || rules.size() > 16 || qsizetype(fans.size()) != rules.size())
        return QStringLiteral("Choose each fan once.");
    return std::nullopt;
}

std::optional<QString> FanProfile::validationMessage(const std::map<qint64, FanLimits>& limits) const {
    if (auto message = nameMessage(name))
        return message;
    if (auto message = ruleCountMessage(rules))
        return message;
    for (const FanControlRule& rule : rules) {
        const auto it = limits.find(rule.fanID);
        // Without limits for the fan its rule cannot be checked, so the whole profile is refused,
        // not just that rule.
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
    // Stops oversized input before the rules are decoded; the tighter limit of 16 belongs to
    // ruleCountMessage.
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
