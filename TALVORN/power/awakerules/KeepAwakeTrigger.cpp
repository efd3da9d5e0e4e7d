/*
 * Decides whether a rule's condition holds right now, and describes, checks and serializes that
 * condition. The methods branch on the variant held in value and pass the work on to the
 * application, schedule or conditions record. A match carries an occurrence, which tells the
 * caller whether this is the event it already acted on, and for schedule windows also an end. The
 * caller passes its last occurrence back in so that a running application keeps its identity
 * between evaluations.
 */
#include "TALVORN/power/awakerules/KeepAwakeTrigger.h"

#include "TALVORN/power/keepawake/PowerJson.h"

namespace talvorn {
namespace {

// These names are part of the stored format: if one changes, rules saved under the old name no
// longer load.
const QString applicationKey = QStringLiteral("application");
const QString scheduleKey = QStringLiteral("schedule");
const QString conditionsKey = QStringLiteral("systemConditions");
const QString displayKey = QStringLiteral("externalDisplayAndPower");
const QString payloadKey = QStringLiteral("_0");

// Reads the record under "_0" for whichever type is asked for; Record needs a static fromJson that
// returns the same kind of result.
template <typename Record> std::expected<Record, PowerRecordError> payload(const QJsonObject& wrapper) {
    auto object = powerjson::object(wrapper, payloadKey, QStringLiteral("trigger"));
    if (!object)
        return std::unexpected(object.error());
    return Record::fromJson(*object);
}

} // namespace

QString KeepAwakeTrigger::detailText() const {
    if (const auto* application = std::get_if<Application>(&value))
        return application->target ? QStringLiteral("While ") + application->target->name + QStringLiteral(" is running")
                                   : QStringLiteral("Choose an application");
    if (const auto* schedule = std::get_if<KeepAwakeSchedule>(&value))
        return schedule->summary();
    if (const auto* conditions = std::get_if<AwakeSystemConditions>(&value))
        return conditions->summary();
    // The external display is what remains once the other three are ruled out. A variant added
    // later would land here, and likewise at the end of validationMessage, match and toJson,
    // unless it gets its own branch.
    return QStringLiteral("While an external display and external power are connected");
}

std::optional<QString> KeepAwakeTrigger::validationMessage() const {
    if (const auto* application = std::get_if<Application>(&value)) {
        if (!application->target || !application->target->isValid())
            return QStringLiteral("Choose a regular application other than TALVORN.");
        return std::nullopt;
    }
    if (const auto* schedule = std::get_if<KeepAwakeSchedule>(&value))
        return schedule->validationMessage();
    if (const auto* conditions = std::get_if<AwakeSystemConditions>(&value))
        return conditions->validationMessage();
    // The external display has no settings, so there is nothing to get wrong.
    return std::nullopt;
}

std::optional<KeepAwakeTriggerMatch>
KeepAwakeTrigger::match(const KeepAwakeTriggerContext& context, std::optional<bool> externalPower,
                        const QDateTime& now, const QTimeZone& zone,
                        const std::optional<KeepAwakeTriggerOccurrence>& previous) const {
    // The occurrence is named after the day the window started. A window from Monday 22:00 to
    // Tuesday 06:00 keeps Monday's key after midnight, so it does not look like a new event.
    const auto windowMatch = [&zone](const KeepAwakeSchedule::Window& window) {
        return KeepAwakeTriggerMatch{{KeepAwakeTriggerOccurrence::Schedule{KeepAwakeSchedule::dayKey(window.first, zone)}},
                                     window.second};
    };
    if (const auto* application = std::get_if<Application>(&value)) {
        if (!application->target)
            return std::nullopt;
        const QString key = application->target->id();
        const KeepAwakeTriggerContext::Application* earliest = nullptr;
        for (const auto& candidate : context.applications) {
            if (candidate.target.id() != key)
                continue;
            const auto* consumed = previous ? std::get_if<AwakeApplication::ID>(&previous->value) : nullptr;
            // The instance acted on before wins at once, even over an older one. With instances
            // launched at 09:00 and 10:00 and the second one consumed, the second is returned;
            // without a previous occurrence it is the first. Otherwise the match could switch
            // instances and look new while the consumed one still runs.
            if (consumed && *consumed == candidate.process)
                return KeepAwakeTriggerMatch{{candidate.process}, std::nullopt};
            // The strict comparison keeps the first one listed when two launch times are equal.
            // The pointer refers into the context, which outlives the loop.
            if (!earliest || candidate.process.launchDate < earliest->process.launchDate)
                earliest = &candidate;
        }
        if (!earliest)
            return std::nullopt;
        return KeepAwakeTriggerMatch{{earliest->process}, std::nullopt};
    }
    if (const auto* schedule = std::get_if<KeepAwakeSchedule>(&value)) {
        const auto window = schedule->occurrence(now, zone);
        if (!window)
            return std::nullopt;
        return windowMatch(*window);
    }
    if (const auto* conditions = std::get_if<AwakeSystemConditions>(&value)) {
        // A result other than isTrue counts as no match, so a condition has to be positively met.
        if (conditions->matches(context, externalPower, now, zone) != AwakeConditionResult::isTrue)
            return std::nullopt;
        // With a schedule, the start day identifies the occurrence, so the next day's window
        // counts as a new one and the match has an end. Without one, the match carries no
        // distinguishing data and no end.
        if (conditions->schedule) {
            if (const auto window = conditions->schedule->occurrence(now, zone))
                return windowMatch(*window);
        }
        return KeepAwakeTriggerMatch{{KeepAwakeTriggerOccurrence::SystemConditions{}}, std::nullopt};
    }
    // Comparing with true matters: testing the optional by itself would also accept a reading of
    // false.
    if (context.hasExternalDisplay && externalPower == true)
        return KeepAwakeTriggerMatch{{KeepAwakeTriggerOccurrence::DisplayConnection{}}, std::nullopt};
    return std::nullopt;
}

QJsonObject KeepAwakeTrigger::toJson() const {
    if (const auto* application = std::get_if<Application>(&value)) {
        // The wrapper is written even when it is empty, because fromJson recognizes the variant by
        // its name and needs an object there.
        QJsonObject wrapper;
        if (application->target)
            wrapper.insert(payloadKey, application->target->toJson());
        return {{applicationKey, wrapper}};
    }
    if (const auto* schedule = std::get_if<KeepAwakeSchedule>(&value))
        return {{scheduleKey, QJsonObject{{payloadKey, schedule->toJson()}}}};
    if (const auto* conditions = std::get_if<AwakeSystemConditions>(&value))
        return {{conditionsKey, QJsonObject{{payloadKey, conditions->toJson()}}}};
    return {{displayKey, QJsonObject()}};
}

std::expected<KeepAwakeTrigger, PowerRecordError> KeepAwakeTrigger::fromJson(const QJsonObject& object) {
    int variants = 0;
    for (const QString& key : {applicationKey, scheduleKey, conditionsKey, displayKey})
        variants += object.contains(key) ? 1 : 0;
    // Exactly one known name must be present. A record with both "schedule" and "application"
    // counts 2 and is refused rather than one being picked silently.
    if (variants != 1)
        return std::unexpected(PowerRecordError{QStringLiteral("Invalid number of keys found, expected one.")});
    const QString record = QStringLiteral("trigger");
    // This variant has no payload: its wrapper must be an object, but what it contains is ignored.
    if (object.contains(displayKey)) {
        auto wrapper = powerjson::object(object, displayKey, record);
        if (!wrapper)
            return std::unexpected(wrapper.error());
        return KeepAwakeTrigger{ExternalDisplayAndPower{}};
    }
    // The count above guarantees one match, so when neither of the first two names is present the
    // conditions are what is left.
    const QString key = object.contains(applicationKey) ? applicationKey
                        : object.contains(scheduleKey) ? scheduleKey
                                                       : conditionsKey;
    auto wrapper = powerjson::object(object, key, record);
    if (!wrapper)
        return std::unexpected(wrapper.error());
    if (key == applicationKey) {
        // A missing payload is a rule whose application is not chosen yet, not an error. It loads,
        // and validationMessage then reports it.
        if (!powerjson::isPresent(*wrapper, payloadKey))
            return KeepAwakeTrigger{Application{}};
        auto target = payload<KeepAwakeRuleApplication>(*wrapper);
        if (!target)
            return std::unexpected(target.error());
        return KeepAwakeTrigger{Application{*target}};
    }
    if (key == scheduleKey) {
        auto schedule = payload<KeepAwakeSchedule>(*wrapper);
        if (!schedule)
            return std::unexpected(schedule.error());
        return KeepAwakeTrigger{*schedule};
    }
    auto conditions = payload<AwakeSystemConditions>(*wrapper);
    if (!conditions)
        return std::unexpected(conditions.error());
    return KeepAwakeTrigger{*conditions};
}

} // namespace talvorn
