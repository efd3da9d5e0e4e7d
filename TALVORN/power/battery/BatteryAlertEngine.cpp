/*
 * Checks each battery reading against the three alerts and returns the events to raise. An alert
 * fires when its limit is reached, no incident is open for its key and the repeat gap has passed;
 * firing opens the incident and stores the uptime. Each alert removes its incident before testing
 * whether to fire. Unusable readings are turned away first and change nothing.
 */
#include "TALVORN/power/battery/BatteryAlertEngine.h"

#include <cmath>

namespace talvorn {

namespace {

// Accepts a reading 0 to 45 seconds old. One dated after now has a negative age and is refused
// too.
bool ageAcceptable(const BatterySnapshot& reading, const QDateTime& now) {
    if (!reading.capturedAt.isValid() || !now.isValid())
        return false;
    const double age = double(reading.capturedAt.msecsTo(now)) / 1000.0;
    return age >= 0 && age <= 45;
}

} // namespace

// A key that never fired passes. One that fired at uptime 1000 passes again from 1900.
bool BatteryAlertEngine::gapHolds(const QString& key, double uptime) const {
    const auto last = m_lastFired.constFind(key);
    return last == m_lastFired.cend() || uptime - *last >= repeatGapSeconds;
}

// Records the incident and the time together; the caller has to test both beforehand. The event
// carries the time of the reading, not of this call.
StatisticsAlertEvent BatteryAlertEngine::fire(const QString& key, const QString& title, const QString& message,
                                              const BatterySnapshot& reading, double uptime) {
    m_incidents.insert(key);
    m_lastFired.insert(key, uptime);
    return StatisticsAlertEvent{QUuid::createUuid(), key, reading.capturedAt, title, message};
}

QList<StatisticsAlertEvent> BatteryAlertEngine::evaluate(const BatterySnapshot& reading,
                                                         const BatteryPreferences& preferences,
                                                         const QDateTime& now, double uptime) {
    QList<StatisticsAlertEvent> events;
    if (!std::isfinite(uptime) || !ageAcceptable(reading, now) || reading.isPresent != true)
        return events;
    // Uptime that runs backwards makes the stored times useless: a last alert at 50000 against an
    // uptime of 100 gives a gap of -49900, which would keep the alert silent for a long time.
    if (m_lastUptime && *m_lastUptime > uptime) {
        m_incidents.clear();
        m_lastFired.clear();
    }
    m_lastUptime = uptime;

    const std::optional<bool> power = reading.isExternalPower;
    const std::optional<int> level = reading.percentage;
    // An unknown power state lands here as well, but neither fires nor ends the incident.
    if (!preferences.lowAlert || power != false) {
        // Plugging in ends a low-charge incident even while the alert is off.
        if (power == true)
            m_incidents.remove(lowKey);
    } else {
        // With a limit of 20 the incident ends at 25, so a level wavering between 19 and 21 gives
        // one alert.
        if (level && *level >= preferences.lowPercentage + 5)
            m_incidents.remove(lowKey);
        if (level && *level <= preferences.lowPercentage && !m_incidents.contains(lowKey) && gapHolds(lowKey, uptime))
            events.append(fire(lowKey, QStringLiteral("Battery Running Low"),
                               QStringLiteral("Battery charge is at or below %1%.").arg(preferences.lowPercentage),
                               reading, uptime));
    }

    if (preferences.chargedAlert) {
        // With a target of 80 the incident ends at 75, or as soon as external power is gone.
        if (power == false || (level && *level <= preferences.chargedPercentage - 5))
            m_incidents.remove(chargedKey);
        if (level && *level >= preferences.chargedPercentage && power == true && !m_incidents.contains(chargedKey) &&
            gapHolds(chargedKey, uptime))
            events.append(fire(chargedKey, QStringLiteral("Battery Target Reached"),
                               QStringLiteral("The system reports at least %1%. This alert does not stop charging.")
                                   .arg(preferences.chargedPercentage),
                               reading, uptime));
    }

    if (preferences.temperatureAlert) {
        const std::optional<int> t = reading.temperatureCelsius;
        // A missing or implausible temperature leaves the incident as it is. Returning here works
        // because this is the last alert; a check added below would be skipped.
        if (!t || *t < -20 || *t > 120)
            return events;
        // With a limit of 45 the incident ends at 42.
        if (*t <= preferences.temperatureCelsius - 3)
            m_incidents.remove(temperatureKey);
        if (*t >= preferences.temperatureCelsius && !m_incidents.contains(temperatureKey) &&
            gapHolds(temperatureKey, uptime))
            events.append(fire(temperatureKey, QStringLiteral("Battery Temperature"),
                               QStringLiteral("The battery sensor reports %1 °C or higher. This is battery "
                                              "temperature, not room temperature.")
                                   .arg(preferences.temperatureCelsius),
                               reading, uptime));
    }
    return events;
}

} // namespace talvorn
