/*
 * Validates the rule set and turns it into JSON and back. Reading checks the structure and stops
 * at the first member or rule that fails, so a partly read set is not returned. Limits are a
 * separate step: fromJson accepts version 2 or 40 rules, and the caller must ask isValid
 * afterwards, as KeepAwakeRuleStore does.
 */
#include "TALVORN/power/awakerules/KeepAwakeRuleConfiguration.h"

#include "TALVORN/power/keepawake/GraphemeText.h"
#include "TALVORN/power/keepawake/PowerJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace talvorn {

bool KeepAwakeRuleConfiguration::isValid() const {
    if (version != 1 || rules.size() > mostRules)
        return false;
    // A set drops duplicates, so two rules sharing an id leave one entry for two rules and the
    // sizes differ.
    QSet<QUuid> ids;
    for (const KeepAwakeRule& rule : rules)
        ids.insert(rule.id);
    if (ids.size() != rules.size())
        return false;
    // An empty list passes, which makes the default rule set valid. Disabled rules are held to the
    // same limits as enabled ones.
    return std::all_of(rules.begin(), rules.end(), [](const KeepAwakeRule& rule) {
        // The length is taken after trimming, so a name made of spaces counts as 0 and fails; the
        // stored name itself stays untrimmed.
        const int nameLength = graphemetext::length(rule.name.trimmed(), 80);
        return nameLength >= 1 && nameLength <= 80 && rule.maximumMinutes >= 1 && rule.maximumMinutes <= 10'080 &&
               !rule.trigger.validationMessage();
    });
}

QJsonObject KeepAwakeRuleConfiguration::toJson() const {
    QJsonArray array;
    for (const KeepAwakeRule& rule : rules)
        array.append(rule.toJson());
    return {{QStringLiteral("version"), version}, {QStringLiteral("isPaused"), isPaused}, {QStringLiteral("rules"), array}};
}

std::expected<KeepAwakeRuleConfiguration, PowerRecordError> KeepAwakeRuleConfiguration::fromJson(const QJsonObject& object) {
    const QString record = QStringLiteral("rule set");
    auto version = powerjson::integer(object, QStringLiteral("version"), record);
    auto paused = powerjson::boolean(object, QStringLiteral("isPaused"), record);
    auto array = powerjson::array(object, QStringLiteral("rules"), record);
    if (!version)
        return std::unexpected(version.error());
    if (!paused)
        return std::unexpected(paused.error());
    if (!array)
        return std::unexpected(array.error());
    KeepAwakeRuleConfiguration configuration{*version, *paused, {}};
    for (const QJsonValue& value : *array) {
        if (!value.isObject())
            return std::unexpected(PowerRecordError{QStringLiteral("A rule is not a record.")});
        auto rule = KeepAwakeRule::fromJson(value.toObject());
        if (!rule)
            return std::unexpected(rule.error());
        // Appending keeps the order of the JSON array, so the rules come back in the order in
        // which they were saved.
        configuration.rules.append(*rule);
    }
    return configuration;
}

QByteArray KeepAwakeRuleConfiguration::exportJSON() const {
    // QJsonObject keeps its members sorted by name.
    return QJsonDocument(toJson()).toJson(QJsonDocument::Indented);
}

} // namespace talvorn
