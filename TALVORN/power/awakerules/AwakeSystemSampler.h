#pragma once

#include "TALVORN/power/awakerules/AwakeSystemSampling.h"
#include "TALVORN/vocabulary/CPUTicks.h"

#include <QList>
#include <QThreadPool>
#include <memory>
#include <optional>

namespace talvorn {

namespace platform {
class SystemReadings;
} // namespace platform

// Reads what system conditions need, only the kinds asked for, on a serial executor of its own that
// owns its state: the previous processor reading, from which the next call measures the processor
// usage (no waiting within a call). Destroying it waits for a sample that is running.
class AwakeSystemSampler final : public AwakeSystemSampling {
public:
    // The shortest and longest time between two processor readings that give a percentage.
    static constexpr double shortestCPUWindow = 0.1;
    static constexpr double longestCPUWindow = 30;

    explicit AwakeSystemSampler(std::shared_ptr<const platform::SystemReadings> readings);
    ~AwakeSystemSampler() override;

    AwakeSystemSampler(const AwakeSystemSampler&) = delete;
    AwakeSystemSampler& operator=(const AwakeSystemSampler&) = delete;

    QFuture<AwakeSystemSnapshot> sample(std::set<AwakePredicateKind> kinds, Cancelled cancelled = {}) override;

private:
    AwakeSystemSnapshot sampleNow(const std::set<AwakePredicateKind>& kinds, const Cancelled& cancelled);

    std::shared_ptr<const platform::SystemReadings> m_readings;
    // Touched only on the executor.
    std::optional<QList<CPUTicks>> m_previousCPU;
    std::optional<double> m_previousCPUTime;
    QThreadPool m_executor;
};

} // namespace talvorn
