#pragma once

#include "platform/power/ContinuousClock.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

namespace talvorn {

namespace platform {
class Defaults;
class Notifications;
} // namespace platform

enum class TimerMode { countdown, stopwatch, focus };
enum class FocusPhase { focus, shortBreak, longBreak };

QString timerModeRawValue(TimerMode mode);
std::optional<TimerMode> timerModeFromRawValue(const QString& raw);
QString focusPhaseRawValue(FocusPhase phase);
std::optional<FocusPhase> focusPhaseFromRawValue(const QString& raw);

struct TimerPreferences {
    int version = 1;
    int countdownSeconds = 600;
    int focusMinutes = 25;
    int shortBreakMinutes = 5;
    int longBreakMinutes = 15;
    int focusesBeforeLongBreak = 4;
    bool startsNextPartAutomatically = false;
    bool playsSound = true;

    // Every length clamped into its bounds.
    TimerPreferences normalized() const;
    QByteArray encoded() const;
    // None unless every key is there with its kind; the version is the caller's to check.
    static std::optional<TimerPreferences> decoded(const QByteArray& json);
    bool operator==(const TimerPreferences&) const = default;
};

// The timer that exists now. A countdown or focus part is anchored at its end, a stopwatch at its
// start, so the clock follows from the date alone.
struct TimerRun {
    TimerMode mode = TimerMode::countdown;
    std::optional<FocusPhase> phase;
    std::optional<double> length;
    QDateTime anchor;
    std::optional<double> pausedValue;
    int focusesDone = 0;

    bool isPaused() const { return pausedValue.has_value(); }
    double shownSeconds(const QDateTime& at) const;
    // None for a stopwatch; negative once the part is over.
    std::optional<double> remaining(const QDateTime& at) const;
    double progress(const QDateTime& at) const;
    TimerRun resumed(const QDateTime& at) const;
    // The focus cycle's next part, running from `at`; none for anything but a focus run with a phase.
    std::optional<TimerRun> nextPart(const TimerPreferences& preferences, const QDateTime& at) const;

    QByteArray encoded() const;
    static std::optional<TimerRun> decoded(const QByteArray& json);
    bool operator==(const TimerRun&) const = default;
};

// "4:05", "1:00:00": whole seconds, negatives as 0.
QString formatMinutesSeconds(double seconds);
// Remaining time rounded up; past the end "+" and the time since the end.
QString formatRoundedClock(double seconds);
// "10" (minutes), "25:00", "1h 30m", "90s" → seconds; none for anything else or out of range.
std::optional<double> parseTimerDuration(const QString& text);

// The one timer: countdowns, stopwatches and focus cycles, kept in the defaults so a running timer
// survives a relaunch, waking once when a part is due on the clock that counts sleep, announcing the
// end with a notification. Main thread.
class TimerController final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* preferencesKey = "talvorn.timer.v1";
    static constexpr const char* runKey = "talvorn.timer.run.v1";
    static constexpr const char* todayKey = "talvorn.timer.today.v1";
    static constexpr const char* notificationIdentifier = "app.talvorn.timer.done";
    static constexpr qsizetype maximumRecordBytes = 4096;

    struct Dependencies {
        platform::Defaults& defaults;
        // Its wall clock is the controller's now; its continuous clock times the alarm.
        platform::ContinuousClock& clock;
        // None: no end notifications.
        platform::Notifications* notifications = nullptr;
    };

    explicit TimerController(Dependencies dependencies, QObject* parent = nullptr);
    ~TimerController() override;

    const TimerPreferences& preferences() const { return m_preferences; }
    const std::optional<TimerRun>& run() const { return m_run; }
    int focusesToday() const { return m_focusesToday; }
    bool isRunning() const { return m_run && !m_run->isPaused(); }
    QDateTime now() const { return m_dependencies.clock.wallNow(); }
    // Whether an alarm waits for the current part's end.
    bool hasAlarm() const { return m_alarm != nullptr; }

    void startCountdown(std::optional<double> seconds = std::nullopt);
    void start();
    void startStopwatch();
    void stop();
    void pause();
    void resume();
    void toggle();
    void advance();
    void saveRun(std::optional<TimerRun> run);
    void updatePreferences(const TimerPreferences& changed);

Q_SIGNALS:
    void runChanged();
    void preferencesChanged();
    void focusesTodayChanged();

private:
    void scheduleAlarm();
    void alarmFired();
    void countFocusToday();
    int storedCountForToday() const;
    // The unreadable value of `key`, kept beside it before the key is first written over.
    void keepUnreadable(const char* key);

    Dependencies m_dependencies;
    TimerPreferences m_preferences;
    std::optional<TimerRun> m_run;
    int m_focusesToday = 0;
    std::unique_ptr<platform::ContinuousClock::Wakeup> m_alarm;
    std::optional<QByteArray> m_unreadablePreferences;
    std::optional<QByteArray> m_unreadableRun;
};

} // namespace talvorn
