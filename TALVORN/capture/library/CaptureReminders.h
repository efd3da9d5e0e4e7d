#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QTimer;

namespace talvorn {

class CaptureLibrary;
namespace platform {
class Notifications;
}

// The capture reminders. Desktop notifications keep no schedule, so one timer is armed for the earliest
// reminder date in the library's index, and armed again when the index changes, after a resume and
// when the clock jumps. Every reminder whose date passed since the last check is shown once, including
// those that came due while TALVORN was not running (shown at the next start). Main thread.
class CaptureReminders final : public QObject {
    Q_OBJECT

public:
    static constexpr const char* category = "talvorn.capture.reminder";
    // When reminders were last looked at, as ISO 8601 text in UTC; none before the first check.
    static inline const QString lastCheckedKey = QStringLiteral("talvorn.capture.reminders.lastChecked");
    static constexpr int heartbeatMilliseconds = 30000;
    // Longer waits are cut into steps, so a clock change never leaves the timer far off.
    static constexpr qint64 longestWaitMilliseconds = 3600000;
    static constexpr qint64 clockJumpMilliseconds = 2000;

    // The wall clock; none: the system's.
    using Clock = std::function<QDateTime()>;
    // `lastChecked` and `saveLastChecked` keep the time of the last check across runs; no time yet
    // means no reminder was ever shown, so every due one is.
    CaptureReminders(CaptureLibrary& library, platform::Notifications& notifications,
                     std::optional<QDateTime> lastChecked, std::function<void(const QDateTime&)> saveLastChecked,
                     Clock clock = nullptr, QObject* parent = nullptr);
    ~CaptureReminders() override;

    // "capture." and the SHA-256 of the file path.
    static QString identifier(const QString& capturePath);

    // Shows what came due since the last check, then arms the timer.
    void start();
    // Shows what is due now and arms the timer for the next date.
    void check();
    // The date the timer waits for; none when no reminder lies ahead.
    std::optional<QDateTime> nextDue() const { return m_nextDue; }
    qint64 armedMilliseconds() const;

signals:
    void reminded(const QString& capturePath);

private:
    void arm();
    void heartbeat();

    CaptureLibrary& m_library;
    platform::Notifications& m_notifications;
    std::optional<QDateTime> m_lastChecked;
    std::function<void(const QDateTime&)> m_saveLastChecked;
    Clock m_clock;
    QTimer* m_timer;
    QTimer* m_heartbeat;
    std::optional<QDateTime> m_nextDue;
    QElapsedTimer m_monotonic;
    QDateTime m_wallAtBeat;
};

} // namespace talvorn
