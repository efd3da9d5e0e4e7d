/*
 * Runs the cycle of statistics reads and hands out their results. A refresh starts the sampler,
 * finishRead accepts or drops the sample, applySample reduces it and passes it to the alerts, the
 * archive and the history, and scheduleNextRead sets the timer for the following refresh. Demand
 * decides the pace, while the enabled and sleeping flags decide whether reads happen at all.
 * Changes that make earlier readings unusable go through resetReadings first and then ask for a
 * full read, in that order, because the reset also forgets a waiting storage request.
 */
#include "TALVORN/statistics/core/StatisticsController.h"

#include "TALVORN/statistics/archive/StatisticsArchiveController.h"
#include "TALVORN/statistics/core/StatisticsAlertsController.h"
#include "TALVORN/statistics/core/StatisticsPreferencesStore.h"
#include "TALVORN/vocabulary/ProcessListing.h"

#include <QFutureWatcher>
#include <QPointer>
#include <algorithm>

namespace talvorn {

// Loads the settings and installs the event handler, but neither starts the monitor nor reads;
// setEnabled does both.
StatisticsController::StatisticsController(Dependencies dependencies, QObject* parent)
    : StatisticsFollowing(parent), m_dependencies(dependencies) {
    m_preferences = m_dependencies.settings.load();
    // Said in the log too: the user may only notice much later that their settings went back.
    if (const auto& problem = m_dependencies.settings.loadProblem())
        qWarning("Statistics settings: %s", qUtf8Printable(*problem));
    QPointer<StatisticsController> self(this);
    m_dependencies.monitor.setHandler([self](StatisticsLifecycleMonitoring::Event event) {
        if (self)
            self->handleLifecycleEvent(event);
    });
}

const std::optional<QString>& StatisticsController::settingsProblem() const {
    return m_dependencies.settings.loadProblem();
}

// The cancellation flag is shared with the sampler, so a read that outlives this object can still
// see it.
StatisticsController::~StatisticsController() {
    m_timer.reset();
    if (m_read)
        m_read->store(true);
    m_dependencies.monitor.setHandler({});
    m_dependencies.monitor.stop();
}

// On battery with slowing set, 1 or 2 seconds become 5. Until the first sample reports external
// power, the machine counts as running on battery.
qint64 StatisticsController::effectiveIntervalSeconds() const {
    if (m_preferences.slowOnBattery && !m_onExternalPower)
        return std::max<qint64>(m_preferences.intervalSeconds, 5);
    return m_preferences.intervalSeconds;
}

qint64 StatisticsController::samplingInterval() const {
    return m_demand == Demand::background ? std::max<qint64>(effectiveIntervalSeconds(), 10) : effectiveIntervalSeconds();
}

// Three intervals, but at least 10 seconds: an interval of 2 gives 10, one of 5 gives 15, and the
// background interval of 10 gives 30.
double StatisticsController::maximumGap() const { return std::max(3.0 * double(samplingInterval()), 10.0); }

bool StatisticsController::showsMenuBarValues() const {
    const StatisticsOptions options = m_preferences.effectiveOptions();
    const platform::HardwarePreferences hardware = options.effectiveHardware();
    return m_preferences.showCPUInMenuBar || m_preferences.showMemoryInMenuBar || options.showNetworkInMenuBar ||
           options.showDiskInMenuBar || options.showStorageInMenuBar || options.showPowerInMenuBar ||
           options.showThermalInMenuBar || hardware.showGPUInMenuBar || hardware.showSensorInMenuBar || hardware.compactMenu;
}

// The first value asks for hardware readings, the second for storage. A viewer or history
// recording needs both; otherwise only the menu-bar values and alert rules that depend on them do.
StatisticsScope StatisticsController::requiredScope(qsizetype liveViewers, const StatisticsPreferences& preferences) {
    const StatisticsOptions options = preferences.effectiveOptions();
    if (liveViewers > 0 || options.recordsHistory)
        return {true, true};
    const platform::HardwarePreferences hardware = options.effectiveHardware();
    return {(options.alerts.temperature && options.alerts.temperature->enabled) || hardware.showGPUInMenuBar ||
                hardware.showSensorInMenuBar || hardware.compactMenu,
            options.showStorageInMenuBar || options.alerts.storage};
}

void StatisticsController::setRefreshing(bool refreshing) {
    if (m_refreshing == refreshing)
        return;
    m_refreshing = refreshing;
    Q_EMIT refreshingChanged(refreshing);
    if (onRefreshStateChanged)
        onRefreshStateChanged(refreshing && m_enabled && !m_sleeping);
}

void StatisticsController::clearSnapshot() {
    if (!m_snapshot)
        return;
    m_snapshot.reset();
    Q_EMIT snapshotChanged();
}

bool StatisticsController::refresh(bool storage) {
    if (!m_enabled || m_sleeping)
        return false;
    // The next wake-up is set again when the read finishes, so an explicit refresh replaces the
    // scheduled one instead of adding to it.
    m_timer.reset();
    // A plain request is already served by the running read. A storage request is remembered,
    // because that read may not cover storage, and finishRead then starts a full one.
    if (m_read) {
        if (storage)
            m_pendingStorageRefresh = true;
        return true;
    }
    const quint64 generation = m_generation;
    const StatisticsOptions options = m_preferences.effectiveOptions();
    const bool withStorage = storage || m_pendingStorageRefresh;
    StatisticsScope scope = requiredScope(m_liveViewers.size(), m_preferences);
    // Remembered before the one-off storage request is added, so updateDemand compares against
    // what regular reads cover.
    m_lastScope = scope;
    scope.storage = scope.storage || withStorage;
    m_pendingStorageRefresh = false;
    setRefreshing(true);
    auto cancelled = std::make_shared<std::atomic_bool>(false);
    m_read = cancelled;
    m_readGeneration = generation;
    // Connected before the first setFuture, so the end of a very quick read is not missed.
    if (!m_readWatcher) {
        m_readWatcher = new QFutureWatcher<std::optional<RawStatisticsSample>>(this);
        connect(m_readWatcher, &QFutureWatcher<std::optional<RawStatisticsSample>>::finished, this,
                &StatisticsController::finishRead);
    }
    m_readWatcher->setFuture(
        m_dependencies.sampler.sample(withStorage, scope, options.effectiveHardware().normalized(), cancelled));
    return true;
}

void StatisticsController::finishRead() {
    // Only one read is ever in flight (a refresh during one waits for it), so the watcher's future is
    // the read of m_read.
    const std::shared_ptr<std::atomic_bool> cancelled = m_read;
    const QFuture<std::optional<RawStatisticsSample>> future = m_readWatcher->future();
    // A cancelled future may hold no result, so the count is checked before asking for one.
    const auto sample = future.isValid() && future.resultCount() > 0 ? future.result()
                                                                      : std::optional<RawStatisticsSample>();
    // A sample counts only if nothing was reset, switched off or put to sleep since its read
    // began. The generation catches a reset even if the sampler finished before noticing the flag.
    const bool applied = sample && cancelled && !cancelled->load() && m_readGeneration == m_generation && m_enabled &&
                         !m_sleeping;
    // m_read is still set here, so a listener that calls refresh during these signals cannot start
    // a second read.
    if (applied)
        applySample(*sample);
    if (m_read == cancelled)
        m_read.reset();
    setRefreshing(false);
    if (m_enabled && !m_sleeping) {
        // A dropped sample or a waiting storage request leads straight to a full read. On a wake
        // during a read, for example, resetReadings cancels it, refresh(true) finds the slot taken
        // and notes the request, and the new read starts here.
        if (applied && !m_pendingStorageRefresh)
            scheduleNextRead();
        else
            refresh(true);
    }
}

// The interval is taken when the timer is set, so a later change of pace does not move a wait
// already running; callers that need the new pace at once call refresh.
void StatisticsController::scheduleNextRead() {
    m_timer.reset();
    if (!m_dependencies.schedulesAutomatically || m_demand == Demand::idle)
        return;
    QPointer<StatisticsController> self(this);
    m_timer = m_dependencies.clock.wakeAt(m_dependencies.clock.continuousNow() + std::chrono::seconds(samplingInterval()),
                                          [self] {
                                              if (self)
                                                  self->refresh(false);
                                          });
}

void StatisticsController::applySample(const RawStatisticsSample& sample) {
    // An equal time counts as going back too, so the times in the history strictly increase.
    if (m_lastSampleDate && sample.capturedAt <= *m_lastSampleDate) {
        // The wall clock went back: the old points would sit in the future.
        m_history.clear();
        m_reducer.reset();
    }
    m_lastSampleDate = sample.capturedAt;
    StatisticsReducer::Result reduced = m_reducer.reduce(sample, m_preferences.networkInterface, maximumGap());
    // The selection belongs to the user, not to the sample, so it is copied into each new snapshot
    // and history point.
    if (reduced.snapshot.hardware)
        reduced.snapshot.hardware->selectedGPU = m_selectedGPU;
    if (reduced.point.hardware)
        reduced.point.hardware->selectedGPU = m_selectedGPU;
    const bool hadSnapshot = m_snapshot.has_value();
    const bool hadReadings = hadSnapshot && m_snapshot->hasReadings();
    m_snapshot = reduced.snapshot;
    const bool hasReadings = m_snapshot->hasReadings();
    // Must follow the assignment of m_snapshot, which selectDisk searches, and precede the archive
    // call, which passes the selection on.
    if (!m_diskSelection && m_snapshot->diskActivity && !m_snapshot->diskActivity->devices.isEmpty())
        selectDisk(m_snapshot->diskActivity->devices.first().counter.id);
    Q_EMIT snapshotChanged();
    if (onBatterySample)
        onBatterySample(sample.battery);
    // Unknown power counts as battery. Set before the alerts and the archive are called, since the
    // gap they receive depends on it.
    m_onExternalPower = sample.battery.isExternalPower.value_or(false);
    m_dependencies.alerts.evaluate(*m_snapshot, sample.uptime, maximumGap());
    if (m_dependencies.archive && m_dependencies.archive->isRecording())
        m_dependencies.archive->record(*m_snapshot, sample.uptime,
                                       m_diskSelection ? std::optional<QString>(m_diskSelection->id) : std::nullopt,
                                       maximumGap());
    // An unset option means the history is kept.
    if (m_preferences.effectiveOptions().recentHistoryEnabled.value_or(true)) {
        m_history.append(reduced.point);
        trimHistory();
        Q_EMIT historyChanged();
    }
    // The first snapshot after a clear is reported even if availability is the same as before it.
    if ((!hadSnapshot || hadReadings != hasReadings) && onAvailabilityChanged)
        onAvailabilityChanged(hasReadings);
    updateMonitoringState();
}

// The window is measured back from the newest point, not from the present, so old points stay
// while no readings arrive. A point exactly at the cutoff is kept: 15 minutes at one reading a
// second gives 900 steps and 901 points, just the maximum.
void StatisticsController::trimHistory() {
    if (m_history.isEmpty())
        return;
    const QDateTime cutoff = m_history.last().time.addSecs(-m_preferences.historyMinutes * 60);
    if (m_history.first().time < cutoff)
        m_history.removeIf([&cutoff](const StatisticsHistoryPoint& point) { return point.time < cutoff; });
    if (m_history.size() > maximumHistoryPoints)
        m_history.remove(0, m_history.size() - maximumHistoryPoints);
}

// The order of the tests sets the precedence: off wins over sleeping, and sleeping over a missing
// snapshot.
void StatisticsController::updateMonitoringState() {
    MonitoringState state;
    if (!m_enabled)
        state = MonitoringState::off;
    else if (m_sleeping)
        state = MonitoringState::sleeping;
    else if (!m_snapshot)
        state = MonitoringState::waiting;
    else
        state = m_snapshot->hasReadings() ? MonitoringState::monitoring : MonitoringState::unavailable;
    // Done before the early return, because the interval can change while the state stays the
    // same.
    configureProcesses();
    if (state == m_monitoringState)
        return;
    m_monitoringState = state;
    Q_EMIT monitoringStateChanged(state);
    if (onMonitoringStateChanged)
        onMonitoringStateChanged(state);
}

void StatisticsController::configureProcesses() {
    if (m_dependencies.processes)
        m_dependencies.processes->configure(m_enabled, m_sleeping, effectiveIntervalSeconds());
}

// Makes whatever was read so far unusable for what follows: the running read is cancelled and
// outdated by its generation, and the reducer and alert engine start over. The running read keeps
// its slot until it ends, so a refresh after this call waits for it.
void StatisticsController::resetReadings() {
    ++m_generation;
    m_timer.reset();
    if (m_read)
        m_read->store(true);
    m_pendingStorageRefresh = false;
    m_reducer.reset();
    m_dependencies.alerts.engine().reset();
    if (m_dependencies.archive)
        m_dependencies.archive->flush();
}

void StatisticsController::configureDependents() {
    m_dependencies.alerts.configure(m_enabled && !m_sleeping, m_preferences.effectiveOptions().alerts);
    if (m_dependencies.archive)
        m_dependencies.archive->configure(m_enabled && !m_sleeping, m_preferences.effectiveOptions());
}

// The flags change before the dependents are configured and the first read is requested, because
// refresh refuses to run while off or asleep. A call with the same value just brings the state up
// to date.
void StatisticsController::setEnabled(bool enabled) {
    if (enabled != m_enabled) {
        m_enabled = enabled;
        resetReadings();
        clearSnapshot();
        m_history.clear();
        Q_EMIT historyChanged();
        m_lastSampleDate.reset();
        m_selectedGPU.reset();
        if (m_diskSelection) {
            m_diskSelection.reset();
            Q_EMIT diskSelectionChanged();
        }
        // Events are ignored while off, so a wake could pass unseen and leave the flag set.
        m_sleeping = false;
        configureDependents();
        if (enabled) {
            m_dependencies.monitor.start();
            refresh(true);
        } else {
            m_dependencies.monitor.stop();
        }
        // With the first read already under way, this only records the demand, which finishRead
        // then uses to schedule the next one.
        updateDemand();
    }
    updateMonitoringState();
}

// Ignored while off. Sleep drops the readings without asking for new ones; the other events end in
// a full read.
void StatisticsController::handleLifecycleEvent(StatisticsLifecycleMonitoring::Event event) {
    using Event = StatisticsLifecycleMonitoring::Event;
    if (m_enabled) {
        switch (event) {
        case Event::sleep:
            m_sleeping = true;
            resetReadings();
            clearSnapshot();
            break;
        case Event::wake:
            // Must come before the refresh below, which does nothing while this is set.
            m_sleeping = false;
            resetReadings();
            clearSnapshot();
            refresh(true);
            break;
        case Event::volumesChanged:
            resetReadings();
            clearSnapshot();
            refresh(true);
            break;
        case Event::clockChanged:
            // The points carry times from the old clock setting and cannot share an axis with new
            // ones. The snapshot stays visible until the fresh read replaces it.
            m_history.clear();
            Q_EMIT historyChanged();
            resetReadings();
            refresh(true);
            break;
        }
        configureDependents();
    }
    updateMonitoringState();
}

std::optional<CPULoad> StatisticsController::processorLoad() const {
    return m_snapshot ? m_snapshot->cpu : std::nullopt;
}

std::optional<platform::MemoryMetrics> StatisticsController::memory() const {
    return m_snapshot ? m_snapshot->memory : std::nullopt;
}

std::optional<platform::ThermalLevel> StatisticsController::thermalLevel() const {
    return m_snapshot && m_snapshot->system ? m_snapshot->system->thermal : std::nullopt;
}

std::optional<platform::HardwareSnapshot> StatisticsController::hardware() const {
    return m_snapshot ? m_snapshot->hardware : std::nullopt;
}

// Viewers are a set of tokens: registering one twice counts once, and a single removal ends it.
void StatisticsController::addLiveViewer(const QUuid& token) {
    m_liveViewers.insert(token);
    updateDemand();
}

void StatisticsController::removeLiveViewer(const QUuid& token) {
    if (m_liveViewers.remove(token))
        updateDemand();
}

// Works out the pace from viewers, menu-bar values, rules, recording and the background hook, then
// reads at once if the present timer would be too slow or the last read too narrow.
void StatisticsController::updateDemand() {
    const bool live = !m_liveViewers.isEmpty() || showsMenuBarValues();
    const StatisticsOptions options = m_preferences.effectiveOptions();
    Demand next = Demand::background;
    if (live)
        next = Demand::live;
    else if (!options.alerts.anyRuleEnabled() && !options.recordsHistory &&
             !(needsBackgroundReadings && needsBackgroundReadings()))
        next = Demand::idle;
    // Demand alone can miss a need. With just a processor value in the menu bar it is already
    // live, yet reads skip hardware and storage; when a viewer opens, demand stays live but both
    // are now needed, so a read starts right away.
    bool widened = false;
    if (m_lastScope) {
        const StatisticsScope needed = requiredScope(m_liveViewers.size(), m_preferences);
        widened = (needed.hardware && !m_lastScope->hardware) || (needed.storage && !m_lastScope->storage);
    }
    if (next == m_demand && !widened)
        return;
    const Demand old = m_demand;
    if (next != m_demand) {
        m_demand = next;
        Q_EMIT demandChanged(next);
    }
    // A running read needs no help here: when it ends, the next one is scheduled with the demand
    // just stored.
    if (!m_enabled || m_sleeping || m_read)
        return;
    if (next == Demand::idle) {
        m_timer.reset();
        return;
    }
    // Going from live to background keeps the timer already set; the slower interval begins with
    // the read after it.
    if (old == Demand::idle || (old == Demand::background && live) || widened)
        refresh(false);
}

// Works on the normalized values, so a change that normalizing undoes counts as none. What follows
// depends on the difference: a new sensor or interval refreshes and keeps the readings, while a
// change in what is read discards them.
void StatisticsController::setPreferences(const StatisticsPreferences& preferences) {
    const StatisticsPreferences next = preferences.normalized();
    if (next == m_preferences) {
        updateMonitoringState();
        return;
    }
    const StatisticsPreferences old = m_preferences;
    m_preferences = next;
    Q_EMIT preferencesChanged();
    const StatisticsOptions options = next.effectiveOptions();
    // Compares with an explicit false, so an unset option keeps the history, as in applySample.
    if (options.recentHistoryEnabled == false) {
        m_history.clear();
        Q_EMIT historyChanged();
    }
    // Saving is fire-and-forget: a failure keeps the settings in force for this session.
    [[maybe_unused]] const auto saved = m_dependencies.settings.save(next);
    updateDemand();
    configureDependents();
    // Applies a shortened window at once instead of at the next sample.
    trimHistory();
    const auto oldHardware = old.effectiveOptions().effectiveHardware();
    const auto newHardware = options.effectiveHardware();
    const bool sameReads = old.networkInterface == next.networkInterface && oldHardware.sensors == newHardware.sensors &&
                           oldHardware.smart == newHardware.smart;
    if (sameReads && oldHardware.sensorID != newHardware.sensorID) {
        // The archive's temperature comes from the chosen sensor: the open point ends with the old one.
        if (m_dependencies.archive)
            m_dependencies.archive->flush();
        if (m_snapshot && m_snapshot->hardware) {
            m_snapshot->hardware->selectedSensor = newHardware.sensorID;
            Q_EMIT snapshotChanged();
        }
        refresh(false);
    } else if (sameReads) {
        // The refresh cancels the wait set with the old interval: going from 5 seconds to 1 takes
        // effect immediately.
        if (old.intervalSeconds != next.intervalSeconds || old.slowOnBattery != next.slowOnBattery)
            refresh(false);
    } else {
        resetReadings();
        clearSnapshot();
        refresh(true);
    }
    updateMonitoringState();
}

// An identifier the snapshot does not list leaves the selection as it is. The shown name is stored
// too, so the same disk under a new name counts as a change.
void StatisticsController::selectDisk(const QString& id) {
    if (!m_snapshot || !m_snapshot->diskActivity)
        return;
    for (const DiskActivityMetric& device : m_snapshot->diskActivity->devices) {
        if (device.counter.id != id)
            continue;
        DiskActivitySelection next{id, device.counter.shownName()};
        if (m_diskSelection == next)
            return;
        m_diskSelection = std::move(next);
        Q_EMIT diskSelectionChanged();
        return;
    }
}

void StatisticsController::selectGPU(quint64 id) {
    if (!m_snapshot || !m_snapshot->hardware)
        return;
    const auto& devices = m_snapshot->hardware->gpu.devices;
    if (std::none_of(devices.begin(), devices.end(), [id](const platform::GPUReading& gpu) { return gpu.id == id; }))
        return;
    // Ends the archive's open point before the switch, so it does not mix two devices.
    if (m_selectedGPU != id && m_dependencies.archive)
        m_dependencies.archive->flush();
    m_selectedGPU = id;
    // Patches the current snapshot so that views follow without a new read; applySample carries
    // the choice into later ones.
    m_snapshot->hardware->selectedGPU = id;
    Q_EMIT snapshotChanged();
}

} // namespace talvorn

namespace talvorn {

// The generation stays the same, so a read already running is still applied and can supply the
// first new point.
void StatisticsController::clearRecentHistory() {
    m_history.clear();
    // The next reading starts new lines instead of joining the points from before.
    m_reducer.reset();
    Q_EMIT historyChanged();
}

} // namespace talvorn
