#include "TALVORN/statistics/core/StatisticsSampler.h"

#include <QPromise>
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
    m_thread.setObjectName(QStringLiteral("talv-sampler"));
}

StatisticsSampler::~StatisticsSampler() {
    // Never asked to read: the worker never left, and there is no thread to end.
    if (!m_started)
        return;
    // Posted after every read asked for, so each of them runs and answers before the thread ends; the
    // worker comes back to be destroyed where it was made.
    QThread* const owner = QThread::currentThread();
    QMetaObject::invokeMethod(
        &m_worker,
        [this, owner] {
            m_worker.moveToThread(owner);
            m_thread.quit();
        },
        Qt::QueuedConnection);
    m_thread.wait();
}

RawStatisticsSample StatisticsSampler::read(bool force, StatisticsScope scope,
                                            const platform::HardwarePreferences& hardware,
                                            const std::atomic_bool& cancelled) {
    const double t0 = m_uptime();
    const QDateTime start = QDateTime::currentDateTimeUtc();
    // A stamp later than now is a clock that went back: stale, as for the volumes.
    if (force || !m_information || !m_informationUptime || *m_informationUptime > t0 ||
        t0 - *m_informationUptime >= informationInterval) {
        m_information = m_reads->readSystemInformation();
        m_informationUptime = t0;
    }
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
    sample.diskActivity = DiskActivitySample::capture(*m_reads, m_uptime());
    if (scope.hardware && !cancelled.load()) {
        // A battery reading without power facts counts as on battery, as the sensor spacing asks.
        const bool onBattery = !sample.battery.isExternalPower.value_or(false);
        platform::HardwareSampler::Information information;
        for (const platform::GPUInformation& gpu : m_information->gpus)
            information.gpus.append({gpu.id, gpu.name});
        // The drives whose health is read are the disks the block layer counts.
        std::optional<QList<platform::DriveIdentity>> drives;
        if (sample.diskActivity) {
            drives.emplace();
            for (const DiskActivityCounter& disk : sample.diskActivity->devices)
                drives->append({disk.id, disk.name, disk.bsdName});
        }
        sample.hardware = m_hardware.read(information, drives, hardware, force, onBattery, &cancelled);
    }
    SystemStatistics system;
    const double ticks = m_uptime();
    const std::optional<platform::OwnUsage> own = m_reads->readOwnUsage();
    if (own && m_previousOwnUsage && m_previousOwnTicks && *m_previousOwnTicks < ticks && m_previousOwnUptime &&
        *m_previousOwnUptime < t0 && t0 - *m_previousOwnUptime <= ownUsageSpan &&
        own->userNanoseconds >= m_previousOwnUsage->userNanoseconds &&
        own->systemNanoseconds >= m_previousOwnUsage->systemNanoseconds) {
        const double busy = double(own->userNanoseconds - m_previousOwnUsage->userNanoseconds) +
                            double(own->systemNanoseconds - m_previousOwnUsage->systemNanoseconds);
        system.ownCPU = busy / 1e9 / (ticks - *m_previousOwnTicks);
    }
    m_previousOwnUsage = own;
    m_previousOwnTicks = ticks;
    m_previousOwnUptime = t0;
    if (own) {
        system.ownFootprint = own->footprint;
        system.ownDiskRead = own->diskRead;
        system.ownDiskWritten = own->diskWritten;
    }
    system.information = *m_information;
    system.uptime = t0;
    system.lowPowerMode = m_reads->readLowPowerMode();
    system.pressure = m_reads->readMemoryPressure();
    system.thermal = m_reads->readThermalLevel();
    system.loadAverages = m_reads->readLoadAverages();
    system.sampleMilliseconds = std::max(0.0, (m_uptime() - t0) * 1000);
    sample.system = system;
    // Read back to back at the end, so rates are measured over what the read really covered.
    sample.capturedAt = QDateTime::currentDateTimeUtc();
    sample.uptime = m_uptime();
    return sample;
}

QFuture<std::optional<RawStatisticsSample>>
StatisticsSampler::sample(bool storage, StatisticsScope scope, platform::HardwarePreferences hardware,
                          std::shared_ptr<std::atomic_bool> cancelled) {
    // Queued to the sampler's own thread, asleep in its event loop between reads: one wake-up a read,
    // where a pool's task also wakes its thread through a wait condition and meets it on the pool's lock.
    // Started at the first read rather than with the sampler, which is made as the program starts,
    // before its first window is drawn, and may never be asked to read at all.
    if (!m_started) {
        m_started = true;
        m_worker.moveToThread(&m_thread);
        m_thread.start();
    }
    auto promise = std::make_shared<QPromise<std::optional<RawStatisticsSample>>>();
    QFuture<std::optional<RawStatisticsSample>> future = promise->future();
    promise->start();
    QMetaObject::invokeMethod(
        &m_worker,
        [this, promise, storage, scope, hardware, cancelled] {
            promise->addResult(cancelled->load() ? std::nullopt
                                                 : std::optional(read(storage, scope, hardware, *cancelled)));
            promise->finish();
        },
        Qt::QueuedConnection);
    return future;
}

} // namespace talvorn
