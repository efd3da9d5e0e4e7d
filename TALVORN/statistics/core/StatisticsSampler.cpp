#include "TALVORN/statistics/core/StatisticsSampler.h"

#include <QtConcurrent/QtConcurrentRun>
#include <time.h>

namespace talvorn {

namespace {

double monotonicSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // namespace

StatisticsSampler::StatisticsSampler(BatteryRead battery, std::unique_ptr<platform::StatisticsReads> reads,
                                     platform::HardwareSampler hardware, Uptime uptime)
    : m_battery(std::move(battery))
    , m_reads(std::move(reads))
    , m_uptime(uptime ? std::move(uptime) : Uptime(monotonicSeconds))
    , m_hardware(std::move(hardware)) {
    m_executor.setMaxThreadCount(1);
    // The thread is kept: a read every second should not start one each time.
    m_executor.setExpiryTimeout(-1);
}

StatisticsSampler::~StatisticsSampler() {
    m_executor.waitForDone();
}

RawStatisticsSample StatisticsSampler::read(bool force, StatisticsScope scope,
                                            const platform::HardwarePreferences& hardware,
                                            const std::atomic_bool& cancelled) {
    const double t0 = m_uptime();
    const QDateTime start = QDateTime::currentDateTimeUtc();
    if (scope.storage) {
        // A stamp later than now is a clock that went back: stale.
        const bool stale =
            !m_lastStorageUptime || *m_lastStorageUptime > t0 || t0 - *m_lastStorageUptime >= volumeInterval;
        if (force || stale) {
            m_volumes = m_reads->readVolumes();
            m_volumesCapturedAt = m_volumes ? std::optional<QDateTime>(start) : std::nullopt;
            m_lastStorageUptime = t0;
        }
    }
    RawStatisticsSample sample;
    sample.cpu = m_reads->readProcessorTicks();
    sample.memory = m_reads->readMemoryMetrics();
    sample.interfaces = m_reads->readNetworkCounters();
    sample.primaryInterface = m_reads->readPrimaryInterface();
    sample.volumes = m_volumes;
    sample.volumesCapturedAt = m_volumesCapturedAt;
    sample.battery = m_battery ? m_battery() : BatterySnapshot();
    if (scope.hardware && !cancelled.load()) {
        // A battery reading without power facts counts as on battery, as the sensor spacing asks.
        const bool onBattery = !sample.battery.isExternalPower.value_or(false);
        sample.hardware = m_hardware.read(std::nullopt, std::nullopt, hardware, force, onBattery, &cancelled);
    }
    SystemStatistics system;
    system.pressure = m_reads->readMemoryPressure();
    system.thermal = m_reads->readThermalLevel();
    system.loadAverages = m_reads->readLoadAverages();
    sample.system = system;
    // Read back to back at the end, so rates are measured over what the read really covered.
    sample.capturedAt = QDateTime::currentDateTimeUtc();
    sample.uptime = m_uptime();
    return sample;
}

QFuture<std::optional<RawStatisticsSample>>
StatisticsSampler::sample(bool storage, StatisticsScope scope, platform::HardwarePreferences hardware,
                          std::shared_ptr<std::atomic_bool> cancelled) {
    return QtConcurrent::run(
        &m_executor, [this, storage, scope, hardware, cancelled]() -> std::optional<RawStatisticsSample> {
            if (cancelled->load())
                return std::nullopt;
            return read(storage, scope, hardware, *cancelled);
        });
}

} // namespace talvorn
