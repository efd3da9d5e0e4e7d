/*
 * Builds one hardware snapshot per call from cached and fresh readings. Sensors come first, then
 * drive health, each read again only when due or forced, then the graphics processors. The caches
 * carry results from call to call, and turning a setting off empties its cache, so turning it on
 * again reads at once.
 */
#include "platform/sensors/HardwareSampler.h"

#include <QSet>

namespace talvorn::platform {

// The energy reader gets a copy of the member m_uptime, as the parameter has been moved from by
// then. This relies on m_uptime being declared before m_energy.
HardwareSampler::HardwareSampler(Readers readers, std::function<double()> uptime, EnergyModelReader::Bindings energy)
    : m_readers(std::move(readers)), m_uptime(std::move(uptime)), m_energy(m_uptime, std::move(energy)) {}

HardwareSnapshot HardwareSampler::read(const std::optional<Information>& information,
                                       const std::optional<QList<DriveIdentity>>& drives,
                                       const HardwarePreferences& preferences, bool force, bool onBattery,
                                       const std::atomic_bool* cancelled) {
    const double now = m_uptime();
    const QDateTime date = QDateTime::currentDateTimeUtc();
    const auto stopped = [cancelled] { return cancelled && cancelled->load(std::memory_order_relaxed); };

    if (preferences.sensors) {
        const double spacing = onBattery ? sensorSpacingOnBattery : sensorSpacing;
        // With a last read at uptime 100, a call at 107 is due on external power (7 >= 5) but not
        // on battery (7 < 10).
        if (force || !m_sensorUptime || *m_sensorUptime > now || now - *m_sensorUptime >= spacing) {
            // A failed read is kept and spaced like a good one, so a failing machine is not asked more often.
            SensorSnapshot snapshot = m_readers.sensors.read(force, now, cancelled);
            // Sampled at the same pace as the sensors, so the watts are averaged over the time
            // since the previous sensor read. A forced read within half a second of that gets no
            // energy readings.
            QList<SensorReading> extra = m_energy.sample(snapshot.capturedAt);
            extra.removeIf([](const SensorReading& reading) { return reading.value < minimumEnergyWatts; });
            // Energy readings alone make the snapshot available, even if the monitors' own read
            // failed.
            if (!extra.isEmpty()) {
                snapshot.values.append(extra);
                snapshot.state = HardwareReadState::available;
            }
            m_sensors = std::move(snapshot);
            m_sensorUptime = now;
        }
    } else {
        m_sensors.reset();
        m_sensorUptime.reset();
    }

    // An absent list is treated as empty, so the pruning below drops all cached health.
    const QList<DriveIdentity> devices = drives.value_or(QList<DriveIdentity>());
    QSet<QString> ids;
    for (const DriveIdentity& device : devices)
        ids.insert(device.id);
    // Forgets drives that are gone, in both maps alike, so that neither grows with every disk ever
    // attached.
    for (auto it = m_health.begin(); it != m_health.end();)
        it = ids.contains(it.key()) ? std::next(it) : m_health.erase(it);
    for (auto it = m_healthUptime.begin(); it != m_healthUptime.end();)
        it = ids.contains(it.key()) ? std::next(it) : m_healthUptime.erase(it);
    if (preferences.smart) {
        // The limit applies to the position in the list, not to the reads made. Cancelling stops
        // before the next drive, and the drives not reached keep their cached results.
        for (qsizetype i = 0; i < devices.size() && i < maximumHealthReads && !stopped(); ++i) {
            const DriveIdentity& device = devices[i];
            const auto last = m_healthUptime.constFind(device.id);
            if (!force && last != m_healthUptime.constEnd() && *last <= now && now - *last < healthSpacing)
                continue;
            m_health.insert(device.id, m_readers.drives.read(device, cancelled));
            m_healthUptime.insert(device.id, now);
        }
    } else {
        m_health.clear();
        m_healthUptime.clear();
    }

    HardwareSnapshot snapshot;
    // Keeps the order of the given drives. One without a cached result still gets an entry:
    // disabled when health is off, failed when it is on but the loop above never reached the
    // drive.
    for (const DriveIdentity& device : devices) {
        const auto cached = m_health.constFind(device.id);
        if (cached != m_health.constEnd()) {
            snapshot.drives.append(*cached);
            continue;
        }
        snapshot.drives.append({device.id, device.name, device.bsdName, date,
                                preferences.smart ? HardwareReadState::failed : HardwareReadState::disabled,
                                std::nullopt, std::nullopt, std::nullopt});
    }
    snapshot.gpu = m_readers.gpus.read(information ? information->gpus : QList<DrmGpuReader::KnownName>(), cancelled);
    if (m_sensors) {
        snapshot.sensors = *m_sensors;
    } else {
        snapshot.sensors.capturedAt = date;
        snapshot.sensors.state = HardwareReadState::disabled;
    }
    snapshot.selectedSensor = preferences.sensorID;
    return snapshot;
}

} // namespace talvorn::platform
