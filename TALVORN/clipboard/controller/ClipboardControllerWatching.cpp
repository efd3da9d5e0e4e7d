// The clipboard controller's watching: the timer, one tick, and the capture of one copy.
#include "TALVORN/clipboard/controller/ClipboardController.h"

#include "TALVORN/clipboard/controller/ClipboardReading.h"
#include "TALVORN/clipboard/store/ClipboardProcessing.h"
#include "platform/defaults/Defaults.h"

#include <QFutureWatcher>
#include <utility>

namespace talvorn {

namespace {

using Kind = ClipboardError::Kind;

} // namespace

void ClipboardController::scheduleTimer() {
    m_timer.stop();
    if (!m_automaticTicks || !m_isEnabled || !m_loaded || m_terminating)
        return;
    m_timer.start(m_isMonitoring ? watchInterval : idleInterval);
}

void ClipboardController::timerFired() {
    if (!m_isEnabled || m_terminating)
        return;
    pollPasteboard();
    if (m_automaticTicks && m_isEnabled && m_loaded && !m_terminating && !m_timer.isActive())
        m_timer.start(m_isMonitoring ? watchInterval : idleInterval);
}

void ClipboardController::changeAnnounced() {
    if (!m_isEnabled || !m_isMonitoring || m_terminating)
        return;
    if (m_isBusy) {
        m_changePending = true;
        return;
    }
    pollPasteboard();
}

void ClipboardController::refreshAccess() {
    if (m_isEnabled)
        setAccess(m_reader->access());
}

void ClipboardController::startMonitoring(bool announce) {
    if (!isReady())
        return;
    refreshAccess();
    if (m_access == ClipboardAccess::needsSetting || m_access == ClipboardAccess::denied) {
        setMessage(QStringLiteral("History can't read the clipboard in this session. Start TALVORN in a desktop "
                                  "session with a display, then start history."));
        return;
    }
    m_reader->startObserving();
    m_lastChange = m_reader->changeCount();
    m_historyID = QUuid::createUuid();
    setMonitoring(true);
    m_defaults.setValue(historyOnKey, true);
    if (announce)
        setMessage(m_access == ClipboardAccess::notYetRequested
                       ? QStringLiteral("Waiting for your next copy.")
                       : QStringLiteral("History is on. What was already copied was skipped."));
    scheduleTimer();
    tellStateChanged();
}

void ClipboardController::resumeHistoryIfNeeded() {
    if (!m_resumeHistory || m_isBusy)
        return;
    m_resumeHistory = false;
    if (isReady() && !m_isMonitoring && storedHistoryOn())
        startMonitoring(false);
}

void ClipboardController::pauseHistory() {
    if (!m_isMonitoring)
        return;
    m_resumeHistory = true;
    stopMonitoring();
}

void ClipboardController::pauseHistoryByUser() {
    m_defaults.setValue(historyOnKey, false);
    const bool pausedForReview = std::exchange(m_resumeHistory, false) && !m_isMonitoring;
    stopMonitoring();
    // The line under the header said history was on; copies held since a refused save keep theirs.
    if (!m_unsaved)
        setMessage(QStringLiteral("History is off."));
    // While a review paused watching, the views showed history as on; watching had already stopped, so
    // without this they would never hear that the user turned it off.
    if (pausedForReview)
        emit isMonitoringChanged();
}

void ClipboardController::cancelJob() {
    if (m_isBusy && m_task)
        m_task->cancel();
}

ClipboardController::Job ClipboardController::pollPasteboard() {
    if (!isReady())
        return {};
    const double now = m_now();
    if (!m_pruneCheckedAt || now - *m_pruneCheckedAt >= 60 || now < *m_pruneCheckedAt) {
        m_pruneCheckedAt = now;
        ClipboardLibrary pruned = m_library;
        pruned.pruned(now, m_preferences.maximumItems, m_preferences.retentionHours);
        if (pruned != m_library)
            return commit(pruned, QStringLiteral("Expired history removed. Favorites were kept."));
    }
    if (!m_isMonitoring)
        return {};
    if (beforeCapture) {
        const QFuture<void> before = beforeCapture();
        if (!before.isFinished()) {
            // Clean paste decides on, or cleans, this copy off the main thread: the copy is read once it
            // is done, so history records the cleaned copy, or the copy as it was, and never both.
            if (!std::exchange(m_waitsBeforeCapture, true)) {
                auto* watcher = new QFutureWatcher<void>(this);
                connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
                    watcher->deleteLater();
                    m_waitsBeforeCapture = false;
                    changeAnnounced();
                });
                watcher->setFuture(before);
            }
            return {};
        }
    }
    refreshAccess();
    if (m_access == ClipboardAccess::needsSetting || m_access == ClipboardAccess::denied) {
        stopMonitoring();
        setMessage(QStringLiteral("History paused: the clipboard can't be read in this session."));
        return {};
    }
    const qint64 changeCount = m_reader->changeCount();
    if (m_lastChange && *m_lastChange == changeCount)
        return {};
    // Taken as handled before the read: a copy that is skipped or fails is never read again.
    m_lastChange = changeCount;
    const QUuid historyID = m_historyID;
    const ClipboardPreferences preferences = m_preferences;
    return startJob(Operation::capture, QStringLiteral("Processing Clipboard Copy"),
                    [this, changeCount, historyID, preferences](QUuid id) {
                        return captureCopy(id, changeCount, historyID, preferences);
                    });
}

