/*
 * Keeps the recorded points in memory and writes them to a folder through an asynchronous store.
 * Samples pass through m_reducer; the points it closes are added to m_points, pruned, marked by
 * m_dirty and saved. m_task stands for the one open or save in progress, and other work waits or
 * is turned away until finishTask clears it. Recording starts once an open has set m_isReady. A
 * failure is held in m_error: a write the disk refused is tried again by timer, while other
 * failures wait for a retry or another open.
 */
#include "TALVORN/statistics/archive/StatisticsArchiveController.h"

#include "TALVORN/statistics/archive/ArchiveContinuation.h"
#include "TALVORN/output/LocalHistoryStore.h"
#include "TALVORN/statistics/archive/StatisticsArchiveSettings.h"
#include "TALVORN/statistics/archive/StatisticsArchiving.h"
#include "TALVORN/statistics/core/StatisticsPreferences.h"
#include "platform/files/FileWriting.h"
#include "platform/files/PrivateFolder.h"

#include <QDir>
#include <QSet>
#include <algorithm>

namespace talvorn {

namespace {

// A future that is already complete, so callers can wait on the result in the same way whether or
// not there was work to do.
QFuture<void> finished() {
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

// Shortens a path for display: with the home "/home/me", "/home/me/data" becomes "~/data". The
// slash in the comparison keeps "/home/me2" as it is, and a home of "/" is not shortened.
QString abbreviatedHome(const QString& path) {
    const QString home = QDir::homePath();
    if (!home.isEmpty() && home != QLatin1String("/") &&
        (path == home || path.startsWith(home + QLatin1Char('/'))))
        return QStringLiteral("~") + path.mid(home.size());
    return path;
}

} // namespace

// The later members read m_dependencies rather than the parameter, which has been moved from by
// then. The timer fires once per start; a save that is refused again starts it anew.
StatisticsArchiveController::StatisticsArchiveController(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_dependencies(std::move(dependencies))
    , m_folderName(m_dependencies.settings.statisticsArchiveFolderName())
    , m_retentionDays(m_dependencies.retentionDays) {
    m_retry.setSingleShot(true);
    m_retry.setInterval(retryInterval);
    connect(&m_retry, &QTimer::timeout, this, &StatisticsArchiveController::saveIfNeeded);
}

QString StatisticsArchiveController::unsavedMessage(const QString& cause) {
    return QStringLiteral("Saved History isn't saved yet: %1. The measurements stay in memory and recording goes on, "
                          "and TALVORN saves them as soon as it can.")
        .arg(cause);
}

// Completes the future that open or openSavedFolder may have handed out; a QPromise destroyed
// unfinished would cancel it instead.
StatisticsArchiveController::~StatisticsArchiveController() {
    if (m_task)
        m_task->finish();
}

// Covers the wishes of the user and the program, not the state of the archive; callers add
// m_isReady and isBlocked where these matter.
bool StatisticsArchiveController::recordingAllowed() const {
    return m_moduleEnabled && m_wantsRecording && !m_preparingToQuit;
}

void StatisticsArchiveController::setRecording(bool recording) {
    if (m_isRecording == recording)
        return;
    m_isRecording = recording;
    Q_EMIT archiveChanged();
}

// Applies the options in order: recording is switched first, then a changed retention prunes the
// archive, and last a folder not yet open is opened. A standing error stops that last step, so
// calling this again does not repeat a failed open.
void StatisticsArchiveController::configure(bool enabled, const StatisticsOptions& options) {
    m_moduleEnabled = enabled;
    m_wantsRecording = options.recordsHistory;
    const qint64 oldRetention = m_retentionDays;
    m_retentionDays = options.archiveDays;
    if (recordingAllowed() && m_isReady && !isBlocked()) {
        setRecording(true);
    } else {
        // Closes the interval in progress, so what was measured before the switch-off is kept and
        // saved.
        flush();
        setRecording(false);
    }
    if (m_isReady && m_retentionDays != oldRetention) {
        prune(m_dependencies.now());
        m_dirty = true;
        Q_EMIT archiveChanged();
        saveIfNeeded();
    }
    if (m_moduleEnabled && m_wantsRecording && !m_isReady && !m_error)
        openSavedFolder();
}

void StatisticsArchiveController::record(const StatisticsSnapshot& snapshot, double uptime,
                                         const std::optional<QString>& diskID, double maxGap) {
    record(StatisticsArchiveSample::from(snapshot, diskID), uptime, maxGap);
}

// Samples that arrive while recording is off are dropped. A closed point leads to a save;
// otherwise listeners are told if there was a pending point before or is one now, which covers a
// pending point that has just gone away.
void StatisticsArchiveController::record(const StatisticsArchiveSample& sample, double uptime,
                                         double maxGap) {
    if (!m_isRecording)
        return;
    const bool hadPending = hasPending();
    const QList<StatisticsArchivePoint> closed = m_reducer.fold(sample, uptime, maxGap);
    if (!closed.isEmpty()) {
        appendClosed(closed, sample.capturedAt);
        saveIfNeeded();
    } else if (hadPending || hasPending()) {
        Q_EMIT archiveChanged();
    }
}

// An open interval that holds no metrics yet does not count as pending.
bool StatisticsArchiveController::hasPending() const {
    const auto& open = m_reducer.current();
    return open && !open->metrics.isEmpty();
}

std::optional<StatisticsArchivePoint> StatisticsArchiveController::pending() const {
    return hasPending() ? m_reducer.current() : std::nullopt;
}

// Prunes before the signal, so listeners see the trimmed list. It marks the archive as changed but
// does not save; that is left to the caller, because open must first decide where the points go.
void StatisticsArchiveController::appendClosed(const QList<StatisticsArchivePoint>& closed,
                                               const QDateTime& now) {
    m_points.append(closed);
    prune(now);
    m_dirty = true;
    Q_EMIT archiveChanged();
}

// The save is requested even when no interval was closed, so points left over from an earlier
// change are written too.
void StatisticsArchiveController::flush() {
    const bool hadOpen = m_reducer.current().has_value();
    if (auto closed = m_reducer.close())
        appendClosed({*closed}, m_dependencies.now());
    else if (hadOpen)
        Q_EMIT archiveChanged();
    saveIfNeeded();
}

// Drops points older than the retention or too far in the future, then the first ones beyond
// mostPoints. Both time limits are inclusive: with 30 days, a point exactly 2,592,000 seconds old
// stays. The result says whether anything went, which open uses to decide if the file must be
// rewritten.
bool StatisticsArchiveController::prune(const QDateTime& now) {
    // Runs on every closed point over the whole archive: milliseconds compare far cheaper than dates.
    const qint64 oldest = now.addSecs(-m_retentionDays * 86'400).toMSecsSinceEpoch();
    const qint64 newest = now.addSecs(futureToleranceSeconds).toMSecsSinceEpoch();
    const auto outside = [&](const StatisticsArchivePoint& point) {
        const qint64 start = point.start.toMSecsSinceEpoch();
        return start < oldest || start > newest;
    };
    const qsizetype removed = m_points.removeIf(outside);
    const qsizetype over = m_points.size() - mostPoints;
    // Removing from the front drops the oldest points as long as the list is ordered by start,
    // which is why open and adoptKept sort before they prune.
    if (over > 0)
        m_points.remove(0, over);
    return removed > 0 || over > 0;
}

// Counts by age alone and changes nothing, so the effect of a shorter retention can be told in
// advance.
qsizetype StatisticsArchiveController::pointsRemovedBy(qint64 retentionDays) const {
    const QDateTime oldest = m_dependencies.now().addSecs(-retentionDays * 86'400);
    return std::count_if(m_points.cbegin(), m_points.cend(),
                         [&](const StatisticsArchivePoint& point) { return point.start < oldest; });
}

void StatisticsArchiveController::startTask() {
    m_task = std::make_shared<QPromise<void>>();
    m_task->start();
    m_isBusy = true;
    Q_EMIT archiveChanged();
}

// Clears m_task before signalling and completes the promise last, so a listener or a waiter that
// reacts by starting new work finds no task in its way.
void StatisticsArchiveController::finishTask() {
    const auto task = std::exchange(m_task, nullptr);
    m_isBusy = false;
    Q_EMIT archiveChanged();
    if (task)
        task->finish();
}

// Starts a save when the archive is open, changed, not blocked and no other task runs; otherwise
// the change stays marked for a later call.
void StatisticsArchiveController::saveIfNeeded() {
    if (!m_isReady || m_task || !m_dirty || isBlocked())
        return;
    const QList<StatisticsArchivePoint> copy = m_points;
    // Cleared before the save starts, not after it. A point added while the store is writing sets
    // the mark again and so gets a save of its own; the failure branches set it back.
    m_dirty = false;
    startTask();
    continueArchiveWork(m_dependencies.store->save(copy), this,
                        [this](const std::optional<std::expected<void, StatisticsArchiveError>>& outcome) {
                            const bool refused = outcome && !*outcome && outcome->error().diskRefusedWrite();
                            if (outcome && *outcome) {
                                // Clears the error only if it came from a refused write.
                                if (std::exchange(m_waitingForDisk, false))
                                    m_error.reset();
                                m_retry.stop();
                                setRecording(recordingAllowed());
                            } else if (refused) {
                                // A full or read-only disk is often put right while TALVORN runs: nothing
                                // is dropped, and the same folder is written again once it takes the file.
                                m_refusalCause = platform::FileWriting::refusalCause(outcome->error().refusedWrite);
                                const QString message = unsavedMessage(m_refusalCause);
                                // Retries with the same cause produce the same message, which is
                                // logged once rather than at each attempt.
                                if (m_error != message)
                                    qWarning("%s", qUtf8Printable(message));
                                m_error = message;
                                m_waitingForDisk = true;
                                m_dirty = true;
                                if (!m_preparingToQuit)
                                    m_retry.start();
                            } else {
                                // Any other failure, including an empty outcome, closes the
                                // archive: recording stops and no timer runs. The points stay in
                                // memory, marked as unsaved, until retrySave or another open.
                                m_error = saveFailedMessage;
                                m_waitingForDisk = false;
                                m_retry.stop();
                                m_dirty = true;
                                m_isReady = false;
                                setRecording(false);
                            }
                            // Must come before the next saveIfNeeded, which does nothing while
                            // m_task is set.
                            finishTask();
                            // What changed meanwhile is in the next save; a refused one waits for the
                            // retry or the next point.
                            if (!refused)
                                saveIfNeeded();
                        });
}

QFuture<void> StatisticsArchiveController::openSavedFolder() {
    // An archive already open, or one whose failure the user has not dealt with, is left as it is:
    // the saved-history sheet asks on every appearance.
    if (!m_task && !m_isReady && !m_error) {
        if (const auto bookmark = m_dependencies.settings.statisticsArchiveBookmark())
            open(*bookmark, m_folderName, false);
    }
    // The task returned may be a save already under way rather than an open.
    return m_task ? m_task->future() : finished();
}

// Opens a folder and replaces the points in memory with what it holds. Unsaved points are first
// written to the folder in use, and a failure there stops the switch. While another task runs, the
// request is not carried out and that task's future is returned.
QFuture<void> StatisticsArchiveController::open(const QByteArray& bookmark,
                                                const std::optional<QString>& folderName, bool chosen) {
    if (m_task)
        return m_task->future();
    if (auto closed = m_reducer.close())
        appendClosed({*closed}, m_dependencies.now());
    std::optional<QList<StatisticsArchivePoint>> carry;
    if (m_dirty)
        carry = m_points;
    m_isReady = false;
    setRecording(false);
    startTask();
    // Taken now because finishTask resets m_task; the one task spans both the save and the open.
    const QFuture<void> future = m_task->future();

    // Captures copies, since it can run long after open has returned.
    const auto openNew = [this, bookmark, folderName, chosen] {
        continueArchiveWork(
            m_dependencies.store->openFolder(bookmark), this,
            [this, bookmark, folderName, chosen](
                const std::optional<std::expected<QList<StatisticsArchivePoint>, StatisticsArchiveError>>&
                    result) {
                if (!result || !*result) {
                    m_error = openFailedMessage;
                    m_waitingForDisk = false;
                    m_retry.stop();
                    m_isReady = false;
                    finishTask();
                    saveIfNeeded();
                    return;
                }
                m_points = **result;
                std::stable_sort(m_points.begin(), m_points.end(),
                                 [](const StatisticsArchivePoint& a, const StatisticsArchivePoint& b) {
                                     return a.start < b.start;
                                 });
                // A fresh reducer keeps intervals from before the switch out of the new folder.
                m_reducer = StatisticsArchiveReducer();
                m_dirty = prune(m_dependencies.now());
                m_folderName = folderName;
                // Stored only after the folder has opened, so a failed choice leaves the former
                // bookmark in the settings.
                if (chosen)
                    m_dependencies.settings.setStatisticsArchiveBookmark(bookmark, folderName);
                m_error.reset();
                m_isReady = true;
                m_waitingForDisk = false;
                m_retry.stop();
                setRecording(recordingAllowed());
                finishTask();
                saveIfNeeded();
            });
    };
    if (!carry) {
        openNew();
        return future;
    }
    continueArchiveWork(
        m_dependencies.store->save(*carry), this,
        [this, openNew](const std::optional<std::expected<void, StatisticsArchiveError>>& outcome) {
            // The points and their unsaved mark are kept, so retrySave can still write them to the
            // former folder.
            if (!outcome || !*outcome) {
                m_error = folderUnchangedMessage;
                m_waitingForDisk = false;
                m_retry.stop();
                m_isReady = false;
                finishTask();
                saveIfNeeded();
                return;
            }
            m_dirty = false;
            openNew();
        });
    return future;
}

// An empty success means that the open was started, or that another task was already running; how
// the open ends shows later in m_error and the signal.
std::expected<void, StatisticsArchiveError> StatisticsArchiveController::useDefaultFolder() {
    if (m_task)
        return {};
    const QString folder = m_dependencies.defaultFolder;
    if (folder.isEmpty() || !platform::PrivateFolder::make(folder))
        return std::unexpected(StatisticsArchiveError::invalidFolder(
            QStringLiteral("The history folder could not be created.")));
    auto bookmark = LocalHistoryStore::makeBookmark(folder);
    if (!bookmark)
        return std::unexpected(bookmark.error());
    open(*bookmark, abbreviatedHome(folder), true);
    return {};
}

// Saves the empty list, so the stored history is cleared as well. During a task the call does
// nothing.
void StatisticsArchiveController::clear() {
    if (!m_isReady || m_task)
        return;
    m_points.clear();
    m_reducer = StatisticsArchiveReducer();
    m_dirty = true;
    Q_EMIT archiveChanged();
    saveIfNeeded();
}

// Merges points kept elsewhere, skipping ids the archive already holds. False means that nothing
// was taken over. A save in progress does not prevent this; the merged list goes out with the next
// one.
bool StatisticsArchiveController::adoptKept(const QList<StatisticsArchivePoint>& kept) {
    if (!m_isReady || isBlocked())
        return false;
    QSet<QUuid> held;
    for (const StatisticsArchivePoint& point : std::as_const(m_points))
        held.insert(point.id);
    for (const StatisticsArchivePoint& point : kept)
        if (!held.contains(point.id))
            m_points.append(point);
    std::stable_sort(m_points.begin(), m_points.end(),
                     [](const StatisticsArchivePoint& a, const StatisticsArchivePoint& b) { return a.start < b.start; });
    prune(m_dependencies.now());
    m_dirty = true;
    Q_EMIT archiveChanged();
    saveIfNeeded();
    return true;
}

// The pending point comes last and is only part of this copy; it enters m_points once its interval
// closes.
QList<StatisticsArchivePoint> StatisticsArchiveController::allPoints() const {
    QList<StatisticsArchivePoint> all = m_points;
    if (hasPending())
        all.append(*m_reducer.current());
    return all;
}

bool StatisticsArchiveController::hasUnsavedWork() const {
    return hasPending() || m_dirty || m_task;
}

// Refused while there is unsaved work, because opening replaces the points in memory; in that case
// retrySave is the way on.
bool StatisticsArchiveController::canRetryOpening() const {
    return m_error && !hasUnsavedWork() && m_dependencies.settings.statisticsArchiveBookmark().has_value();
}

// A failed save cleared m_isReady, and saveIfNeeded would return at once unless it is set again
// here. Recording resumes only when the save succeeds.
void StatisticsArchiveController::retrySave() {
    if (m_task || !m_dirty)
        return;
    m_error.reset();
    m_waitingForDisk = false;
    m_isReady = true;
    Q_EMIT archiveChanged();
    saveIfNeeded();
}

void StatisticsArchiveController::retryOpening() {
    if (!canRetryOpening())
        return;
    if (const auto bookmark = m_dependencies.settings.statisticsArchiveBookmark())
        open(*bookmark, m_folderName, false);
}

// The flag is set first: it keeps the callback of a save from turning recording on again and a
// refused write from starting the timer. The future yields true when nothing is left unsaved.
QFuture<bool> StatisticsArchiveController::finishForQuit() {
    m_preparingToQuit = true;
    setRecording(false);
    flush();
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> future = promise->future();
    waitForQuit(promise);
    return future;
}

// Looks again after each task, because the end of one save can start another. If the disk refused
// the last save, m_dirty is still set and the result is false.
void StatisticsArchiveController::waitForQuit(std::shared_ptr<QPromise<bool>> promise) {
    if (m_task) {
        continueArchiveWork(m_task->future(), this, [this, promise](bool) { waitForQuit(promise); });
        return;
    }
    promise->addResult(!m_dirty && !hasPending());
    promise->finish();
}

// Takes back the preparation for quitting. The retry timer is started here because a write refused
// during that time did not start it.
void StatisticsArchiveController::updateRecordingState() {
    m_preparingToQuit = false;
    setRecording(recordingAllowed() && m_isReady && !isBlocked());
    if (m_waitingForDisk)
        m_retry.start();
}

} // namespace talvorn
