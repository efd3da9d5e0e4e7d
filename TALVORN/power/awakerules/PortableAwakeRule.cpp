/*
 * Writes a keep-awake rule as JSON, reads it back and judges whether it is complete. Reading and
 * judging are separate steps: fromJson settles types, names and the nested schedule and
 * conditions, while isValid applies the limits and decides which optional fields each trigger
 * takes. Neither toJson nor fromJson calls isValid, so a caller that needs a usable rule must ask
 * for it. Trigger and mode names are the words stored in the JSON, so changing one makes earlier
 * exports unreadable.
 */
#include "TALVORN/power/awakerules/PortableAwakeRule.h"

#include "TALVORN/vocabulary/PortableValueChecks.h"
#include "TALVORN/power/awakerules/AwakePredicate.h"

#include <QJsonArray>
#include <QSet>
#include <cmath>

namespace talvorn {

using portable::FieldPresence;

namespace {

QString modeName(AwakeSystemConditions::Mode mode) {
    return mode == AwakeSystemConditions::Mode::all ? QStringLiteral("all") : QStringLiteral("any");
}

// The match is exact and case-sensitive: "All" gives nothing, and fromJson then reports the mode
// field as unreadable.
std::optional<AwakeSystemConditions::Mode> modeFromName(const QString& name) {
    if (name == QLatin1String("all"))
        return AwakeSystemConditions::Mode::all;
    if (name == QLatin1String("any"))
        return AwakeSystemConditions::Mode::any;
    return std::nullopt;
}

bool isApplicationKind(AwakePredicateKind kind) {
    return kind == AwakePredicateKind::frontmostApplication || kind == AwakePredicateKind::runningApplication;
}

// Judges one condition by itself; isValid checks the list as a whole. The finite test applies to
// every kind, even those that ignore the threshold.
bool predicateIsValid(const PortableAwakePredicate& predicate) {
    if (!std::isfinite(predicate.threshold))
        return false;
    // An identifier is refused on any kind but the two application ones, and must be well formed
    // there. A missing one passes this test whatever the kind.
    if (predicate.applicationBundleID &&
        (!isApplicationKind(predicate.kind) || !portable::isValidReverseDNSIdentifier(*predicate.applicationBundleID)))
        return false;
    if (!awakepredicatekind::usesThreshold(predicate.kind))
        return true;
    // The limits of a threshold are not repeated here: the values are copied into a local
    // AwakePredicate, whose own validation decides. No message means valid, so a limit changed
    // there also changes which rules can be exchanged.
    AwakePredicate local;
    local.id = predicate.id;
    local.kind = predicate.kind;
    local.threshold = predicate.threshold;
    local.flag = predicate.flag;
    return !local.validationMessage();
}

} // namespace

// The one place that spells the trigger names; triggerFromName compares against it, so writing and
// reading cannot drift apart. A value outside the enum gives an empty string.
QString PortableAwakeRule::triggerName(Trigger trigger) {
    switch (trigger) {
    case Trigger::application:
        return QStringLiteral("application");
    case Trigger::externalDisplayAndPower:
        return QStringLiteral("externalDisplayAndPower");
    case Trigger::schedule:
        return QStringLiteral("schedule");
    case Trigger::systemConditions:
        return QStringLiteral("systemConditions");
    }
    return {};
}

// A trigger missing from this list would still be written by toJson but never be read back, so a
// new enum value has to be added here as well as in triggerName.
std::optional<PortableAwakeRule::Trigger> PortableAwakeRule::triggerFromName(const QString& name) {
    for (Trigger trigger : {Trigger::application, Trigger::externalDisplayAndPower, Trigger::schedule,
                            Trigger::systemConditions})
        if (triggerName(trigger) == name)
            return trigger;
    return std::nullopt;
}

bool PortableAwakeRule::isValid() const {
    // The limits themselves are allowed: 1 and 10080 pass, 0 and 10081 fail.
    if (maximumMinutes < 1 || maximumMinutes > longestMaximumMinutes)
        return false;
    // Checked ahead of the trigger, so a bad schedule fails the rule whichever trigger it has.
    if (schedule && schedule->validationMessage())
        return false;
    switch (trigger) {
    case Trigger::application:
        // Each case demands the trigger's own fields and the absence of all the others, so a
        // leftover schedule on an application rule makes it invalid instead of being ignored.
        return applicationBundleID && portable::isValidReverseDNSIdentifier(*applicationBundleID) && !schedule &&
               !mode && !predicates;
    case Trigger::externalDisplayAndPower:
        return !applicationBundleID && !schedule && !mode && !predicates;
    case Trigger::schedule:
        return schedule && !applicationBundleID && !mode && !predicates;
    case Trigger::systemConditions: {
        // The list must hold 1 to 8 conditions, and a mode must say how they combine even when
        // there is just one.
        if (applicationBundleID || !mode || !predicates || predicates->isEmpty() ||
            predicates->size() > mostPredicates)
            return false;
        // The set drops repeated identifiers, so a smaller size reveals a duplicate: three
        // conditions of which two share an identifier leave 2 entries against 3, and the rule is
        // refused.
        QSet<QUuid> ids;
        for (const PortableAwakePredicate& predicate : *predicates)
            ids.insert(predicate.id);
        if (ids.size() != predicates->size())
            return false;
        for (const PortableAwakePredicate& predicate : *predicates)
            if (!predicateIsValid(predicate))
                return false;
        return true;
    }
    }
    return false;
}

// Optional fields are left out when unset, not written as null. An empty condition list is still
// written as an empty array, so it is read back as present and stays distinct from no list.
QJsonObject PortableAwakeRule::toJson() const {
    QJsonObject object{{QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper()},
                       {QStringLiteral("trigger"), triggerName(trigger)},
                       {QStringLiteral("maximumMinutes"), double(maximumMinutes)},
                       {QStringLiteral("keepDisplayAwake"), keepDisplayAwake}};
    if (applicationBundleID)
        object.insert(QStringLiteral("applicationBundleID"), *applicationBundleID);
    if (schedule)
        object.insert(QStringLiteral("schedule"), schedule->toJson());
    if (mode)
        object.insert(QStringLiteral("mode"), modeName(*mode));
    if (predicates) {
        QJsonArray array;
        for (const PortableAwakePredicate& predicate : *predicates)
            array.append(predicate.toJson());
        object.insert(QStringLiteral("predicates"), array);
    }
    return object;
}

// The first unreadable field, in the order of the checks below, is the one reported. A rule may
// come back without the fields its trigger needs: an application rule with no bundle identifier is
// read here and refused by isValid.
std::expected<PortableAwakeRule, ConfigurationTransferError> PortableAwakeRule::fromJson(const QJsonValue& value) {
    const auto bad = [](const QString& field) {
        return std::unexpected(ConfigurationTransferError::unreadableField(field));
    };
    const QJsonObject object = value.toObject();
    const auto id = portable::uuidField(object, QStringLiteral("id"));
    const QJsonValue triggerText = object.value(QStringLiteral("trigger"));
    const auto trigger = triggerFromName(triggerText.toString());
    const auto minutes = portable::integerFromJson(object.value(QStringLiteral("maximumMinutes")));
    const QJsonValue display = object.value(QStringLiteral("keepDisplayAwake"));
    if (!value.isObject())
        return std::unexpected(ConfigurationTransferError::undecodable());
    if (!id)
        return bad(QStringLiteral("id"));
    if (!triggerText.isString() || !trigger)
        return bad(QStringLiteral("trigger"));
    if (!minutes)
        return bad(QStringLiteral("maximumMinutes"));
    if (!display.isBool())
        return bad(QStringLiteral("keepDisplayAwake"));
    PortableAwakeRule rule;
    rule.id = *id;
    rule.trigger = *trigger;
    rule.maximumMinutes = *minutes;
    rule.keepDisplayAwake = display.toBool();

    switch (portable::presence(object, QStringLiteral("applicationBundleID"), QJsonValue::String)) {
    case FieldPresence::wrongType:
        return bad(QStringLiteral("applicationBundleID"));
    case FieldPresence::present:
        rule.applicationBundleID = object.value(QStringLiteral("applicationBundleID")).toString();
        break;
    case FieldPresence::absent:
        break;
    }
    switch (portable::presence(object, QStringLiteral("schedule"), QJsonValue::Object)) {
    case FieldPresence::wrongType:
        return bad(QStringLiteral("schedule"));
    case FieldPresence::present: {
        // Any failure inside the schedule is reported as the whole schedule field, without naming
        // the part that failed.
        const auto schedule = KeepAwakeSchedule::fromJson(object.value(QStringLiteral("schedule")).toObject());
        if (!schedule)
            return bad(QStringLiteral("schedule"));
        rule.schedule = *schedule;
        break;
    }
    case FieldPresence::absent:
        break;
    }
    switch (portable::presence(object, QStringLiteral("mode"), QJsonValue::String)) {
    case FieldPresence::wrongType:
        return bad(QStringLiteral("mode"));
    case FieldPresence::present: {
        const auto mode = modeFromName(object.value(QStringLiteral("mode")).toString());
        if (!mode)
            return bad(QStringLiteral("mode"));
        rule.mode = *mode;
        break;
    }
    case FieldPresence::absent:
        break;
    }
    switch (portable::presence(object, QStringLiteral("predicates"), QJsonValue::Array)) {
    case FieldPresence::wrongType:
        return bad(QStringLiteral("predicates"));
    case FieldPresence::present: {
        QList<PortableAwakePredicate> predicates;
        const QJsonArray list = object.value(QStringLiteral("predicates")).toArray();
        for (qsizetype index = 0; index < list.size(); ++index) {
            // Places count from 1 for the reader of the message: the entry at index 0 is named
            // "predicates[1]".
            const QString place = QStringLiteral("predicates[%1]").arg(index + 1);
            if (!list.at(index).isObject())
                return bad(place);
            auto predicate = PortableAwakePredicate::fromJson(list.at(index));
            // The condition's own error is kept and given its place in the list. One bad entry
            // fails the whole rule; no entry is skipped.
            if (!predicate)
                return std::unexpected(predicate.error().within(place));
            predicates.append(*predicate);
        }
        rule.predicates = predicates;
        break;
    }
    case FieldPresence::absent:
        break;
    }
    return rule;
}

} // namespace talvorn
