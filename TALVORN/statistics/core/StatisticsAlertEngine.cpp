/*
 * Decides which alerts fire for a statistics snapshot. evaluate turns each enabled rule into a
 * Reading and passes it to observe, which moves that key's State forward and adds an event once
 * the condition has lasted long enough. m_states and m_lastFired carry the memory between calls,
 * so evaluate expects an increasing uptime. Keys not observed in a call lose their state at its
 * end.
 */
#include "TALVORN/statistics/core/StatisticsAlertEngine.h"

#include <QLocale>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace talvorn {

namespace {

// over means the alert condition holds, and clear ends an alert. band lies between the two
// thresholds, so a value hovering near the limit does not end and restart the alert.
enum class Reading { unavailable, clear, band, over };

// Binary units as the file managers show them ("1.5 GiB"), in the C locale's digits.
QString byteCount(quint64 bytes) {
    static const char* const units[] = {"bytes", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    // Sizes below 1024 are printed as whole bytes, larger ones with one decimal: 1536 gives 1.5
    // KiB. The loop stops at the last unit.
    double value = double(bytes);
    int unit = 0;
    while (value >= 1024 && unit < 6) {
        value /= 1024;
        ++unit;
    }
    if (unit == 0)
        return QStringLiteral("%1 %2").arg(bytes).arg(QLatin1String(units[0]));
    return QStringLiteral("%1 %2").arg(QLocale::c().toString(value, 'f', 1), QLatin1String(units[unit]));
}

} // namespace

void StatisticsAlertEngine::reset() {
    m_states.clear();
    m_lastUptime.reset();
}

QList<StatisticsAlertEvent> StatisticsAlertEngine::evaluate(const StatisticsSnapshot& snapshot,
                                                            const StatisticsAlertPreferences& preferences, double now,
                                                            double gap) {
    // NaN or infinity cannot be compared with stored times, so the observations are dropped and
    // nothing fires.
    if (!std::isfinite(now)) {
        reset();
        return {};
    }
    // If uptime did not advance, the stored times belong to another run of the clock. A firing
    // time ahead of now would otherwise hold its key back until the clock caught up.
    if (m_lastUptime && now <= *m_lastUptime) {
        m_states.clear();
        m_lastFired.clear();
    }
    m_lastUptime = now;
    QSet<QString> seen;
    QList<StatisticsAlertEvent> events;

    // Advances one key by one reading. Marking the key as seen protects its state from the cleanup
    // at the end.
    const auto observe = [&](const QString& key, Reading reading, const QString& title, const QString& message) {
        seen.insert(key);
        const State previous = m_states.value(key);
        std::optional<double> carried = previous.since;
        if (previous.lastObserved && now - *previous.lastObserved > gap)
            carried.reset();
        State next;
        switch (reading) {
        case Reading::unavailable:
            // Dropping the start makes the duration begin again, but active survives, so a brief
            // loss of data does not make a continuing alert fire twice.
            next = {std::nullopt, std::nullopt, previous.active};
            break;
        case Reading::clear:
            next = {std::nullopt, now, false};
            break;
        case Reading::band:
            // A pending duration also starts over here; an active alert stays active.
            next = {std::nullopt, now, previous.active};
            break;
        case Reading::over: {
            // Example with a duration of 60 and a gap limit of 30: over at 100, 130 and 160 keeps
            // 100 as the start and fires at 160. Had the reading at 130 been missed, the start
            // would move to 160.
            const double start = carried.value_or(now);
            if (previous.active) {
                next = {start, now, true};
                break;
            }
            const auto fired = m_lastFired.constFind(key);
            if (now - start >= double(preferences.durationSeconds) &&
                (fired == m_lastFired.constEnd() || now - *fired >= refireSeconds)) {
                m_lastFired.insert(key, now);
                events.append({QUuid::createUuid(), key, snapshot.capturedAt, title, message});
                next = {start, now, true};
            } else {
                // When the refire wait is what blocks the event, the start is still kept. A key
                // that fired at 1000, cleared, and has been over since 1200 fires at its first
                // over reading from 1900 on.
                next = {start, now, false};
            }
            break;
        }
        }
        m_states.insert(key, next);
    };

    if (preferences.cpu) {
        const double limit = double(preferences.cpuPercent) / 100;
        Reading reading = Reading::unavailable;
        if (snapshot.cpu) {
            const double load = snapshot.cpu->user + snapshot.cpu->system;
            // With a limit of 80 percent, a load of 0.8 or more is over, one below 0.75 is clear,
            // and the rest is band.
            reading = load >= limit ? Reading::over : load < limit - 0.05 ? Reading::clear : Reading::band;
        }
        observe(QStringLiteral("cpu"), reading, QStringLiteral("Sustained CPU Usage"),
                QStringLiteral("CPU usage has stayed above %1%. Open Processes to see the largest consumers.")
                    .arg(preferences.cpuPercent));
    }
    if (preferences.memoryPressure) {
        Reading reading = Reading::unavailable;
        // There is no band here: any pressure other than normal is over.
        if (snapshot.system && snapshot.system->pressure)
            reading = *snapshot.system->pressure == SystemStatistics::Pressure::normal ? Reading::clear : Reading::over;
        observe(QStringLiteral("memory"), reading, QStringLiteral("Elevated Memory Pressure"),
                QStringLiteral("The system reports sustained memory pressure. Review memory usage in Processes."));
    }
    if (preferences.thermal) {
        Reading reading = Reading::unavailable;
        if (snapshot.system && snapshot.system->thermal) {
            const auto level = *snapshot.system->thermal;
            reading = level == SystemStatistics::Thermal::serious || level == SystemStatistics::Thermal::critical
                          ? Reading::over
                          : Reading::clear;
        }
        observe(QStringLiteral("thermal"), reading, QStringLiteral("Elevated Thermal State"),
                QStringLiteral("The computer reports a sustained serious or critical thermal state. Reduce demanding "
                               "work and keep ventilation clear."));
    }
    if (preferences.temperature && preferences.temperature->enabled) {
        const qint64 limit = std::clamp<qint64>(preferences.temperature->celsius, 40, 120);
        std::optional<platform::SensorReading> primary;
        QString sensorID = QStringLiteral("unknown");
        Reading reading = Reading::unavailable;
        if (snapshot.hardware) {
            primary = snapshot.hardware->primarySensor();
            // The sensor is part of the key, so choosing another one starts a new duration and the
            // old sensor's state is dropped below.
            sensorID = primary ? primary->id : snapshot.hardware->selectedSensor;
            const auto& sensors = snapshot.hardware->sensors;
            const qint64 age = sensors.capturedAt.msecsTo(snapshot.capturedAt);
            // Readings more than 15 seconds older than the snapshot, or newer than it, count as
            // unavailable. With a limit of 90, 90 and above is over and below 85 is clear.
            if (sensors.state == platform::HardwareReadState::available && age >= 0 && age <= 15000 && primary) {
                const double value = primary->value;
                reading = value >= double(limit) ? Reading::over : value < double(limit) - 5 ? Reading::clear : Reading::band;
            }
        }
        const QString name = primary ? primary->name : QStringLiteral("The selected sensor");
        observe(QStringLiteral("temperature:") + sensorID, reading, QStringLiteral("Sustained High Temperature"),
                QStringLiteral("%1 has stayed at or above %2 °C. Review the current readings and workload.").arg(name).arg(limit));
    }
    if (preferences.storage) {
        const bool fresh = snapshot.volumes && !snapshot.volumes->isEmpty() && snapshot.volumesCapturedAt && [&] {
            const qint64 age = snapshot.volumesCapturedAt->msecsTo(snapshot.capturedAt);
            return age >= 0 && age <= 45000;
        }();
        if (fresh) {
            const double limit = double(preferences.storagePercent);
            for (qsizetype i = 0; i < snapshot.volumes->size() && i < maximumVolumes; ++i) {
                const VolumeMetrics& volume = snapshot.volumes->at(i);
                // Avoids dividing by zero. The volume is not observed, so any state it had is
                // removed below.
                if (volume.total == 0)
                    continue;
                const double free = double(volume.available) / double(volume.total) * 100;
                // The comparison is reversed, since little free space is the problem: with a limit
                // of 10, below 10 percent free is over and 12 or more is clear.
                const Reading reading = free < limit ? Reading::over : free >= limit + 2 ? Reading::clear : Reading::band;
                observe(QStringLiteral("storage:") + volume.identity.value_or(volume.path), reading, QStringLiteral("Low Disk Space"),
                        QStringLiteral("%1 has %2 free (below %3%). Review files before removing anything.")
                            .arg(volume.name, byteCount(volume.available))
                            .arg(preferences.storagePercent));
            }
        } else {
            // A stale volume list keeps every volume's alert as it was.
            for (auto it = m_states.begin(); it != m_states.end(); ++it) {
                if (!it.key().startsWith(QStringLiteral("storage:")))
                    continue;
                // Counts as seen to survive the cleanup. Clearing both times has the effect of an
                // unavailable reading: the duration restarts and active stays.
                seen.insert(it.key());
                it.value().since.reset();
                it.value().lastObserved.reset();
            }
        }
    }

    // Forgets rules that were switched off and volumes or sensors that are gone. m_lastFired is
    // separate, so switching a rule off and on does not shorten the refire wait.
    for (auto it = m_states.begin(); it != m_states.end();)
        it = seen.contains(it.key()) ? std::next(it) : m_states.erase(it);
    // Entries this old no longer block anything, so removing them just keeps the table small.
    for (auto it = m_lastFired.begin(); it != m_lastFired.end();)
        it = now - it.value() >= refireSeconds ? m_lastFired.erase(it) : std::next(it);
    return events;
}

} // namespace talvorn