bool ClipboardController::readAgainAfter(qint64 changeCount) {
    if (m_reader->changeCount() == changeCount) {
        if (m_readAgain == changeCount)
            return false;
        m_readAgain = changeCount;
        m_lastChange.reset();
    }
    m_changePending = true;
    return true;
}

ClipboardAsync<ClipboardController::Done> ClipboardController::captureCopy(QUuid job, qint64 changeCount,
                                                                           QUuid historyID,
                                                                           ClipboardPreferences preferences) {
    QPointer<ClipboardController> self(this);
    const ClipboardStill owned([&] { return bool(self); }, [] { return Done{}; });
    const ClipboardStill current([&] { return self && self->isCurrent(job); }, [] { return Done{}; });
    // The owner is asked off the main thread; its failures are this tick's, not the job's.
    auto reading = clipboardWait(m_reader->read(changeCount, preferences));
    const auto read = co_await current(reading);
    if (!read)
        co_return std::unexpected(ClipboardError::of(Kind::cancelled));
    if (!*read) {
        const ClipboardError& failure = read->error();
        if (failure.kind == Kind::unavailable || failure.kind == Kind::permission)
            self->stopMonitoring();
        // A copy that changed while it was read (clean paste rewrote it) is read again at once: there
        // is nothing for the user to review, and the read's own outcome is what they are told.
        if (failure.kind == Kind::changed && self->readAgainAfter(changeCount))
            co_return Done{};
        self->setMessage(failure.message);
        co_return Done{};
    }
    if (const auto* skipped = std::get_if<ClipboardSkip>(&**read)) {
        self->setMessage(skipped->sentence());
        // A copy made while this one was read (after an owner that kept the read waiting) is read next.
        if (self->m_reader->changeCount() != changeCount)
            self->m_changePending = true;
        co_return Done{};
    }
    const ClipboardSnapshot snapshot = std::get<ClipboardSnapshot>(**read);
    const double createdAt = self->m_now();

    auto making = clipboardWait(self->m_processor->makePayload(snapshot.payload));
    // A text or a link is made at once, a moment after the read asked who is in front; a switch
    // announced since still shows in the focus token, and asking the X server again on the main
    // thread would cost every copy a round trip. After a wait for the processor, it is asked again.
    const bool madeAtOnce = making.future.isFinished();
    const auto made = co_await owned(making);
    if (!made)
        co_return std::unexpected(ClipboardError::of(Kind::cancelled));
    if (!*made) {
        // A copy that can't be made into a record (an image format the tools can't read, a file that
        // is gone) concerns only that copy: it is skipped and history goes on watching.
        if (made->error().kind == Kind::cancelled)
            co_return std::unexpected(made->error());
        if (self->isCurrent(job))
            self->setMessage(made->error().message);
        co_return Done{};
    }
    const ClipboardPayload payload = **made;
    if (!self->isCurrent(job) || !self->m_isMonitoring || self->m_historyID != historyID
        || self->m_preferences != preferences
        || !preferences.allowedKinds.contains(payload.kind()))
        co_return Done{};
    if (!self->m_reader->isCurrent(snapshot, self->m_preferences.excludedBundleIDs, !madeAtOnce)) {
        self->readAgainAfter(changeCount);
        co_return Done{};
    }

    const ClipboardEntry entry{QUuid::createUuid(), payload.defaultTitle(), payload, createdAt, snapshot.context,
                               std::nullopt};
    ClipboardLibrary library = self->m_library;
    const auto inserted = library.inserting(entry, self->m_now(), preferences);
    if (!inserted)
        co_return std::unexpected(inserted.error());
    if (!*inserted) {
        self->setMessage(QStringLiteral("Already in your favorites."));
        co_return Done{};
    }
    const bool movedToTop = **inserted;
    auto saving = self->persist(library, self->m_preferences);
    const auto saved = co_await owned(saving);
    if (!saved) {
        // The disk refused it: history keeps the copy and goes on watching.
        if (isWriteFailure(saved.error()) && self->isCurrent(job) && self->m_historyID == historyID) {
            self->keepUnsaved(library, saved.error());
            co_return Done{};
        }
        co_return std::unexpected(saved.error());
    }
    if (!self->isCurrent(job) || self->m_historyID != historyID)
        co_return Done{};
    self->setMessage(!*saved      ? QStringLiteral("New copy added, but disk synchronization could not be confirmed.")
                     : movedToTop ? QStringLiteral("Copied again. Moved to the top.")
                                  : QStringLiteral("New copy added to history."));
    self->setAccess(self->m_reader->access());
    if (self->m_access != ClipboardAccess::allowed) {
        self->stopMonitoring();
        self->setMessage(QStringLiteral("Copy added. History paused: the clipboard can't be read in this session."));
    }
    co_return Done{};
}

} // namespace talvorn
