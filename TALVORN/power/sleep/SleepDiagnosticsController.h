#pragma once

#include "TALVORN/power/keepawake/KeepAwakeSession.h"
#include "TALVORN/power/sleep/SleepBlocker.h"
#include "TALVORN/power/sleep/SleepBlockerReader.h"
#include "TALVORN/power/sleep/SleepDiagnosticJournal.h"
#include "platform/power/PowerEvent.h"
#include "shared/BatterySnapshot.h"

#include <QDateTime>
#include <QLatin1StringView>
#include <QObject>
#include <QTimeZone>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn {

class KeepAwakeController;

namespace platform {
class Defaults;
class PowerEvents;
class PowerAssertions;
} // namespace platform

// The recorder of the sleep diary and the owner of the current blocker snapshot. It records while
// Keep Awake is on, the user's diary switch is on and the stored diary could be read: sleep, wake,
// clock changes and quitting (from its own system watch), keep-awake sessions appearing, changing and
// ending, and battery values at most every five minutes. Every event is stored at once; a sleep is
// stored while the system waits for it. It never infers a cause.
//
// Main thread only. The blocker read runs on the thread pool; its result is taken only while it is
// still the latest read and Keep Awake is still on.
class SleepDiagnosticsController final : public QObject {
    Q_OBJECT

public:
    static constexpr QLatin1StringView storageKey{"talvorn.sleepDiagnostics.v1"};
    static constexpr QLatin1StringView recoveryKeyPrefix{"talvorn.sleepDiagnostics.v1.recovery."};
    static constexpr qsizetype byteLimit = 1'048'576;
    static constexpr double batteryFreshSeconds = 120;
    static constexpr double batterySpacingSeconds = 300;

    struct Dependencies {
        std::shared_ptr<platform::Defaults> defaults;
        // Must outlive the controller.
        KeepAwakeController& awake;
        // The battery controller's latest shared reading; none while there is none.
        std::function<std::optional<BatterySnapshot>()> battery;
        // Sleep, wake, clock changes and quitting; watched only while recording. May be null; must
        // outlive the controller.
        platform::PowerEvents* systemEvents = nullptr;
        // Where blockers are read; none answers every refresh as unavailable.
        std::shared_ptr<const platform::PowerAssertions> assertions;
        bool observesSystem = true;
        // The system clock when empty.
        std::function<QDateTime()> now;
        // The system's time zone when invalid; the pages compute their periods in it.
        QTimeZone timeZone;
    };

    explicit SleepDiagnosticsController(Dependencies dependencies, QObject* parent = nullptr);
    ~SleepDiagnosticsController() override;

    SleepDiagnosticsController(const SleepDiagnosticsController&) = delete;
    SleepDiagnosticsController& operator=(const SleepDiagnosticsController&) = delete;

    // Published state.
    const SleepDiagnosticJournal& journal() const { return m_journal; }
    bool needsRecovery() const { return m_needsRecovery; }
    bool isRecording() const { return m_isRecording; }
    const QList<SleepBlocker>& blockers() const { return m_blockers; }
    const std::optional<QDateTime>& blockersMeasuredAt() const { return m_blockersMeasuredAt; }
    bool isRefreshing() const { return m_isRefreshing; }
    const std::optional<QString>& error() const { return m_error; }
    bool canRefreshBlockers() const { return m_canRefreshBlockers; }

    QDateTime now() const;
    const QTimeZone& timeZone() const { return m_timeZone; }

    // What the pages ask for.
    void setRecording(bool enabled);
    // Only 1, 7 and 30.
    void setRetentionDays(qint64 days);
    void pruneExpired();
    void clearHistory();
    void recoverHistory();
    void refreshBlockers();

    // A new value of the battery controller's shared reading.
    void recordBattery(const std::optional<BatterySnapshot>& snapshot);

    // The history grew past what can be stored even after dropping its oldest events.
    static QString saveFailureMessage();
    // The settings store refused the write; `reason` is its sentence.
    static QString storeFailureMessage(const QString& reason);
    // The end of each session of `events` (the stored diary, in journal order) that started in the last
    // recording and never ended, with no stop of the recording after it: TALVORN was killed or crashed
    // while it ran. Dated at the last event, with the reason unexpectedEndText().
    static QList<SleepDiagnosticEvent> unexpectedEnds(const QList<SleepDiagnosticEvent>& events);
    static QString unexpectedEndText();

signals:
    void journalChanged();
    void needsRecoveryChanged();
    void isRecordingChanged();
    // The blockers or the time they were measured.
    void blockersChanged();
    void isRefreshingChanged();
    void errorChanged();
    void canRefreshBlockersChanged();

private:
    struct RefreshTask;

    void load();
    void updateRecording();
    void record(SleepDiagnosticEvent::Kind kind, const QString& detail,
                const std::optional<QUuid>& sessionID = {},
                const std::optional<BatterySnapshot>& snapshot = {});
    void recordSessionChanges();
    void observeSystem();
    void dropSystemObservation();
    void handleSystemEvent(platform::PowerEvent event);
    void save();
    void setJournal(SleepDiagnosticJournal journal);
    void setError(const std::optional<QString>& error);
    void setRefreshing(bool refreshing);
    void cancelRefresh();
    double nowDate() const;
    static QString displayText(const KeepAwakeSession& session);

    std::shared_ptr<platform::Defaults> m_defaults;
    KeepAwakeController& m_awake;
    std::function<std::optional<BatterySnapshot>()> m_battery;
    platform::PowerEvents* m_systemEvents = nullptr;
    SleepBlockerReader m_reader;
    bool m_observesSystem = true;
    std::function<QDateTime()> m_now;
    QTimeZone m_timeZone;

    SleepDiagnosticJournal m_journal;
    bool m_needsRecovery = false;
    bool m_isRecording = false;
    QList<SleepBlocker> m_blockers;
    std::optional<QDateTime> m_blockersMeasuredAt;
    bool m_isRefreshing = false;
    std::optional<QString> m_error;
    // The error shown is a save's, which the next save that works clears.
    bool m_saveFailed = false;
    bool m_canRefreshBlockers = false;

    QUuid m_refreshGeneration;
    QList<KeepAwakeSession> m_previousSessions;
    bool m_observingSystem = false;
    bool m_quitting = false;
    std::unique_ptr<RefreshTask> m_refreshTask;
    std::optional<double> m_lastBatteryRecord;
};

} // namespace talvorn
