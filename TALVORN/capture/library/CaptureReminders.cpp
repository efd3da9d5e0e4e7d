/*
 * Posts a notification for each capture whose reminder date has passed since the last check, and
 * keeps one timer set for the next date. Each check posts, moves the last-checked time forward and
 * then arms the timer, whose timeout leads to the next check. Library changes only re-arm the
 * timer, while a slower heartbeat compares wall time with monotonic time and forces a check when
 * they drift apart. The last-checked time is the shared state that separates reminders already
 * handled from those still owed.
 */
#include "TALVORN/capture/library/CaptureReminders.h"

#include "TALVORN/capture/library/CaptureLibrary.h"
#include "platform/notifications/Notifications.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

namespace talvorn {

CaptureReminders::CaptureReminders(CaptureLibrary& library, platform::Notifications& notifications,
                                   std::optional<QDateTime> lastChecked,
                                   std::function<void(const QDateTime&)> saveLastChecked, Clock clock, QObject* parent)
    : QObject(parent)
    , m_library(library)
    , m_notifications(notifications)
    , m_lastChecked(std::move(lastChecked))
    , m_saveLastChecked(std::move(saveLastChecked))
    , m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); }))
    , m_timer(new QTimer(this))
    , m_heartbeat(new QTimer(this)) {
    // Single shot, because arm() works out a new wait after every check.
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &CaptureReminders::check);
    m_heartbeat->setInterval(heartbeatMilliseconds);
    connect(m_heartbeat, &QTimer::timeout, this, &CaptureReminders::heartbeat);
    // Changes lead to arm(), not check(), so no notification is posted from inside the library's
    // signal.
    connect(&m_library, &CaptureLibrary::metadataChanged, this, &CaptureReminders::arm);
    connect(&m_library, &CaptureLibrary::folderChanged, this, &CaptureReminders::arm);
}

CaptureReminders::~CaptureReminders() = default;

// The path is made absolute and cleaned before hashing, so "x/../a.png" and "a.png" name the same
// capture.
QString CaptureReminders::identifier(const QString& capturePath) {
    const QString path = QDir::cleanPath(QFileInfo(capturePath).absoluteFilePath());
    return QStringLiteral("capture.") +
           QString::fromLatin1(QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex());
}

void CaptureReminders::start() {
    check();
    // Both clocks are read together, so the first heartbeat measures the same span on each. The
    // heartbeat starts last because it relies on both readings.
    m_monotonic.start();
    m_wallAtBeat = m_clock();
    m_heartbeat->start();
}

void CaptureReminders::check() {
    const QDateTime now = m_clock();
    const auto& records = m_library.metadata();
    for (auto it = records.cbegin(); it != records.cend(); ++it) {
        const auto& due = it.value().reminder;
        // Due means later than the last check and not later than now. With checks at 10:00 and
        // 10:05, a reminder for 10:00 is skipped, 10:05 is shown and 10:06 waits.
        if (!due || *due > now || (m_lastChecked && *due <= *m_lastChecked))
            continue;
        const QString path = QDir(m_library.folder()).filePath(it.key());
        platform::NotificationRequest request;
        request.title = QStringLiteral("Revisit your capture");
        request.body = QFileInfo(it.key()).completeBaseName();
        request.identifier = identifier(path);
        // What the click's receiver checks the identifier against before it opens the capture.
        request.category = QStringLiteral("talvorn.capture.reminder");
        request.userInfo = {{QStringLiteral("captureURL"), QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)}};
        m_notifications.post(request);
        emit reminded(path);
    }
    // Uses the time read at the top, so a date reached during the loop is left for the next check.
    // It must be set before arm(), which would otherwise see the reminders just shown as overdue
    // and start the timer at once, again and again.
    m_lastChecked = now;
    if (m_saveLastChecked)
        m_saveLastChecked(now);
    arm();
}

// Finds the earliest date ahead and notes whether one has passed unshown; an overdue reminder
// takes precedence over the wait.
void CaptureReminders::arm() {
    const QDateTime now = m_clock();
    std::optional<QDateTime> next;
    bool overdue = false;
    for (const auto& record : m_library.metadata()) {
        if (!record.reminder)
            continue;
        if (*record.reminder > now) {
            if (!next || *record.reminder < *next)
                next = record.reminder;
        } else if (!m_lastChecked || *record.reminder > *m_lastChecked) {
            // Set to a time already past (or reached while asleep): shown on the next turn.
            overdue = true;
        }
    }
    m_nextDue = next;
    if (overdue) {
        m_timer->start(0);
        return;
    }
    if (!next) {
        m_timer->stop();
        return;
    }
    // A reminder 2.5 hours away is reached in waits of 60, 60 and 30 minutes; the early checks
    // find nothing due and arm again. The cap also keeps the value within int.
    m_timer->start(static_cast<int>(std::clamp<qint64>(now.msecsTo(*next), 0, longestWaitMilliseconds)));
}

// The wait the timer was set to, not the time left; -1 when it is stopped.
qint64 CaptureReminders::armedMilliseconds() const { return m_timer->isActive() ? m_timer->interval() : -1; }

void CaptureReminders::heartbeat() {
    // Wall time that ran apart from the monotonic clock: a resume from sleep or a clock change.
    const QDateTime wall = m_clock();
    // A late heartbeat does no harm, since both clocks cover the same span. If 30,000 ms ran but
    // the wall clock moved 3,630,000 ms, the difference of 3,600,000 exceeds the tolerance and
    // triggers a check. The absolute value catches a clock set back as well.
    const qint64 expected = m_monotonic.restart();
    const qint64 passed = m_wallAtBeat.msecsTo(wall);
    m_wallAtBeat = wall;
    if (std::abs(passed - expected) > clockJumpMilliseconds)
        check();
}

} // namespace talvorn
