/*
 * Turns battery readings into published state, history, alerts and notifications. A reading comes
 * from refresh() through readFinished(), or from outside straight into applySample(), which
 * compares it with the previous snapshot, updates the recent list and history, and then evaluates
 * alerts. Switches and environment events go through resetSampling(), whose new generation makes a
 * running read's result void. Alerts to be posted wait in a queue that deliverNext() empties one
 * at a time. State setters signal only on a real change, and updateMonitoringState() runs last so
 * that it sees the settled fields.
 */
#include "TALVORN/power/battery/BatteryController.h"

#include "TALVORN/power/battery/BatteryContinuation.h"
#include "TALVORN/power/battery/BatteryHistoryController.h"
#include "TALVORN/power/battery/BatterySampling.h"
#include "TALVORN/power/battery/BatterySettingsStore.h"
#include "TALVORN/vocabulary/StatisticsNotificationDelivering.h"
#include "platform/power/PowerEvents.h"
#include "platform/power/UserProcesses.h"
#include "shared/ChargeTools.h"

#include <QJsonDocument>
#include <algorithm>
#include <cmath>

namespace talvorn {

namespace {

constexpr qsizetype mostScannedProcesses = 4096;

// Negative when `to` is earlier than `from`; callers use the sign to notice a clock that went
// back.
double secondsBetween(const QDateTime& from, const QDateTime& to) { return double(from.msecsTo(to)) / 1000.0; }

} // namespace

QStringList BatteryController::defaultCompetitorNames() { return chargeToolNames(); }

// m_deps is declared before m_preferences, so the settings reference is ready when load() runs;
// swapping the two members would break this.
BatteryController::BatteryController(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_deps(std::move(dependencies))
    , m_preferences(BatteryPreferences::load(m_deps.settings)) {
    m_history = std::make_unique<BatteryHistoryController>(m_deps.settings, m_deps.archive,
                                                           [clock = &m_deps.clock] { return clock->wallNow(); });
    if (m_deps.monitor) {
        // The monitor is not owned and keeps this callback, so the guarded pointer turns a late
        // event into a no-op.
        QPointer<BatteryController> self(this);
        m_deps.monitor->setOnEvent([self](platform::PowerEvent event) {
            if (self)
                self->handleEnvironmentEvent(event);
        });
    }
}

// The monitor, when set, must still be alive here: it is stopped first and then loses its callback
// into this object.
BatteryController::~BatteryController() {
    m_timer.reset();
    if (m_deps.monitor) {
        m_deps.monitor->stop();
        m_deps.monitor->setOnEvent({});
    }
}

MonitoringState BatteryController::readingState(const std::optional<BatterySnapshot>& snapshot) {
    if (snapshot && snapshot->isPresent == false)
        return MonitoringState::noBattery;
    if (!snapshot)
        return MonitoringState::unavailable;
    const BatterySnapshot& s = *snapshot;
    // Voltage counts only together with current, so a reading that holds nothing but a voltage is
    // unavailable.
    if (!s.percentage && !s.isCharging && !s.isExternalPower && !(s.voltageMillivolts && s.currentMilliamps) &&
        !s.cycles && !s.fullChargeCapacity && !s.temperatureCelsius)
        return MonitoringState::unavailable;
    return MonitoringState::monitoring;
}

// The order of the tests is the precedence: off hides sleeping, and sleeping hides waiting.
// Waiting ends with the first sample handled, even a rejected one, because applySample() sets
// m_hasRead; with no snapshot the state is then unavailable.
void BatteryController::updateMonitoringState() {
    MonitoringState state;
    if (!m_isEnabled)
        state = MonitoringState::off;
    else if (m_isSleeping)
        state = MonitoringState::sleeping;
    else if (!m_hasRead && !m_snapshot)
        state = MonitoringState::waiting;
    else
        state = readingState(m_snapshot);
    if (state == m_monitoringState)
        return;
    m_monitoringState = state;
    Q_EMIT monitoringStateChanged(state);
    if (m_onMonitoringStateChanged)
        m_onMonitoringStateChanged(state);
}

void BatteryController::setSnapshot(std::optional<BatterySnapshot> snapshot) {
    if (m_snapshot == snapshot)
        return;
    m_snapshot = std::move(snapshot);
    Q_EMIT snapshotChanged();
}

void BatteryController::setRecent(QList<BatteryHistoryPoint> recent) {
    if (m_recent == recent)
        return;
    m_recent = std::move(recent);
    Q_EMIT recentChanged();
}

void BatteryController::setRefreshing(bool refreshing) {
    if (m_isRefreshing == refreshing)
        return;
    m_isRefreshing = refreshing;
    Q_EMIT refreshingChanged(refreshing);
}

void BatteryController::setSleeping(bool sleeping) {
    if (m_isSleeping == sleeping)
        return;
    m_isSleeping = sleeping;
    Q_EMIT sleepingChanged(sleeping);
}

// A delivery already handed over cannot be called back, so it is only marked and deliverNext()
// clears the mark when it returns. Waiting alerts are dropped from the queue but stay in m_events.
void BatteryController::cancelDelivery() {
    if (m_delivering)
        m_deliveryCancelled = true;
    m_queue.clear();
}

void BatteryController::configureHistory() { m_history->configure(m_isEnabled && !m_isSleeping, m_preferences); }

void BatteryController::setEnabled(bool enabled, bool usingStatistics) {
    if (enabled == m_isEnabled && usingStatistics == m_usingStatistics)
        return;
    // Runs before the flags change and before configureHistory(), so pending history is committed
    // and saved under the old configuration. It also voids a running read when only the source of
    // readings changes.
    resetSampling();
    m_usingStatistics = usingStatistics;
    const bool changed = m_isEnabled != enabled;
    m_isEnabled = enabled;
    if (changed)
        Q_EMIT enabledChanged(enabled);
    if (enabled) {
        if (m_deps.monitor)
            m_deps.monitor->start();
        refresh();
    } else {
        // Without this, switching on again would show unavailable instead of waiting until the
        // first reading.
        m_hasRead = false;
        setRefreshing(false);
        if (m_charging.disconnect)
            m_charging.disconnect();
        if (m_deps.monitor)
            m_deps.monitor->stop();
        setSleeping(false);
        setSnapshot(std::nullopt);
        setRecent({});
        cancelDelivery();
    }
    configureHistory();
    updateMonitoringState();
}

void BatteryController::refresh() {
    if (!m_isEnabled || m_isSleeping)
        return;
    // Drops the pending wait, so an early refresh replaces the scheduled read instead of adding
    // one.
    m_timer.reset();
    if (m_usingStatistics) {
        // The shared sampler is only asked here; its reading comes back through applySample().
        if (m_onRefreshShared)
            m_onRefreshShared();
        return;
    }
    // One read at a time. If the running one was cancelled, readFinished() calls refresh() again,
    // so this request is not lost.
    if (m_reading)
        return;
    m_reading = true;
    m_readCancelled = false;
    const qint64 generation = m_generation;
    setRefreshing(true);
    continueOnOwner(m_deps.sampler->snapshot(), this, [this, generation](const std::optional<BatterySnapshot>& reading) {
        readFinished(reading, generation);
    });
}

void BatteryController::readFinished(const std::optional<BatterySnapshot>& reading, qint64 generation) {
    // A read begun in generation 4 is dropped if a wake made it 5 meanwhile, and a new read starts
    // below without waiting for the cadence.
    const bool applies = reading && !m_readCancelled && generation == m_generation && m_isEnabled && !m_isSleeping &&
                         !m_usingStatistics;
    if (applies)
        applySample(*reading);
    // Must be cleared before refresh() below, which returns early while a read is running.
    m_reading = false;
    m_readCancelled = false;
    // With shared readings this flag belongs to setStatisticsRefreshing().
    if (!m_usingStatistics)
        setRefreshing(false);
    if (m_isEnabled && !m_isSleeping && !m_usingStatistics) {
        if (applies)
            scheduleNextRead();
        else
            refresh();
    }
}

void BatteryController::scheduleNextRead() {
    if (!m_deps.schedulesAutomatically)
        return;
    QPointer<BatteryController> self(this);
    // The wait counts from the end of a read: one finished at 100 s on the continuous clock leads
    // to the next at 115 s.
    m_timer = m_deps.clock.wakeAt(m_deps.clock.continuousNow() + cadence, [self] {
        if (self)
            self->refresh();
    });
}

// Starts a new generation and a new segment, so later points are not joined to earlier ones. The
// cancel mark is set only while a read runs.
void BatteryController::resetSampling() {
    ++m_generation;
    m_segment = QUuid::createUuid();
    if (m_reading)
        m_readCancelled = true;
    m_timer.reset();
    m_history->commitPending();
    m_history->save();
}

void BatteryController::setStatisticsRefreshing(bool refreshing) {
    if (!m_usingStatistics)
        return;
    setRefreshing(m_isEnabled && !m_isSleeping && refreshing);
}

// readFinished() checks that the module is on and awake before calling; nothing here checks it
// again.
void BatteryController::applySample(const BatterySnapshot& reading) {
    const QDateTime now = m_deps.clock.wallNow();
    const double age = reading.capturedAt.isValid() ? secondsBetween(reading.capturedAt, now) : NAN;
    m_hasRead = true;
    // Accepts readings up to 45 seconds old, three cadences, and up to one second ahead of the
    // wall clock. A missing capture time gives NaN and is rejected too. The new segment keeps the
    // next good point apart from those before the gap.
    if (!std::isfinite(age) || age < -1 || age > 45) {
        setSnapshot(std::nullopt);
        m_segment = QUuid::createUuid();
        updateMonitoringState();
        return;
    }
    // Edited as a copy and published once, so listeners never see a half-trimmed list.
    QList<BatteryHistoryPoint> recent = m_recent;
    if (m_snapshot) {
        const QDateTime previous = m_snapshot->capturedAt;
        // The same capture time means this reading was already handled, so it must not reach the
        // history or the alerts twice.
        if (reading.capturedAt == previous) {
            updateMonitoringState();
            return;
        }
        // Time went back; the old points would lie after the new one.
        if (reading.capturedAt < previous)
            recent.clear();
        // Compared with the old snapshot, so this must precede setSnapshot(). Plugging in the
        // charger starts a new segment even if the readings are 15 seconds apart.
        const bool continuous = secondsBetween(previous, reading.capturedAt) <= 45 &&
                                reading.isCharging == m_snapshot->isCharging &&
                                reading.isExternalPower == m_snapshot->isExternalPower &&
                                reading.capacitySource == m_snapshot->capacitySource;
        if (!continuous)
            m_segment = QUuid::createUuid();
    }
    setSnapshot(reading);
    const bool externalDisplay = m_deps.externalDisplayConnected && m_deps.externalDisplayConnected();
    if (m_charging.applyBatteryReading)
        m_charging.applyBatteryReading(reading, externalDisplay, now);
    const BatteryHistoryPoint point{reading, m_segment};
    if (!point.isPlausible()) {
        // Published even without the new point, so that a clearing done above is not lost.
        setRecent(std::move(recent));
        setSnapshot(std::nullopt);
        updateMonitoringState();
        return;
    }
    // Points in one segment are at least 5 seconds apart, at most 721 in the hour, so the 901 cap
    // matters only when segment changes add extra points.
    if (recent.isEmpty() || recent.last().sample.capturedAt.msecsTo(reading.capturedAt) >= 5000 ||
        recent.last().segment != point.segment)
        recent.append(point);
    const QDateTime hourAgo = now.addSecs(-3600);
    if (!recent.isEmpty() && recent.first().sample.capturedAt < hourAgo)
        recent.removeIf([&](const BatteryHistoryPoint& p) { return p.sample.capturedAt < hourAgo; });
    if (recent.size() > mostRecentPoints)
        recent.remove(0, recent.size() - mostRecentPoints);
    setRecent(std::move(recent));
    // Gets every plausible new reading, including those the 5-second rule kept out of the recent
    // list.
    m_history->record(point);

    const QList<StatisticsAlertEvent> fired =
        m_alertEngine.evaluate(reading, m_preferences, now, m_deps.uptime ? m_deps.uptime() : NAN);
    if (!fired.isEmpty()) {
        // Newest first, so the resize cuts the oldest: 49 events and 2 new ones lose the last.
        m_events = fired + m_events;
        if (m_events.size() > mostEvents)
            m_events.resize(mostEvents);
        Q_EMIT eventsChanged();
        if (m_preferences.notifications) {
            m_queue.append(fired);
            deliverQueuedAlerts();
        }
    }
    // With readings every 15 seconds about every second one scans. A clock set back scans at once
    // instead of waiting for the old time to come round.
    if (!m_competitorsCheckedAt || secondsBetween(*m_competitorsCheckedAt, now) >= 30 || now < *m_competitorsCheckedAt)
        scanCompetitors(now);
    updateMonitoringState();
}

void BatteryController::scanCompetitors(const QDateTime& now) {
    m_competitorsCheckedAt = now;
    if (!m_deps.processes)
        return;
    QStringList names;
    for (const qint64 pid : m_deps.processes->pids(mostScannedProcesses)) {
        const auto process = m_deps.processes->read(pid);
        if (!process || process->exited || process->name.isEmpty())
            continue;
        // Only the process name is lowered, so competitorNames must hold lower-case names.
        if (m_deps.competitorNames.contains(process->name.toLower()))
            names.append(process->name);
    }
    // Sorted so that a different process order does not count as a change. Two processes of one
    // name stay as two entries.
    std::sort(names.begin(), names.end());
    if (names != m_competingControllers) {
        m_competingControllers = names;
        Q_EMIT competingControllersChanged();
    }
}

void BatteryController::handleEnvironmentEvent(platform::PowerEvent event) {
    if (!m_isEnabled)
        return;
    const auto invalidate = [this] {
        if (m_deps.invalidateReadings)
            m_deps.invalidateReadings();
    };
    switch (event) {
    case platform::PowerEvent::conditionsChanged:
        // Comes before refresh(), so the new read is not answered from the cached reading.
        invalidate();
        refresh();
        break;
    case platform::PowerEvent::clockChanged:
        // These points carry times from the clock before the change.
        setRecent({});
        resetSampling();
        invalidate();
        refresh();
        break;
    case platform::PowerEvent::wake:
        // Must come first: refresh() does nothing while sleeping.
        setSleeping(false);
        m_hasRead = false;
        resetSampling();
        invalidate();
        refresh();
        break;
    case platform::PowerEvent::sleep:
    case platform::PowerEvent::quit:
        if (m_charging.disconnect)
            m_charging.disconnect();
        // Set before a cancelled read can return, so readFinished() does not start another one
        // during sleep.
        setSleeping(true);
        setRefreshing(false);
        m_hasRead = false;
        resetSampling();
        setSnapshot(std::nullopt);
        cancelDelivery();
        break;
    }
    configureHistory();
    updateMonitoringState();
}

void BatteryController::setPreferences(const BatteryPreferences& preferences) {
    // Compared after normalizing, so a change that normalizes away is neither signalled nor
    // written.
    const BatteryPreferences normalized = preferences.normalized();
    if (normalized == m_preferences)
        return;
    m_preferences = normalized;
    Q_EMIT preferencesChanged();
    // A stored record this version cannot read is kept aside, never written over.
    if (const auto stored = m_deps.settings.batteryData(BatteryPreferences::settingsSuffix);
        stored && !BatteryPreferences::decode(*stored))
        m_deps.settings.setBatteryData(*stored, BatteryPreferences::settingsSuffix + QStringLiteral(".recovery"));
    m_deps.settings.setBatteryData(QJsonDocument(normalized.toJson()).toJson(QJsonDocument::Compact),
                                   BatteryPreferences::settingsSuffix);
    configureHistory();
    if (!normalized.notifications)
        cancelDelivery();
}

void BatteryController::deliverQueuedAlerts() {
    if (m_delivering || !m_isEnabled || m_isSleeping || !m_preferences.notifications || m_queue.isEmpty() ||
        !m_deps.notifications)
        return;
    // The queue is oldest first, the reverse of m_events: with 60 waiting, the first 10 go.
    if (m_queue.size() > mostEvents)
        m_queue.remove(0, m_queue.size() - mostEvents);
    m_delivering = true;
    m_deliveryCancelled = false;
    deliverNext();
}

void BatteryController::deliverNext() {
    if (!m_isEnabled || m_isSleeping || !m_preferences.notifications || m_deliveryCancelled || m_queue.isEmpty()) {
        m_delivering = false;
        m_deliveryCancelled = false;
        // Alerts queued while a cancelled delivery was still out were turned away by m_delivering;
        // this starts them. With an empty queue it returns at once.
        deliverQueuedAlerts();
        return;
    }
    const StatisticsAlertEvent event = m_queue.takeFirst();
    continueOnOwner(m_deps.notifications->deliver(event), this,
                    [this](const std::optional<std::expected<void, StatisticsNotificationError>>& outcome) {
        // No outcome and an error both count as failure. A later success does not clear the
        // message; only a successful permission check does.
        if ((!outcome || !*outcome) && !m_deliveryCancelled) {
            m_notificationError = deliveryFailedMessage;
            Q_EMIT notificationStateChanged();
        }
        deliverNext();
    });
}

void BatteryController::checkPermission(bool request) {
    if (m_checkingPermission)
        return;
    if (!m_deps.notifications) {
        m_notificationError = permissionFailedMessage;
        Q_EMIT notificationStateChanged();
        return;
    }
    m_checkingPermission = true;
    Q_EMIT notificationStateChanged();
    continueOnOwner(
        m_deps.notifications->requestPermission(request), this,
        [this](const std::optional<std::expected<StatisticsNotificationPermission, StatisticsNotificationError>>& outcome) {
            if (outcome && *outcome) {
                m_notificationPermission = **outcome;
                m_notificationError.reset();
            } else {
                // The last known permission is kept.
                m_notificationError = permissionFailedMessage;
            }
            // Cleared before the signal, so listeners see the check as finished.
            m_checkingPermission = false;
            Q_EMIT notificationStateChanged();
        });
}

// The age is taken at the time of the call, so a true answer turns false once the snapshot is over
// 45 seconds old. No future time is allowed: a reading stamped half a second ahead passes
// applySample() but not yet this test.
bool BatteryController::hasCurrentTemperature() const {
    if (!m_isEnabled || m_isSleeping || !m_snapshot || m_snapshot->isPresent != true || !m_snapshot->temperatureCelsius)
        return false;
    const int t = *m_snapshot->temperatureCelsius;
    const double age = secondsBetween(m_snapshot->capturedAt, m_deps.clock.wallNow());
    return t >= -20 && t <= 120 && age >= 0 && age <= 45;
}

} // namespace talvorn
