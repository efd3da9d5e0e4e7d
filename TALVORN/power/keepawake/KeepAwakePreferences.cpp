/*
 * Turns the keep-awake preferences into a JSON object and back. Reading builds a fresh value and
 * stops at the first member that fails, so a caller gets a complete record or an error, never a
 * partly filled one. The battery limit is passed on without a check against 5 to 50;
 * KeepAwakeSettings applies that range on loading.
 */
#include "TALVORN/power/keepawake/KeepAwakePreferences.h"

#include "TALVORN/power/keepawake/PowerJson.h"

#include <limits>

namespace talvorn {

QJsonObject KeepAwakePreferences::toJson() const {
    QJsonObject object{
        {QStringLiteral("keepDisplayAwake"), keepDisplayAwake},
        {QStringLiteral("stopOnBattery"), stopOnBattery},
        {QStringLiteral("stopAtLowBattery"), stopAtLowBattery},
        {QStringLiteral("lowBatteryPercentage"), lowBatteryPercentage},
    };
    if (shortcuts)
        object.insert(QStringLiteral("shortcuts"), shortcuts->toJson());
    if (lidClosed)
        object.insert(QStringLiteral("lidClosed"), *lidClosed);
    return object;
}

std::expected<KeepAwakePreferences, PowerRecordError> KeepAwakePreferences::fromJson(const QJsonObject& object) {
    const QString record = QStringLiteral("keep-awake preferences");
    KeepAwakePreferences preferences;
    auto display = powerjson::boolean(object, QStringLiteral("keepDisplayAwake"), record);
    auto onBattery = powerjson::boolean(object, QStringLiteral("stopOnBattery"), record);
    auto lowBattery = powerjson::boolean(object, QStringLiteral("stopAtLowBattery"), record);
    auto limit = powerjson::integer(object, QStringLiteral("lowBatteryPercentage"), record);
    // The four members are read before any is tested, so with several bad ones the error returned
    // follows this order, "keepDisplayAwake" first.
    if (!display)
        return std::unexpected(display.error());
    if (!onBattery)
        return std::unexpected(onBattery.error());
    if (!lowBattery)
        return std::unexpected(lowBattery.error());
    if (!limit)
        return std::unexpected(limit.error());
    preferences.keepDisplayAwake = *display;
    preferences.stopOnBattery = *onBattery;
    preferences.stopAtLowBattery = *lowBattery;
    // Narrowing to int could change an oversized number into an unrelated one; the clamp keeps it
    // at the nearest end, so 3000000000 becomes 2147483647.
    preferences.lowBatteryPercentage =
        int(std::clamp<qint64>(*limit, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    if (powerjson::isPresent(object, QStringLiteral("shortcuts"))) {
        auto shortcutsObject = powerjson::object(object, QStringLiteral("shortcuts"), record);
        if (!shortcutsObject)
            return std::unexpected(shortcutsObject.error());
        auto shortcuts = KeepAwakeShortcuts::fromJson(*shortcutsObject);
        if (!shortcuts)
            return std::unexpected(shortcuts.error());
        preferences.shortcuts = *shortcuts;
    }
    // Two layers: the outer one reports a bad member, the inner one is the optional choice itself.
    auto lid = powerjson::optionalBoolean(object, QStringLiteral("lidClosed"), record);
    if (!lid)
        return std::unexpected(lid.error());
    preferences.lidClosed = *lid;
    return preferences;
}

} // namespace talvorn
