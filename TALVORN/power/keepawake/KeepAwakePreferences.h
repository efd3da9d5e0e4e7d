#pragma once

#include "TALVORN/power/keepawake/KeepAwakeShortcuts.h"

#include <QByteArray>
#include <QJsonObject>
#include <expected>
#include <optional>

namespace talvorn {

// The user's keep-awake settings, stored as one JSON record.
struct KeepAwakePreferences {
    static constexpr int lowestBatteryLimit = 5;
    static constexpr int highestBatteryLimit = 50;

    // New sessions also keep the display awake.
    bool keepDisplayAwake = false;
    // Keep-awake needs external power.
    bool stopOnBattery = false;
    // Keep-awake stops at the battery limit.
    bool stopAtLowBattery = true;
    // The battery limit in percent, kept within 5 to 50.
    int lowBatteryPercentage = 10;
    std::optional<KeepAwakeShortcuts> shortcuts;
    // The lid-closed awake choice; absent until first set.
    std::optional<bool> lidClosed;

    // The four plain members always; "shortcuts" and "lidClosed" only when present.
    QJsonObject toJson() const;
    // Requires the four plain members with their kinds; unknown members are ignored. Checks no range.
    static std::expected<KeepAwakePreferences, PowerRecordError> fromJson(const QJsonObject& object);

    friend bool operator==(const KeepAwakePreferences&, const KeepAwakePreferences&) = default;
};

} // namespace talvorn
