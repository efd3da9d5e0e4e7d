#pragma once

#include "TALVORN/statistics/core/DiskActivitySelection.h"
#include "TALVORN/statistics/core/StatisticsPreferences.h"
#include "TALVORN/statistics/core/StatisticsReducer.h"
#include "TALVORN/statistics/core/StatisticsSampling.h"
#include "TALVORN/vocabulary/MonitoringState.h"
#include "TALVORN/vocabulary/StatisticsFollowing.h"
#include "platform/power/ContinuousClock.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QUuid>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

template <typename T>
class QFutureWatcher;

namespace talvorn {

class ProcessListing;
class StatisticsAlertsController;
class StatisticsArchiveController;
class StatisticsPreferencesStore;

// The one model of the system statistics. It reads as often as someone looks: live viewers and
// menu-bar values at the configured interval (1, 2 or 5 seconds; at least 5 on battery when slowing on
// battery is set), alert rules, archive recording and the battery module alone at least every 10
// seconds, and with none of them nothing is scheduled. At most one read is in flight; a read started
// before a reset (sleep, wake, a volume or clock change, new preferences that change what is read) is
// recognised by its generation and dropped, and a fresh read follows. Waits run on the continuous clock,
// which keeps counting while the machine sleeps. Main thread only.
class StatisticsController final : public StatisticsFollowing {
    Q_OBJECT

public:
    enum class Demand { live, background, idle };
    static constexpr qsizetype maximumHistoryPoints = 901;

    struct Dependencies {
        StatisticsPreferencesStore& settings;
        StatisticsSampling& sampler;
        StatisticsLifecycleMonitoring& monitor;
        platform::ContinuousClock& clock;
        StatisticsAlertsController& alerts;
        // The long-term archive, handed each sample while it records; null keeps no archive.
        StatisticsArchiveController* archive = nullptr;
        // False: no read is ever scheduled, reads happen only on request.
        bool schedulesAutomatically = true;
        // The process list the controller tells whether statistics are on, asleep and how fast they
        // read; null keeps no process list.
        ProcessListing* processes = nullptr;
    };

    explicit StatisticsController(Dependencies dependencies, QObject* parent = nullptr);
    ~StatisticsController() override;

    MonitoringState monitoringState() const { return m_monitoringState; }
    bool isEnabled() const { return m_enabled; }
    bool isSleeping() const { return m_sleeping; }
    bool isRefreshing() const { return m_refreshing; }
    const std::optional<StatisticsSnapshot>& snapshot() const { return m_snapshot; }
    std::optional<CPULoad> processorLoad() const override;
    std::optional<platform::MemoryMetrics> memory() const override;
    std::optional<platform::ThermalLevel> thermalLevel() const override;
    std::optional<platform::HardwareSnapshot> hardware() const override;
    const QList<StatisticsHistoryPoint>& history() const { return m_history; }
    const StatisticsPreferences& preferences() const { return m_preferences; }
    // Why the stored statistics settings could not be used at start (their bytes are kept aside before
    // the first save); none when they could.
    const std::optional<QString>& settingsProblem() const;
    std::optional<quint64> selectedGPU() const { return m_selectedGPU; }
    // The disk whose activity the value item shows and the archive keeps; the first listed disk until
    // the user picks another.
    const std::optional<DiskActivitySelection>& diskSelection() const { return m_diskSelection; }
    Demand demand() const { return m_demand; }
    // How many views are registered as live viewers now.
    qsizetype liveViewerCount() const { return m_liveViewers.size(); }
    StatisticsAlertsController& alerts() const { return m_dependencies.alerts; }
    StatisticsArchiveController* archive() const { return m_dependencies.archive; }
    // The process list handed in; null when none was.
    ProcessListing* processes() const { return m_dependencies.processes; }

    qint64 effectiveIntervalSeconds() const;
    qint64 samplingInterval() const;
    double maximumGap() const;
    bool showsMenuBarValues() const;
    static StatisticsScope requiredScope(qsizetype liveViewers, const StatisticsPreferences& preferences);

    void setEnabled(bool enabled);
    // Starts a read now unless one runs (then a storage request makes a full read follow it); does
    // nothing while off or asleep. Answers whether a read is under way afterwards.
    bool refresh(bool storage = false);
    void setPreferences(const StatisticsPreferences& preferences);
    void addLiveViewer(const QUuid& token) override;
    void removeLiveViewer(const QUuid& token) override;
    void updateDemand();
    void selectGPU(quint64 id);
    // Picks the disk with that counter identifier when the snapshot lists it; otherwise nothing changes.
    void selectDisk(const QString& id);
    // Empties the recent history and forgets the previous sample; the snapshot, the archive and the
    // alerts keep what they hold.
    void clearRecentHistory();

    // Hooks the application model sets.
    std::function<void(MonitoringState)> onMonitoringStateChanged;
    std::function<void(bool)> onRefreshStateChanged;
    std::function<void(bool)> onAvailabilityChanged;
    std::function<void(const BatterySnapshot&)> onBatterySample;
    std::function<bool()> needsBackgroundReadings;

Q_SIGNALS:
    void historyChanged();
    void preferencesChanged();
    void monitoringStateChanged(MonitoringState state);
    void demandChanged(Demand demand);
    void refreshingChanged(bool refreshing);
    void diskSelectionChanged();

private:
    void handleLifecycleEvent(StatisticsLifecycleMonitoring::Event event);
    void applySample(const RawStatisticsSample& sample);
    void finishRead();
    void scheduleNextRead();
    void trimHistory();
    void updateMonitoringState();
    // Tells the process list whether statistics are on, asleep and how fast they read.
    void configureProcesses();
    void resetReadings();
    void configureDependents();
    void setRefreshing(bool refreshing);
    void clearSnapshot();

    Dependencies m_dependencies;
    MonitoringState m_monitoringState = MonitoringState::off;
    bool m_enabled = false;
    bool m_sleeping = false;
    bool m_refreshing = false;
    std::optional<StatisticsSnapshot> m_snapshot;
    QList<StatisticsHistoryPoint> m_history;
    StatisticsPreferences m_preferences;
    std::optional<quint64> m_selectedGPU;
    std::optional<DiskActivitySelection> m_diskSelection;
    StatisticsReducer m_reducer;
    // The read in flight: its cancellation flag (a cancelled read keeps the slot until it ends).
    std::shared_ptr<std::atomic_bool> m_read;
    quint64 m_readGeneration = 0;
    // Watches the read in flight. One serves every read: a new one each second cost an object, its
    // connection and a deferred deletion on the main thread. Made at the first read.
    QFutureWatcher<std::optional<RawStatisticsSample>>* m_readWatcher = nullptr;
    std::unique_ptr<platform::ContinuousClock::Wakeup> m_timer;
    quint64 m_generation = 0;
    bool m_pendingStorageRefresh = false;
    bool m_onExternalPower = false;
    std::optional<QDateTime> m_lastSampleDate;
    QSet<QUuid> m_liveViewers;
    Demand m_demand = Demand::idle;
    std::optional<StatisticsScope> m_lastScope;
};

} // namespace talvorn
