/*
 * Converts one rule to and from its JSON record. Writing nests the record that the trigger
 * produces for itself; reading takes the six members first and hands the nested trigger record to
 * KeepAwakeTrigger last. Ranges are not checked here: a maximumMinutes of 0 reads without error
 * and is turned down by KeepAwakeRuleConfiguration::isValid.
 */
#include "TALVORN/power/awakerules/KeepAwakeRule.h"

#include "TALVORN/power/keepawake/PowerJson.h"

namespace talvorn {

QJsonObject KeepAwakeRule::toJson() const {
    return {{QStringLiteral("id"), powerjson::uuidText(id)},
            {QStringLiteral("name"), name},
            {QStringLiteral("isEnabled"), isEnabled},
            {QStringLiteral("trigger"), trigger.toJson()},
            {QStringLiteral("maximumMinutes"), maximumMinutes},
            {QStringLiteral("keepDisplayAwake"), keepDisplayAwake}};
}

std::expected<KeepAwakeRule, PowerRecordError> KeepAwakeRule::fromJson(const QJsonObject& object) {
    const QString record = QStringLiteral("rule");
    auto id = powerjson::uuid(object, QStringLiteral("id"), record);
    auto name = powerjson::string(object, QStringLiteral("name"), record);
    auto enabled = powerjson::boolean(object, QStringLiteral("isEnabled"), record);
    auto triggerObject = powerjson::object(object, QStringLiteral("trigger"), record);
    auto minutes = powerjson::integer(object, QStringLiteral("maximumMinutes"), record);
    auto display = powerjson::boolean(object, QStringLiteral("keepDisplayAwake"), record);
    // When several members fail, the first in this order is reported. The loop has to come before
    // the results are dereferenced below.
    for (const PowerRecordError* error :
         {id ? nullptr : &id.error(), name ? nullptr : &name.error(), enabled ? nullptr : &enabled.error(),
          triggerObject ? nullptr : &triggerObject.error(), minutes ? nullptr : &minutes.error(),
          display ? nullptr : &display.error()}) {
        if (error)
            return std::unexpected(*error);
    }
    auto trigger = KeepAwakeTrigger::fromJson(*triggerObject);
    if (!trigger)
        return std::unexpected(trigger.error());
    // The values are matched to the members by position, so this order must follow the
    // declaration; swapping the two booleans would still compile.
    return KeepAwakeRule{*id, *name, *enabled, *trigger, *minutes, *display};
}

} // namespace talvorn
