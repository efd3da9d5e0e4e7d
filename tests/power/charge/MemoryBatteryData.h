/*
 * Keeps battery values in a hash in place of a lasting store and applies byteLimit to reads as
 * well as writes.
 */
#pragma once

#include "TALVORN/power/battery/BatterySettingsStore.h"

#include <QHash>

namespace talvorn::testing {

// The settings store's battery values in memory, with a count of writes.
class MemoryBatteryData final : public BatterySettingsStore {
public:
    QHash<QString, QByteArray> values;
    int writes = 0;

    std::optional<QByteArray> batteryData(const QString& suffix) const override {
        const auto it = values.find(suffix);
        if (it == values.end() || it->size() > byteLimit)
            return std::nullopt;
        return *it;
    }
    void setBatteryData(const QByteArray& data, const QString& suffix) override {
        // Oversized data is dropped before the count, so an earlier value under the suffix
        // survives.
        if (data.size() > byteLimit)
            return;
        ++writes;
        values.insert(suffix, data);
    }
};

} // namespace talvorn::testing
