#include "TALVORN/maintenance/transfer/ConfigurationMappings.h"

#include "TALVORN/maintenance/transfer/ConfigurationRecordFields.h"
#include "TALVORN/vocabulary/PortableValueChecks.h"
#include "TALVORN/power/awakerules/AwakePredicate.h"

#include <QSet>
#include <algorithm>

namespace talvorn {

using Error = ConfigurationTransferError;

namespace {

// Kinds whose local value is not used: the condition comes back with an empty one.
bool takesNoValue(AwakePredicateKind kind) {
    switch (kind) {
    case AwakePredicateKind::externalPower:
    case AwakePredicateKind::batteryAtLeast:
    case AwakePredicateKind::batteryCharging:
    case AwakePredicateKind::externalDisplay:
    case AwakePredicateKind::displayMirroring:
    case AwakePredicateKind::cpuAbove:
    case AwakePredicateKind::idleAtLeast:
        return true;
    default:
        return false;
    }
}

} // namespace

QString ConfigurationMappings::joinedKey(const QUuid& first, const QUuid& second) {
    return configurationfields::uuidText(first) + QLatin1Char('/') + configurationfields::uuidText(second);
}

std::expected<KeepAwakeRule, Error> ConfigurationMappings::keepAwakeRule(const PortableAwakeRule& rule,
                                                                          qsizetype position) const {
    KeepAwakeRule local;
    local.id = rule.id;
    local.name = QStringLiteral("Rule ") + QString::number(position + 1);
    local.isEnabled = false;
    local.maximumMinutes = rule.maximumMinutes;
    local.keepDisplayAwake = rule.keepDisplayAwake;
    switch (rule.trigger) {
    case PortableAwakeRule::Trigger::application: {
        const auto mapped = applications.constFind(rule.id);
        if (mapped == applications.cend() || !mapped->isValid() || !rule.applicationBundleID ||
            *rule.applicationBundleID != mapped->bundleIdentifier)
            return std::unexpected(Error::needsMapping());
        local.trigger = KeepAwakeTrigger{KeepAwakeTrigger::Application{*mapped}};
        break;
    }
    case PortableAwakeRule::Trigger::externalDisplayAndPower:
        local.trigger = KeepAwakeTrigger{KeepAwakeTrigger::ExternalDisplayAndPower{}};
        break;
    case PortableAwakeRule::Trigger::schedule:
        if (!rule.schedule)
            return std::unexpected(Error::invalid());
        local.trigger = KeepAwakeTrigger{*rule.schedule};
        break;
    case PortableAwakeRule::Trigger::systemConditions: {
        if (!rule.predicates || !rule.mode)
            return std::unexpected(Error::invalid());
        AwakeSystemConditions conditions;
        conditions.schedule = rule.schedule;
        conditions.mode = *rule.mode;
        conditions.predicates.clear();
        for (const PortableAwakePredicate& imported : *rule.predicates) {
            AwakePredicate predicate;
            predicate.id = imported.id;
            predicate.kind = imported.kind;
            predicate.threshold = imported.threshold;
            predicate.flag = imported.flag;
            if (!takesNoValue(imported.kind)) {
                const auto mapped = predicateValues.constFind(joinedKey(rule.id, imported.id));
                if (imported.applicationBundleID)
                    predicate.value = *imported.applicationBundleID;
                else if (mapped != predicateValues.cend())
                    predicate.value = *mapped;
                else
                    return std::unexpected(Error::needsMapping());
            }
            if (predicate.validationMessage())
                return std::unexpected(Error::needsMapping());
            conditions.predicates.append(predicate);
        }
        local.trigger = KeepAwakeTrigger{conditions};
        break;
    }
    }
    return local;
}

} // namespace talvorn
