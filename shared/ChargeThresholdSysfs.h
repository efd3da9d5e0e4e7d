#pragma once

#include "shared/NativeChargeLimitState.h"

#include <QList>
#include <QString>
#include <optional>

namespace talvorn {

// The battery's own charge limit in <root>/sys/class/power_supply: every supply of type "Battery" whose
// scope is not "Device" and that has `charge_control_end_threshold` is a system battery; the first one's
// end threshold is the limit. The percentages a driver accepts come from a small table of drivers known
// to offer fixed steps (matched by their module under <root>/sys/module); any other driver takes 20 to
// 100. Reading needs no privilege; writing is Quorvel's.
class ChargeThresholdSysfs final {
public:
    static inline const QString endAttribute = QStringLiteral("charge_control_end_threshold");
    static inline const QString startAttribute = QStringLiteral("charge_control_start_threshold");

    explicit ChargeThresholdSysfs(QString root = QStringLiteral("/"));

    // Whether the supply in `folder` is a battery of the computer itself: type "Battery", scope not
    // "Device" (a mouse's or a headset's battery is the device's). The helper's charge behaviour picks its
    // battery by the same rule.
    static bool isSystemBattery(const QString& folder);

    // The names of the system batteries with an end threshold, sorted.
    QList<QString> batteries() const;
    // The folder of one supply.
    QString supplyFolder(const QString& battery) const;
    // The limit as read now: unsupported without such a battery, nothing when a threshold is unreadable.
    std::optional<NativeChargeLimitState> status() const;
    // The percentages the running driver accepts, ascending.
    QList<int> choices() const;

private:
    QString m_root;
};

} // namespace talvorn
