#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace talvorn {

// Where the charge controller keeps its records: the user-defaults values "talvorn.battery." + suffix.
// The application hands its settings store here; tests an in-memory one. Main thread only.
class BatteryDataStore {
public:
    virtual ~BatteryDataStore() = default;
    // Nothing when no value is stored, it is not data, or it is over 1 MiB (left in place).
    virtual std::optional<QByteArray> batteryData(const QString& suffix) const = 0;
    // Over 1 MiB is not written.
    virtual void setBatteryData(const QByteArray& data, const QString& suffix) = 0;
};

} // namespace talvorn
