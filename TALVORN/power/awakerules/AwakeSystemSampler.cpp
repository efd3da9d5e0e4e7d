/*
 * Takes snapshots of system readings on a single worker thread, reading only the kinds a caller
 * asks for. Each request is queued and answered through a future. Processor usage needs two
 * readings, so the worker keeps the last one between calls and measures from it; the other
 * readings stand alone.
 */
#include "TALVORN/power/awakerules/AwakeSystemSampler.h"

#include "TALVORN/vocabulary/CPULoad.h"
#include "platform/power/SystemReadings.h"

#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>

namespace talvorn {
namespace {

AwakeDeviceChoice choice(const platform::SystemReadings::Device& device) {
    return {device.id, device.name};
}

// None means the devices could not be read and stays none; an empty list means there are no
// devices.
std::optional<QList<AwakeDeviceChoice>> choices(const std::optional<QList<platform::SystemReadings::Device>>& devices) {
    if (!devices)
        return std::nullopt;
    QList<AwakeDeviceChoice> result;
    result.reserve(devices->size());
    std::transform(devices->begin(), devices->end(), std::back_inserter(result), choice);
    return result;
}

std::optional<QList<CPUTicks>> ticks(const std::optional<QList<platform::SystemReadings::ProcessorTicks>>& readings) {
    if (!readings)
        return std::nullopt;
    QList<CPUTicks> result;
    for (const auto& reading : *readings)
        result.append({reading.user, reading.system, reading.idle, reading.nice});
    return result;
}

} // namespace

AwakeSystemSampler::AwakeSystemSampler(std::shared_ptr<const platform::SystemReadings> readings)
    : m_readings(std::move(readings)) {
    // One worker: calls queue up, so the processor state is never read and written at once.
    m_executor.setMaxThreadCount(1);
}

// Queued samples are dropped before waiting for the running one, because the tasks use this object
// and must not outlive it.
AwakeSystemSampler::~AwakeSystemSampler() {
    m_executor.clear();
    m_executor.waitForDone();
}

QFuture<AwakeSystemSnapshot> AwakeSystemSampler::sample(std::set<AwakePredicateKind> kinds, Cancelled cancelled) {
    return QtConcurrent::run(&m_executor, [this, kinds = std::move(kinds), cancelled = std::move(cancelled)] {
        return sampleNow(kinds, cancelled);
    });
}

AwakeSystemSnapshot AwakeSystemSampler::sampleNow(const std::set<AwakePredicateKind>& kinds, const Cancelled& cancelled) {
    using K = AwakePredicateKind;
    // The callback may be empty, and calling an empty std::function throws, so it is tested first.
    const auto isCancelled = [&cancelled] { return cancelled && cancelled(); };
    const auto asked = [&kinds](K kind) { return kinds.contains(kind); };
    AwakeSystemSnapshot snapshot;
    // Cancelling here leaves the previous processor reading untouched and returns a snapshot
    // without even an uptime.
    if (isCancelled())
        return snapshot;

    if (asked(K::cpuAbove)) {
        const double now = m_readings->uptime();
        const auto current = ticks(m_readings->processorTicks());
        if (m_previousCPUTime) {
            const double elapsed = now - *m_previousCPUTime;
            // The first call has nothing to compare with and gives no percentage. Later, user 0.2
            // and system 0.1 over 5 seconds give 30.
            if (elapsed >= shortestCPUWindow && elapsed <= longestCPUWindow) {
                if (const auto load = CPULoad::between(m_previousCPU, current))
                    snapshot.cpuPercentage = (load->user + load->system) * 100;
            }
        }
        // Stored even when no percentage came out. With calls at 0, 0.05 and 5 seconds, the second
        // gives none and the third measures from 0.05.
        m_previousCPU = current;
        m_previousCPUTime = now;
    } else {
        // Forgetting the reading makes a later request start afresh.
        m_previousCPU.reset();
        m_previousCPUTime.reset();
    }

    if (asked(K::idleAtLeast)) {
        if (const auto idle = m_readings->idleSeconds(); idle && std::isfinite(*idle) && *idle >= 0)
            snapshot.idleSeconds = *idle;
    }
    if (asked(K::mountedVolume))
        snapshot.volumes = choices(m_readings->volumes());
    if (asked(K::networkInterface))
        snapshot.interfaces = m_readings->activeInterfaces();
    if (asked(K::ipAddress))
        snapshot.addresses = m_readings->localAddresses();
    // Cancellation is asked again before each device query; readings already taken stay in the
    // snapshot.
    if (asked(K::usbDevice) && !isCancelled())
        snapshot.usbDevices = choices(m_readings->usbDevices(cancelled));
    if (asked(K::bluetoothDevice) && !isCancelled())
        snapshot.bluetoothDevices = choices(m_readings->bluetoothDevices());
    if (asked(K::audioOutput) && !isCancelled()) {
        if (const auto output = m_readings->audioOutput())
            snapshot.audioOutput = choice(*output);
    }
    // Read last, so it marks the end of sampling.
    snapshot.uptime = m_readings->uptime();
    return snapshot;
}

} // namespace talvorn
