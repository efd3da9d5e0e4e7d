// The island's notices of what happens elsewhere: the power source, saved captures, text recognition
// and the task monitor's results.
#include "TALVORN/island/controller/IslandController.h"
#include "platform/power/ContinuousClock.h"
#include "shared/BatterySnapshot.h"

#include <QFileInfo>
#include <algorithm>

namespace talvorn {

// Whole hours and the remainder come from integer division: 135 gives "2 h 15 min left", 45 gives
// "0 h 45 min left". Zero or a negative count gives no text, which lets powerChanged fall back to
// the percentage.
std::optional<QString> timeLeftText(int minutes) {
    if (minutes < 1)
        return std::nullopt;
    return QStringLiteral("%1 h %2 min left").arg(minutes / 60).arg(minutes % 60);
}

// Announces only a change of source: the first usable snapshot just fills m_lastPower. A snapshot
// with no battery, or with an unknown source, returns before m_lastPower is touched, so the last
// known source outlives the gap and the next usable snapshot is compared with it.
void IslandController::powerChanged(const std::optional<BatterySnapshot>& snapshot) {
    if (!snapshot || !snapshot->isPresent.value_or(false) || !snapshot->isExternalPower)
        return;
    const bool external = *snapshot->isExternalPower;
    const std::optional<QString> percent =
        snapshot->percentage ? std::optional(QString::number(*snapshot->percentage) + QLatin1Char('%')) : std::nullopt;
    if (m_lastPower && *m_lastPower != external) {
        IslandNotice notice;
        if (external) {
            notice.kind = IslandNoticeKind::charging;
            notice.symbol = QStringLiteral("bolt.fill");
            // An unknown charging state counts as charging; only an explicit false reads "Plugged
            // in".
            notice.title = snapshot->isCharging.value_or(true) ? QStringLiteral("Charging") : QStringLiteral("Plugged in");
            notice.detail = percent;
            notice.seconds = 3;
        } else {
            notice.kind = IslandNoticeKind::battery;
            notice.symbol = QStringLiteral("battery.75percent");
            notice.title = QStringLiteral("On battery");
            const std::optional<QString> left =
                snapshot->minutesRemaining ? timeLeftText(*snapshot->minutesRemaining) : std::nullopt;
            // The time left wins over the percentage; with neither known the notice has no detail.
            notice.detail = left ? left : percent;
            notice.seconds = 2.4;
        }
        notice.shortText = percent;
        showNotice(notice);
    }
    m_lastPower = external;
}

// Sets the baseline for capturesChanged without a notice. With no valid date in the list the
// present time stands in, so only captures dated after this moment count as new.
void IslandController::knowCaptures(const QList<IslandCapture>& items) {
    QDateTime newest;
    for (const IslandCapture& item : items) {
        if (!newest.isValid() || item.date > newest)
            newest = item.date;
    }
    m_newestCapture = newest.isValid() ? newest : m_deps.clock.wallNow();
}

void IslandController::capturesChanged(const QList<IslandCapture>& items) {
    if (items.isEmpty())
        return;
    // The latest; the first of equal dates.
    const IslandCapture* newest = &items.first();
    for (const IslandCapture& item : items) {
        if (item.date > newest->date)
            newest = &item;
    }
    const QDateTime now = m_deps.clock.wallNow();
    // Needs a baseline, a date strictly later than it, and an age under 20 seconds: a capture 19
    // seconds old is announced, one exactly 20 seconds old is not. One that fails this test still
    // moves the baseline below, so it is not announced later.
    if (m_newestCapture && newest->date > *m_newestCapture && newest->date.msecsTo(now) < 20000) {
        IslandNotice notice;
        notice.kind = IslandNoticeKind::capture;
        notice.symbol = newest->video ? QStringLiteral("video.fill") : QStringLiteral("camera.fill");
        notice.title = newest->video ? QStringLiteral("Recording saved") : QStringLiteral("Screenshot saved");
        notice.detail = QFileInfo(newest->path).completeBaseName();
        if (!newest->video)
            notice.imageURL = QUrl::fromLocalFile(newest->path);
        notice.shortText = QStringLiteral("✓");
        notice.seconds = 3;
        std::function<void()> action;
        // The action holds its own copies of the callback and the capture, because newest points
        // into the caller's list, which may be gone when the action runs.
        if (m_deps.openCapture)
            action = [open = m_deps.openCapture, item = *newest] { open(item); };
        showNotice(notice, std::move(action));
    }
    // Only grows, so a capture deleted from the library never makes an older one look new.
    m_newestCapture = m_newestCapture ? std::max(*m_newestCapture, newest->date) : newest->date;
}

// Follows a reading from progress to result. The busy flag is stored before any return, since
// cancelTextRecognition and coversTaskNotification read it; m_ocrWasReading remembers that a
// reading was shown, so its result is told once.
void IslandController::textRecognitionChanged(const IslandTextRecognition& state) {
    m_textRecognitionBusy = state.busy;
    if (state.busy && state.readingText) {
        m_ocrWasReading = true;
        IslandNotice notice;
        // One notice, updated in place, so its meter follows the progress.
        notice.id = m_ocrNoticeID;
        notice.kind = IslandNoticeKind::capture;
        notice.symbol = QStringLiteral("text.viewfinder");
        notice.title = QStringLiteral("Reading text…");
        notice.level = state.progress;
        notice.seconds = 2.6;
        notice.readingText = true;
        showNotice(notice);
        return;
    }
    // Busy without readingText leaves m_ocrWasReading set, so the result waits for the first state
    // that is not busy. An idle state with no reading before it shows nothing.
    if (!m_ocrWasReading || state.busy)
        return;
    m_ocrWasReading = false;
    // This notice keeps the fresh id it was created with, so it differs from the reading notice,
    // which uses m_ocrNoticeID.
    IslandNotice notice;
    notice.kind = state.failed ? IslandNoticeKind::problem : IslandNoticeKind::capture;
    notice.symbol = QStringLiteral("text.viewfinder");
    notice.title = state.resultTitle;
    if (state.failed)
        notice.detail = QStringLiteral("Open Capture to try again");
    notice.seconds = 4;
    // The island stays as it is: the page comes up in the main window.
    std::function<void()> action;
    if (m_deps.showTextRecognition)
        action = m_deps.showTextRecognition;
    showNotice(notice, std::move(action));
}

void IslandController::cancelTextRecognition() {
    // A Cancel left on screen after the reading ended must not stop a reading started since.
    if (!m_notice || !m_notice->readingText || !m_textRecognitionBusy || !m_deps.cancelTextRecognition)
        return;
    m_deps.cancelTextRecognition();
}

// Sets the baseline for tasksChanged without a notice. A task known here as running can still be
// announced when it ends; one already finished cannot, unless it is seen going again.
void IslandController::knowTasks(const QList<IslandTask>& tasks) {
    m_taskStates.clear();
    for (const IslandTask& task : tasks)
        m_taskStates.insert(task.id, task.state);
}

// Announces a task only when it goes from running or waiting to failed or completed. While tasks
// are disabled nothing is compared or recorded, so the stored states stay as they were.
void IslandController::tasksChanged(const QList<IslandTask>& tasks) {
    if (!m_deps.tasksEnabled || !m_deps.tasksEnabled())
        return;
    QHash<QString, IslandTaskState> seen;
    for (const IslandTask& task : tasks) {
        seen.insert(task.id, task.state);
        const auto known = m_taskStates.constFind(task.id);
        // A task not seen before has no previous state. That never equals its present one, so it
        // is recorded below, but it also does not count as going, so a task first met as completed
        // is not announced.
        const std::optional<IslandTaskState> previous =
            known == m_taskStates.cend() ? std::nullopt : std::optional(*known);
        if (previous == task.state)
            continue;
        // Recorded before the check for an open island, so a result reached while it is open is
        // not announced after it closes.
        m_taskStates.insert(task.id, task.state);
        const bool wasGoing = previous == IslandTaskState::running || previous == IslandTaskState::waitingForUser;
        if (!wasGoing || m_isOpen)
            continue;
        // The agent's kind names the notice when known, else the task's title does; the finished
        // notice then leaves out a detail that would only repeat that title.
        const QString name = task.agentKindTitle.value_or(task.title);
        IslandNotice notice;
        if (task.state == IslandTaskState::failed) {
            notice.kind = IslandNoticeKind::problem;
            notice.symbol = QStringLiteral("xmark.circle.fill");
            notice.title = name + QStringLiteral(" stopped with a problem");
            if (!task.detail.isEmpty())
                notice.detail = task.detail;
            notice.seconds = 5;
        } else if (task.state == IslandTaskState::completed) {
            notice.kind = IslandNoticeKind::agent;
            notice.symbol = QStringLiteral("checkmark.circle.fill");
            notice.title = name + QStringLiteral(" finished");
            if (task.title != name)
                notice.detail = task.title;
            notice.shortText = QStringLiteral("✓");
            notice.seconds = 4;
        } else {
            continue;
        }
        showNotice(notice, [this] {
            close();
            if (m_deps.showTasks)
                m_deps.showTasks();
        });
    }
    // Keeps just the tasks of this list, so ids that left it are forgotten. One that comes back
    // counts as new and must be seen going again before its result is told.
    m_taskStates = std::move(seen);
}

// True only when every gate passes: first the geometry and the user's settings, then what the
// island is doing now, last the task's state. The completed and failed answers must stay in step
// with the notices tasksChanged makes.
bool IslandController::coversTaskNotification(IslandTaskState state) const {
    if (!m_geometry || !m_behavior.showsNotices || !m_behavior.replacesNotifications || !m_deps.tasksEnabled ||
        !m_deps.tasksEnabled())
        return false;
    // The desktop's notification is held back only for a notice that will be seen: an open island
    // announces no result, a hidden one shows nothing, and a call or reading notice is not displaced.
    if (m_isOpen || m_fullScreenHidden || !m_surface || !m_surface->isVisible())
        return false;
    // A reading notice blocks only while recognition is still busy; one left on screen afterwards
    // does not.
    if (m_notice && (m_notice->incomingCall || (m_notice->readingText && m_textRecognitionBusy)))
        return false;
    switch (state) {
    case IslandTaskState::completed:
    case IslandTaskState::failed:
        return true;
    case IslandTaskState::waitingForUser:
        // Shown as the waiting agent's activity.
        return m_behavior.showsActivities && !m_behavior.hiddenActivities.contains(IslandActivityKind::agent);
    // tasksChanged makes no notice for these states, so the island cannot stand in for the
    // desktop's.
    case IslandTaskState::running:
    case IslandTaskState::cancelled:
    case IslandTaskState::unknown:
        return false;
    }
    return false;
}

} // namespace talvorn
