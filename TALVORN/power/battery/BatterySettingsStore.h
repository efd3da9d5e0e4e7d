#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace talvorn {

// The battery module's data in the user defaults, under "talvorn.battery." + suffix. The application
// model hands in its settings store; tests keep the bytes in memory. Main thread.
class BatterySettingsStore {
public:
    static constexpr qsizetype byteLimit = 1'048'576;

    virtual ~BatterySettingsStore() = default;

    // Nothing when nothing is stored or the bytes are over the limit.
    virtual std::optional<QByteArray> batteryData(const QString& suffix) const = 0;
    // Bytes over the limit are not stored.
    virtual void setBatteryData(const QByteArray& data, const QString& suffix) = 0;
};

} // namespace talvorn
