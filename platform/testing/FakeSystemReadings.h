#pragma once

#include "platform/power/SystemReadings.h"

#include <atomic>
#include <mutex>

namespace talvorn::platform {

// Readings a test sets; every reading absent until set. Counts what was read, so a test can tell that
// a kind nobody asked for was not read. Safe from any thread.
class FakeSystemReadings final : public SystemReadings {
public:
    struct Values {
        double uptime = 100;
        std::optional<QList<ProcessorTicks>> processorTicks{};
        std::optional<double> idleSeconds{};
        std::optional<QList<Device>> volumes{};
        std::optional<QSet<QString>> activeInterfaces{};
        std::optional<QSet<QString>> localAddresses{};
        std::optional<QList<Device>> usbDevices{};
        std::optional<QList<Device>> bluetoothDevices{};
        std::optional<Device> audioOutput{};
    };

    void set(const Values& values) {
        const std::lock_guard lock(m_mutex);
        m_values = values;
    }
    template <typename Change> void change(Change change) {
        const std::lock_guard lock(m_mutex);
        change(m_values);
    }
    // How many readings of any kind other than the uptime were made.
    int reads() const { return m_reads.load(); }

    double uptime() const override { return get().uptime; }
    std::optional<QList<ProcessorTicks>> processorTicks() const override { return counted(get().processorTicks); }
    std::optional<double> idleSeconds() const override { return counted(get().idleSeconds); }
    std::optional<QList<Device>> volumes() const override { return counted(get().volumes); }
    std::optional<QSet<QString>> activeInterfaces() const override { return counted(get().activeInterfaces); }
    std::optional<QSet<QString>> localAddresses() const override { return counted(get().localAddresses); }
    std::optional<QList<Device>> usbDevices(const Cancelled& cancelled) const override {
        if (cancelled && cancelled())
            return std::nullopt;
        return counted(get().usbDevices);
    }
    std::optional<QList<Device>> bluetoothDevices() const override { return counted(get().bluetoothDevices); }
    std::optional<Device> audioOutput() const override { return counted(get().audioOutput); }

private:
    Values get() const {
        const std::lock_guard lock(m_mutex);
        return m_values;
    }
    template <typename T> T counted(T value) const {
        ++m_reads;
        return value;
    }

    mutable std::mutex m_mutex;
    Values m_values;
    mutable std::atomic<int> m_reads = 0;
};

} // namespace talvorn::platform
