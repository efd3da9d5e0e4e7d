/*
 * Takes in battery readings, decides which to keep, and writes the kept list through an
 * asynchronous store. record holds the newest reading in m_pending until commitPending moves it
 * into m_points and sets m_dirty; save then hands a copy to the store. m_task marks the opening or
 * saving in progress: save and open start nothing while it is set, so the completion handlers call
 * finishTask before they save again. A successful opening sets m_isReady, without which save does
 * nothing. An m_error blocks recording and saving unless m_waitingForDisk marks it as a refusal
 * that is being retried.
 */
#include "TALVORN/power/battery/BatteryHistoryController.h"

#include "TALVORN/power/battery/BatteryArchiving.h"
#include "TALVORN/power/battery/BatteryContinuation.h"
#include "TALVORN/power/battery/BatteryHistoryFile.h"
#include "TALVORN/power/battery/BatterySettingsStore.h"
#include "platform/files/FileWriting.h"

#include <QPromise>
#include <QSet>
#include <QStringDecoder>
#include <algorithm>

namespace talvorn {

namespace {

const QString folderKey = QStringLiteral("folder");
const QString folderNameKey = QStringLiteral("folderName");

// Bytes that are not valid UTF-8 give no name at all, rather than one with replacement characters
// in it.
std::optional<QString> decodedName(const std::optional<QByteArray>& bytes) {
    if (!bytes)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(*bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QFuture<void> finished() {
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

} // namespace

BatteryHistoryController::BatteryHistoryController(BatterySettingsStore& settings,
                                                   std::shared_ptr<BatteryArchiving> store,
                                                   std::function<QDateTime()> now, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_store(std::move(store))
    , m_now(std::move(now))
    , m_folderName(decodedName(settings.batteryData(folderNameKey)))
    , m_preferences(BatteryPreferences::load(settings)) {
    m_retry.setSingleShot(true);
    m_retry.setInterval(retryInterval);
    connect(&m_retry, &QTimer::timeout, this, &BatteryHistoryController::save);
}

QString BatteryHistoryController::unsavedMessage(const QString& cause) {
    return QStringLiteral("Battery history isn't saved yet: %1. The readings stay in memory and recording goes on, "
                          "and TALVORN saves them as soon as it can.")
        .arg(cause);
}

// Ends the running task's future normally; a QPromise destroyed before it finishes cancels its
// future instead.
BatteryHistoryController::~BatteryHistoryController() {
    if (m_task)
        m_task->finish();
}

bool BatteryHistoryController::isTransition(const BatteryHistoryPoint& a, const BatteryHistoryPoint& b) {
    return a.segment != b.segment || a.sample.isCharging != b.sample.isCharging ||
           a.sample.isExternalPower != b.sample.isExternalPower;
}

// Forgetting the source segment when recording starts makes the next reading open a new recording
// segment, so a pause in recording shows as a break even if the source kept its segment.
void BatteryHistoryController::setRecording(bool recording) {
    if (recording && !m_isRecording)
        m_sourceSegment.reset();
    if (m_isRecording != recording) {
        m_isRecording = recording;
        Q_EMIT historyChanged();
    }
}

void BatteryHistoryController::configure(bool enabled, const BatteryPreferences& preferences) {
    m_enabled = enabled;
    const int oldRetention = m_preferences.retentionDays;
    m_preferences = preferences;
    // Much the same rule is applied again after a successful save and after an opening, so a new
    // condition for recording has to go into those calls too.
    setRecording(enabled && preferences.recordsHistory && m_isReady && !m_quitting && !isBlocked());
    if (!m_isRecording) {
        commitPending();
        save();
    }
    if (preferences.retentionDays != oldRetention && m_isReady) {
        prune(m_now());
        m_dirty = true;
        save();
    }
    // Opens the remembered folder on first use. An existing error prevents this, so a failed
    // opening is not repeated with each change of settings.
    if (enabled && preferences.recordsHistory && !m_isReady && !m_error)
        reopen();
}

// With a point saved at 0 s and steady readings every 60 s, those at 60 to 240 s replace each
// other in m_pending, and the one at 300 s is committed and saved. A reading no later than the
// last committed point is dropped, which helps keep m_points in strictly rising time order.
void BatteryHistoryController::record(const BatteryHistoryPoint& point) {
    if (!m_isRecording || !point.isPlausible())
        return;
    if (!m_points.isEmpty() && !(m_points.last().sample.capturedAt < point.sample.capturedAt))
        return;
    if (!m_sourceSegment || *m_sourceSegment != point.segment) {
        m_sourceSegment = point.segment;
        m_recordingSegment = QUuid::createUuid();
    }
    const BatteryHistoryPoint candidate{point.sample, m_recordingSegment};
    const std::optional<BatteryHistoryPoint> reference =
        m_pending ? m_pending : (m_points.isEmpty() ? std::nullopt : std::optional(m_points.last()));
    // The first commit keeps the last reading before the change, which the candidate would
    // otherwise overwrite in m_pending. The second keeps the reading after it without waiting for
    // the interval.
    if (reference && isTransition(*reference, candidate)) {
        commitPending();
        m_pending = candidate;
        commitPending();
        Q_EMIT historyChanged();
        save();
        return;
    }
    m_pending = candidate;
    Q_EMIT historyChanged();
    if (m_points.isEmpty() ||
        m_points.last().sample.capturedAt.msecsTo(candidate.sample.capturedAt) >= qint64(savedSpacingSeconds * 1000)) {
        commitPending();
        save();
    }
}

void BatteryHistoryController::commitPending() {
    if (!m_pending)
        return;
    if (m_points.isEmpty() || m_points.last().sample.capturedAt < m_pending->sample.capturedAt) {
        m_points.append(*m_pending);
        m_dirty = true;
    }
    m_pending.reset();
    prune(m_now());
    Q_EMIT historyChanged();
}

// Points more than 45 seconds ahead of the clock go too: after the clock is set back, such a point
// at the end of the list would make record reject new readings until that time came. The cap
// removes from the front, so it relies on the list being oldest first.
void BatteryHistoryController::prune(const QDateTime& at) {
    const QDateTime oldest = at.addSecs(-qint64(m_preferences.retentionDays) * 86400);
    const QDateTime newest = at.addSecs(45);
    m_points.removeIf([&](const BatteryHistoryPoint& point) {
        return point.sample.capturedAt < oldest || point.sample.capturedAt > newest;
    });
    if (m_points.size() > BatteryHistoryFile::mostPoints)
        m_points.remove(0, m_points.size() - BatteryHistoryFile::mostPoints);
}

void BatteryHistoryController::startTask() {
    m_task = std::make_shared<QPromise<void>>();
    m_task->start();
    m_isBusy = true;
    Q_EMIT historyChanged();
}

// m_task is cleared before the signal and before the future finishes, so code reacting to either
// can start the next task.
void BatteryHistoryController::finishTask() {
    const auto task = std::exchange(m_task, nullptr);
    m_isBusy = false;
    Q_EMIT historyChanged();
    if (task)
        task->finish();
}

void BatteryHistoryController::save() {
    if (!m_isReady || !m_dirty || m_task || isBlocked())
        return;
    const QList<BatteryHistoryPoint> copy = m_points;
    // Cleared before the write and not after it, so a change made during the write sets it again
    // and is picked up by the following save.
    m_dirty = false;
    startTask();
    continueOnOwner(m_store->save(copy), this, [this](const std::optional<std::expected<void, StatisticsArchiveError>>& outcome) {
        // A refusal keeps the history ready and recording. Any other failure, including a missing
        // result, clears m_isReady, so nothing more is saved until retrySave or a new opening.
        const bool refused = outcome && !*outcome && outcome->error().diskRefusedWrite();
        if (outcome && *outcome) {
            if (std::exchange(m_waitingForDisk, false))
                m_error.reset();
            m_retry.stop();
            setRecording(m_enabled && m_preferences.recordsHistory && !m_quitting);
        } else if (refused) {
            // A full or read-only disk is often put right while TALVORN runs: nothing is dropped, and
            // the same folder is written again once it takes the file.
            m_refusalCause = platform::FileWriting::refusalCause(outcome->error().refusedWrite);
            const QString message = unsavedMessage(m_refusalCause);
            if (m_error != message)
                qWarning("%s", qUtf8Printable(message));
            m_error = message;
            m_waitingForDisk = true;
            m_dirty = true;
            if (!m_quitting)
                m_retry.start();
        } else {
            m_error = saveFailedMessage;
            m_waitingForDisk = false;
            m_retry.stop();
            m_dirty = true;
            m_isReady = false;
            setRecording(false);
        }
        // Has to come before the save below, which returns at once while m_task is set. Saving
        // straight after a refusal would try again without a pause, as m_dirty is set once more.
        finishTask();
        // What changed meanwhile is in the next save; a refused one waits for the retry or the next change.
        if (!refused)
            save();
    });
}

QFuture<void> BatteryHistoryController::reopen() {
    if (!m_error && !m_isReady && !m_task) {
        if (const auto bookmark = m_settings.batteryData(folderKey))
            open(*bookmark, m_folderName, false);
    }
    return m_task ? m_task->future() : finished();
}

// Unsaved readings are first written to the current folder, and the new one is opened only if that
// works, because opening replaces m_points. If a task is already running, its future is returned
// and this bookmark is not opened.
QFuture<void> BatteryHistoryController::open(const QByteArray& bookmark, const std::optional<QString>& folderName,
                                             bool remember) {
    if (m_task)
        return m_task->future();
    commitPending();
    std::optional<QList<BatteryHistoryPoint>> unsaved;
    if (m_dirty)
        unsaved = m_points;
    m_isReady = false;
    setRecording(false);
    startTask();
    // Taken now because finishTask clears m_task.
    const QFuture<void> future = m_task->future();

    const auto openNew = [this, bookmark, folderName, remember] {
        continueOnOwner(m_store->openFolder(bookmark), this, [this, bookmark, folderName, remember](
                            const std::optional<std::expected<QList<BatteryHistoryPoint>, StatisticsArchiveError>>& result) {
            if (!result || !*result) {
                m_error = openFailedMessage;
                m_waitingForDisk = false;
                m_retry.stop();
                finishTask();
                save();
                return;
            }
            const QList<BatteryHistoryPoint>& opened = **result;
            const qsizetype read = opened.size();
            m_points = opened;
            m_pending.reset();
            prune(m_now());
            // A shorter list means that pruning removed points, so the file has to be written
            // again.
            m_dirty = m_points.size() != read;
            m_folderName = folderName;
            m_error.reset();
            m_isReady = true;
            m_waitingForDisk = false;
            m_retry.stop();
            // The settings change only after a successful opening, so a folder that fails does not
            // replace the remembered one.
            if (remember) {
                m_settings.setBatteryData(bookmark, folderKey);
                m_settings.setBatteryData(folderName.value_or(QStringLiteral("Selected folder")).toUtf8(), folderNameKey);
            }
            setRecording(m_enabled && m_preferences.recordsHistory && !m_quitting);
            finishTask();
            save();
        });
    };
    if (!unsaved) {
        openNew();
        return future;
    }
    continueOnOwner(m_store->save(*unsaved), this, [this, openNew](const std::optional<std::expected<void, StatisticsArchiveError>>& outcome) {
        if (!outcome || !*outcome) {
            m_error = folderUnchangedMessage;
            m_waitingForDisk = false;
            m_retry.stop();
            finishTask();
            save();
            return;
        }
        m_dirty = false;
        openNew();
    });
    return future;
}

QList<BatteryHistoryPoint> BatteryHistoryController::displayPoints() const {
    QList<BatteryHistoryPoint> result = m_points;
    if (m_pending && (m_points.isEmpty() || m_points.last().sample.capturedAt < m_pending->sample.capturedAt))
        result.append(*m_pending);
    return result;
}

bool BatteryHistoryController::hasPendingWork() const { return m_pending.has_value() || m_dirty || m_task; }

// While readings are unsaved or a task runs, opening again is not offered; unsaved readings go
// through retrySave instead.
bool BatteryHistoryController::canRetryOpening() const {
    return m_error && !hasPendingWork() && m_settings.batteryData(folderKey).has_value();
}

QFuture<bool> BatteryHistoryController::prepareForQuit() {
    // Set first, so that a save finishing during the quit neither turns recording back on nor
    // starts the retry timer.
    m_quitting = true;
    setRecording(false);
    commitPending();
    save();
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> future = promise->future();
    waitForQuit(promise);
    return future;
}

// Looks again after each task, since a finished save may start another for changes made meanwhile.
// A failed save leaves m_dirty set and so gives false.
void BatteryHistoryController::waitForQuit(std::shared_ptr<QPromise<bool>> promise) {
    if (m_task) {
        continueOnOwner(m_task->future(), this, [this, promise](bool) { waitForQuit(promise); });
        return;
    }
    promise->addResult(!m_dirty && !m_pending);
    promise->finish();
}

void BatteryHistoryController::resumeAfterCancelledQuit() {
    m_quitting = false;
    // Passing the current values restarts recording if its conditions hold. It does not prune
    // here, as the retention is unchanged.
    configure(m_enabled, m_preferences);
    if (m_waitingForDisk)
        m_retry.start();
}

void BatteryHistoryController::saveLatestReading() {
    commitPending();
    save();
}

void BatteryHistoryController::retrySave() {
    if (m_task || !m_dirty)
        return;
    // save does nothing while an error blocks it or m_isReady is false, so both are put right
    // first. Recording comes back once the save succeeds.
    m_error.reset();
    m_waitingForDisk = false;
    m_isReady = true;
    Q_EMIT historyChanged();
    save();
}

bool BatteryHistoryController::adoptKept(const QList<BatteryHistoryPoint>& kept) {
    if (!m_isReady || isBlocked())
        return false;
    // Times are compared in milliseconds, and the point already held wins. The sort further down
    // restores the oldest-first order that record, prune and the file's validity check rely on.
    QSet<qint64> held;
    for (const BatteryHistoryPoint& point : std::as_const(m_points))
        held.insert(point.sample.capturedAt.toMSecsSinceEpoch());
    for (const BatteryHistoryPoint& point : kept)
        if (!held.contains(point.sample.capturedAt.toMSecsSinceEpoch()))
            m_points.append(point);
    std::stable_sort(m_points.begin(), m_points.end(), [](const BatteryHistoryPoint& a, const BatteryHistoryPoint& b) {
        return a.sample.capturedAt < b.sample.capturedAt;
    });
    prune(m_now());
    m_dirty = true;
    Q_EMIT historyChanged();
    save();
    return true;
}

void BatteryHistoryController::retryOpening() {
    if (!canRetryOpening())
        return;
    if (const auto bookmark = m_settings.batteryData(folderKey))
        open(*bookmark, m_folderName, false);
}

// Saves the empty list like any other, so the stored points are replaced too.
void BatteryHistoryController::clear() {
    if (!m_isReady || m_task)
        return;
    m_points.clear();
    m_pending.reset();
    m_dirty = true;
    Q_EMIT historyChanged();
    save();
}

} // namespace talvorn
