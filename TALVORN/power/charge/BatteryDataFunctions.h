#pragma once

#include "TALVORN/power/battery/BatterySettingsStore.h"

#include <functional>

namespace talvorn {

// A battery data store over two calls, so the application hands its settings store's battery
// operations in without this library knowing the store.
class BatteryDataFunctions final : public BatterySettingsStore {
public:
    using Read = std::function<std::optional<QByteArray>(const QString& suffix)>;
    using Write = std::function<void(const QByteArray& data, const QString& suffix)>;

    BatteryDataFunctions(Read read, Write write) : m_read(std::move(read)), m_write(std::move(write)) {}

    std::optional<QByteArray> batteryData(const QString& suffix) const override { return m_read(suffix); }
    void setBatteryData(const QByteArray& data, const QString& suffix) override { m_write(data, suffix); }

private:
    Read m_read;
    Write m_write;
};

} // namespace talvorn
