/*
 * Moves the keep-awake rules between the stored JSON record and a portable list that leaves out
 * what belongs to one computer. Export turns each stored rule into its portable form; import
 * rebuilds local rules from that form plus the choices made for it. The query methods tell a
 * caller which applications and values to ask for, and the answers are looked up under the same
 * IDs the queries hand out. Both directions are all or nothing: the first rule that cannot be
 * converted ends the whole operation with an error. Checking and restoring a raw stored record is
 * a separate path that does not use the portable form.
 */
#include "TALVORN/power/awakerules/AwakeRulesSettingsSection.h"

#include "TALVORN/power/awakerules/AwakePredicate.h"
#include "TALVORN/power/awakerules/KeepAwakeRuleConfiguration.h"
#include "TALVORN/vocabulary/PortableRecordList.h"
#include "TALVORN/vocabulary/PortableValueChecks.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

namespace talvorn {

namespace {

using Error = ConfigurationTransferError;
using Unreadable = SettingsSectionSource::Unreadable;

const QString rulesKey = QStringLiteral("talvorn.keepAwakeRules");
constexpr qsizetype mostRules = 32;

// Kinds whose local value is not used: the condition comes back with an empty one.
bool takesNoValue(AwakePredicateKind kind) {
    // These seven kinds must stay the same as the flag and threshold kinds that needsTypedValue
    // exempts. If the two disagreed, localRule would demand a value that namedValues had not asked
    // for, or the user would type one that is then dropped.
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

// Whether a condition needs a value typed on this computer: it names something local and the file
// could not carry it.
bool needsTypedValue(const PortableAwakePredicate& predicate) {
    switch (predicate.kind) {
    case AwakePredicateKind::externalPower:
    case AwakePredicateKind::batteryCharging:
    case AwakePredicateKind::externalDisplay:
    case AwakePredicateKind::displayMirroring:
        return false;
    default:
        // Threshold kinds compare a number, which the file carries. Of the rest, a condition with
        // an application ID is complete: runningApplication with an ID gives false, without one
        // true. For usbDevice the answer is true after an export by portableRule, which fills in
        // an ID for the two application kinds alone.
        return !awakepredicatekind::usesThreshold(predicate.kind) && !predicate.applicationBundleID;
    }
}

// namedValues asks only for kinds that need a typed value, so the default text there serves
// Bluetooth devices and audio outputs.
QString valueHint(AwakePredicateKind kind) {
    switch (kind) {
    case AwakePredicateKind::frontmostApplication:
    case AwakePredicateKind::runningApplication:
        return QStringLiteral("Use the application's desktop entry ID.");
    case AwakePredicateKind::mountedVolume:
        return QStringLiteral("Use the volume identity shown in Keep Awake conditions.");
    case AwakePredicateKind::networkInterface:
        return QStringLiteral("For example, eth0.");
    case AwakePredicateKind::ipAddress:
        return QStringLiteral("Use a numeric IPv4 or IPv6 address.");
    case AwakePredicateKind::usbDevice:
        return QStringLiteral("Use a four-digit vendor:product ID, such as 1234:abcd.");
    default:
        return QStringLiteral("Use the device identity shown in Keep Awake conditions.");
    }
}

// Calls `visit` with each rule of a decoded member and its place (from 0), in the file's order.
template <typename Visit>
void eachRule(const QJsonValue& value, Visit visit) {
    // A value that does not decode counts as an empty list, so the queries built on this return
    // nothing instead of an error; importedWith reports the error.
    const QList<PortableAwakeRule> rules =
        portable::listOf<PortableAwakeRule>(value).value_or(QList<PortableAwakeRule>{});
    for (qsizetype index = 0; index < rules.size(); ++index)
        visit(rules.at(index), index);
}

// The local rule for an imported one at `position` (from 0): named "Rule " and its place, off.
// `needsMapping` when its application or a condition's value is not chosen or not acceptable;
// `invalid` for a schedule rule without a schedule or a condition rule without its conditions.
std::expected<KeepAwakeRule, Error> localRule(const PortableAwakeRule& rule, qsizetype position,
                                              const SettingsSectionChoices& choices) {
    KeepAwakeRule local;
    // The ID is kept from the file because the user's choices are keyed by it. The name is not in
    // the file, so position 0 becomes "Rule 1".
    local.id = rule.id;
    local.name = QStringLiteral("Rule ") + QString::number(position + 1);
    local.isEnabled = false;
    local.maximumMinutes = rule.maximumMinutes;
    local.keepDisplayAwake = rule.keepDisplayAwake;
    switch (rule.trigger) {
    case PortableAwakeRule::Trigger::application: {
        // Looked up by rule ID, the same ID that namedApplicationChoices hands out. Two rules for
        // one application therefore each need their own entry.
        const auto chosen = choices.applications.constFind(rule.id);
        if (chosen == choices.applications.cend())
            return std::unexpected(Error::needsMapping());
        const KeepAwakeRuleApplication application{chosen->bundleID, chosen->location, chosen->name};
        // The chosen application must have the very bundle ID the file names; picking a different
        // one counts as not yet mapped, as does a rule that came without an ID.
        if (!application.isValid() || !rule.applicationBundleID ||
            *rule.applicationBundleID != application.bundleIdentifier)
            return std::unexpected(Error::needsMapping());
        local.trigger = KeepAwakeTrigger{KeepAwakeTrigger::Application{application}};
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
    // The schedule is optional here, unlike in a schedule rule, but the list of conditions and the
    // way they combine must both be there.
    case PortableAwakeRule::Trigger::systemConditions: {
        if (!rule.predicates || !rule.mode)
            return std::unexpected(Error::invalid());
        AwakeSystemConditions conditions;
        conditions.schedule = rule.schedule;
        conditions.mode = *rule.mode;
        // A new AwakeSystemConditions already holds one default condition. Without clearing it, a
        // rule imported with two conditions would end up with three.
        conditions.predicates.clear();
        for (const PortableAwakePredicate& imported : *rule.predicates) {
            AwakePredicate predicate;
            predicate.id = imported.id;
            predicate.kind = imported.kind;
            predicate.threshold = imported.threshold;
            predicate.flag = imported.flag;
            // Kinds that take no value skip the lookup, so a stray typed value for them is
            // ignored.
            if (!takesNoValue(imported.kind)) {
                // The key joins both IDs, exactly as namedValues builds it. A change to one side
                // alone would make typed values impossible to find.
                const auto typed = choices.values.constFind(portable::joinedKey(rule.id, imported.id));
                // An application ID from the file wins over a typed value for the same condition.
                if (imported.applicationBundleID)
                    predicate.value = *imported.applicationBundleID;
                else if (typed != choices.values.cend())
                    predicate.value = *typed;
                else
                    return std::unexpected(Error::needsMapping());
            }
            // Whatever the condition's own check objects to is reported as needsMapping, the same
            // error as for a value that was not given.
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

// Shared by checkStored and restored. Data that is not a JSON object is undecodable, while an
// object the configuration refuses keeps the configuration's own message.
std::expected<KeepAwakeRuleConfiguration, Error> storedRules(const QByteArray& data) {
    const auto value = settingssections::storedJson(data);
    if (!value || !value->isObject())
        return std::unexpected(Error::undecodable());
    auto rules = KeepAwakeRuleConfiguration::fromJson(value->toObject());
    if (!rules)
        return std::unexpected(Error::system(rules.error().message));
    return *std::move(rules);
}

// Holds no state: each method works from its arguments alone, so one shared instance can serve
// several callers.
class AwakeRulesSection final : public SettingsSection {
public:
    QString key() const override { return QStringLiteral("rules"); }

    std::expected<QJsonValue, Unreadable> exported(const SettingsSectionSource& settings) const override {
        const auto stored = settingssections::storedRecord(
            settings, rulesKey, KeepAwakeRuleConfiguration{},
            settingssections::objectReader<KeepAwakeRuleConfiguration>(
                [](const QJsonObject& object) { return KeepAwakeRuleConfiguration::fromJson(object); }));
        if (!stored)
            return std::unexpected(stored.error());
        // The set is checked as a whole before any rule is converted, so a stored set that breaks
        // its own rules is reported as unreadable.
        if (!stored->isValid())
            return std::unexpected(Unreadable{});
        QList<PortableAwakeRule> rules;
        for (const KeepAwakeRule& rule : stored->rules) {
            auto portable = portableRule(rule);
            // One rule without a valid portable form makes the whole section unreadable; it is not
            // left out silently, which would give a file with fewer rules than the user has.
            if (!portable)
                return std::unexpected(Unreadable{});
            rules.append(*portable);
        }
        return portable::arrayOf(rules);
    }

    std::expected<QJsonValue, Error> decoded(const QJsonValue& value) const override {
        return portable::relisted<PortableAwakeRule>(value);
    }

    // The limit of 32 applies to the list and isValid to each rule in it. Values the user still
    // has to supply are not looked at here; localRule checks those.
    std::expected<void, Error> accepted(const QJsonValue& value) const override {
        return portable::acceptedList<PortableAwakeRule>(value, mostRules,
                                                         [](const PortableAwakeRule& rule) { return rule.isValid(); });
    }

    // Imports with no choices at all. Schedule rules and display-and-power rules can succeed this
    // way, but an application rule, or a condition that needs a typed value, ends in needsMapping.
    std::expected<QList<SettingsSectionChange>, Error> imported(const QJsonValue& value) const override {
        return importedWith(value, {});
    }

    std::expected<QList<SettingsSectionChange>, Error>
    importedWith(const QJsonValue& value, const SettingsSectionChoices& choices) const override {
        const auto rules = portable::listOf<PortableAwakeRule>(value);
        if (!rules)
            return std::unexpected(rules.error());
        KeepAwakeRuleConfiguration configuration;
        configuration.version = 1;
        // The pause comes on top of each rule being off, so switching on a single rule is not
        // enough to make the imported set run.
        configuration.isPaused = true;
        for (qsizetype index = 0; index < rules->size(); ++index) {
            // The index counts from 0 in file order and becomes the number in the rule's name, so
            // the third rule is "Rule 3".
            auto rule = localRule(rules->at(index), index, choices);
            if (!rule)
                return std::unexpected(rule.error());
            configuration.rules.append(*rule);
        }
        // The result is a single change that carries the complete rule set under one key. The
        // imported rules are not merged with those already stored.
        return QList<SettingsSectionChange>{{rulesKey, portable::compact(configuration.toJson())}};
    }

    std::expected<void, Error> checkStored(const QString& key, const QByteArray& data) const override {
        // Other keys are not this section's concern and pass without being read.
        if (key != rulesKey)
            return {};
        const auto rules = storedRules(data);
        if (!rules)
            return std::unexpected(rules.error());
        // Decoding and validity are separate steps: a record can have the right shape and still be
        // refused here as invalid.
        if (!rules->isValid())
            return std::unexpected(Error::invalid());
        return {};
    }

    std::expected<QByteArray, Error> restored(const QString& key, const QByteArray& data) const override {
        if (key != rulesKey)
            return data;
        auto rules = storedRules(data);
        // The detailed error from storedRules is dropped, so any failure to read the record comes
        // back as undecodable.
        if (!rules)
            return std::unexpected(Error::undecodable());
        // Only the pause is changed. Unlike an import, a restore keeps each rule's name,
        // application and on or off state, so lifting the pause brings the enabled ones back into
        // force.
        rules->isPaused = true;
        return portable::compact(rules->toJson());
    }

    // Gathers the IDs from both application rules and conditions. As a set, it lists an
    // application once even if several rules name it.
    QSet<QString> namedApplications(const QJsonValue& value) const override {
        QSet<QString> named;
        eachRule(value, [&](const PortableAwakeRule& rule, qsizetype) {
            if (rule.applicationBundleID)
                named.insert(*rule.applicationBundleID);
            for (const PortableAwakePredicate& predicate : rule.predicates.value_or(QList<PortableAwakePredicate>{}))
                if (predicate.applicationBundleID)
                    named.insert(*predicate.applicationBundleID);
        });
        return named;
    }

    QList<SettingsSectionApplication> namedApplicationChoices(const QJsonValue& value) const override {
        QList<SettingsSectionApplication> named;
        eachRule(value, [&](const PortableAwakeRule& rule, qsizetype place) {
            // Conditions that name an application are left out, because their ID travels in the
            // file and needs no local choice.
            if (rule.trigger == PortableAwakeRule::Trigger::application)
                named.append({rule.id, place, rule.applicationBundleID.value_or(QString())});
        });
        return named;
    }

    QList<SettingsSectionValue> namedValues(const QJsonValue& value) const override {
        QList<SettingsSectionValue> named;
        eachRule(value, [&](const PortableAwakeRule& rule, qsizetype place) {
            // Rules of other triggers may have no conditions, and the empty fallback skips them. A
            // rule can add several entries, all with the same place, told apart by the joined key.
            for (const PortableAwakePredicate& predicate : rule.predicates.value_or(QList<PortableAwakePredicate>{}))
                if (needsTypedValue(predicate))
                    named.append({portable::joinedKey(rule.id, predicate.id), place, awakepredicatekind::title(predicate.kind),
                                  valueHint(predicate.kind)});
        });
        return named;
    }
};

} // namespace

std::shared_ptr<const SettingsSection> awakeRulesSettingsSection() {
    return std::make_shared<AwakeRulesSection>();
}

std::expected<PortableAwakeRule, ConfigurationTransferError> portableRule(const KeepAwakeRule& rule) {
    // The variable shares its name with the portable namespace. Both work side by side, because a
    // name before "::" is looked up among namespaces and types, not variables.
    PortableAwakeRule portable;
    portable.id = rule.id;
    portable.maximumMinutes = rule.maximumMinutes;
    portable.keepDisplayAwake = rule.keepDisplayAwake;
    // Serves as the result when none of the three alternatives below matches, as display-and-power
    // has no payload to copy. A new kind of trigger needs its own branch, or it would be exported
    // as this one.
    portable.trigger = PortableAwakeRule::Trigger::externalDisplayAndPower;
    if (const auto* application = std::get_if<KeepAwakeTrigger::Application>(&rule.trigger.value)) {
        if (!application->target || !portable::isValidReverseDNSIdentifier(application->target->bundleIdentifier))
            return std::unexpected(Error::invalid());
        portable.trigger = PortableAwakeRule::Trigger::application;
        portable.applicationBundleID = application->target->bundleIdentifier;
    } else if (const auto* schedule = std::get_if<KeepAwakeSchedule>(&rule.trigger.value)) {
        portable.trigger = PortableAwakeRule::Trigger::schedule;
        portable.schedule = *schedule;
    } else if (const auto* conditions = std::get_if<AwakeSystemConditions>(&rule.trigger.value)) {
        portable.trigger = PortableAwakeRule::Trigger::systemConditions;
        portable.schedule = conditions->schedule;
        portable.mode = conditions->mode;
        QList<PortableAwakePredicate> predicates;
        for (const AwakePredicate& predicate : conditions->predicates) {
            // For these two kinds the value is an application ID, which means the same on another
            // computer. Values of the other kinds are dropped: a mountedVolume condition leaves
            // without its volume, and the import asks for one.
            const bool application = predicate.kind == AwakePredicateKind::frontmostApplication ||
                                     predicate.kind == AwakePredicateKind::runningApplication;
            predicates.append(PortableAwakePredicate{
                predicate.id, predicate.kind, predicate.threshold, predicate.flag,
                application && portable::isValidReverseDNSIdentifier(predicate.value) ? std::optional(predicate.value)
                                                                                       : std::nullopt});
        }
        portable.predicates = predicates;
    }
    // The last check covers the finished record, including limits and conditions copied above
    // without a check of their own.
    if (!portable.isValid())
        return std::unexpected(Error::invalid());
    return portable;
}

// The ID, location and name are filled in here in the order in which localRule reads them back to
// rebuild the application.
std::optional<SettingsApplicationChoice> awakeRuleApplicationChoice(const QUrl& entry) {
    const auto application = KeepAwakeRuleApplication::fromBundle(entry);
    if (!application)
        return std::nullopt;
    return SettingsApplicationChoice{application->bundleIdentifier, application->url, application->name};
}

} // namespace talvorn
