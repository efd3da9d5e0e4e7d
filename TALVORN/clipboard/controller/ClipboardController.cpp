/*
 * Keeps the clipboard library in memory and changes it through jobs that run one at a time on the
 * main thread. startJob() gives each job a fresh id, runs its coroutine and turns a failure into a
 * message and state; finishJob() then ends the busy state and starts what was put off meanwhile.
 * As the controller can be disabled, quit or destroyed during a wait, a job checks its owner and
 * isCurrent() before it goes on. keepUnsaved() holds a library in memory, and a timer tries to
 * save it again through commit(). Disabling unloads everything, whereas preparing to quit keeps
 * the library so that the quit can be taken back.
 */
#include "TALVORN/clipboard/controller/ClipboardController.h"

#include "TALVORN/clipboard/controller/ClipboardPasteSequence.h"
#include "TALVORN/clipboard/controller/ClipboardReading.h"
#include "TALVORN/clipboard/store/ClipboardProcessing.h"
#include "TALVORN/clipboard/store/ClipboardProcessor.h"
#include "TALVORN/clipboard/store/ClipboardRecordTexts.h"
#include "TALVORN/clipboard/store/ClipboardStoring.h"
#include "platform/defaults/Defaults.h"
#include "platform/pasteboard/Pasteboard.h"

#include <QRandomGenerator>
#include <QtConcurrent/QtConcurrentRun>

namespace talvorn {

namespace {

using Kind = ClipboardError::Kind;

// Holds the controller enabled last; disabling it does not clear the slot. The QPointer turns null
// when that controller is destroyed, so pictureSource() can return null but no dangling pointer.
QPointer<ClipboardController>& pictureSourceSlot() {
    static QPointer<ClipboardController> source;
    return source;
}

} // namespace

ClipboardController::ClipboardController(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_defaults(dependencies.defaults)
    , m_storage(std::move(dependencies.storage))
    , m_processor(std::move(dependencies.processor))
    , m_reader(std::move(dependencies.reader))
    , m_board(dependencies.board)
    , m_automaticTicks(dependencies.automaticTicks)
    , m_now(std::move(dependencies.now))
    , m_loadKey(std::move(dependencies.loadKey))
    , m_unsavedRetryInterval(dependencies.unsavedRetry) {
    // Left uninitialized because the next line overwrites it all. fillRange counts 32-bit words,
    // hence the division: 32 bytes would be 8 words. A byte count that is no multiple of 4 would
    // leave the last bytes unset.
    QByteArray key(ClipboardHistoryKey::byteCount, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(key.data()), key.size() / 4);
    m_sessionKey = ClipboardHistoryKey{key};
    m_pasteSequence = std::make_unique<ClipboardPasteSequence>(m_board, std::chrono::milliseconds(150));
    m_recordTexts = std::make_unique<ClipboardRecordTexts>();
    // Fires once per start, so each further tick has to be scheduled anew. Coarse timing lets Qt
    // shift it by up to 5 percent to group wake-ups.
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::CoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &ClipboardController::timerFired);
    m_unsavedRetry.setSingleShot(true);
    connect(&m_unsavedRetry, &QTimer::timeout, this, &ClipboardController::retryUnsaved);
    // Announced changes are automatic ticks too; the timer stays as the fallback where the clipboard
    // announces nothing.
    if (m_automaticTicks)
        m_reader->announceChanges([this] { changeAnnounced(); });

    // Stored preferences that cannot be used are never overwritten here: history waits for a reset.
    if (const auto stored = m_defaults.value(ClipboardPreferences::defaultsKey)) {
        // Type and size are checked before parsing, so an oversized value never reaches the
        // parser. Whichever check fails, m_preferences keeps its defaults and m_settingsIssue
        // holds isReady() at false, which makes commit() refuse.
        const bool isBytes = stored->typeId() == QMetaType::QByteArray;
        const QByteArray bytes = isBytes ? stored->toByteArray() : QByteArray();
        const auto decoded = isBytes && !bytes.isEmpty() && bytes.size() <= preferencesByteLimit
                                 ? ClipboardPreferences::fromJson(bytes)
                                 : std::unexpected(ClipboardError::of(Kind::settings));
        if (decoded && decoded->isValid())
            m_preferences = *decoded;
        else
            m_settingsIssue = true;
    }
}

ClipboardController::~ClipboardController() {
    m_timer.stop();
    // Cancelling does not wait for the job. Its coroutine may resume after the controller is gone,
    // which is why startJob() and commit() reach it through a QPointer.
    if (m_task)
        m_task->cancel();
    m_reader->stopObserving();
}

ClipboardController* ClipboardController::pictureSource() {
    return pictureSourceSlot().data();
}

// The gate for commit() and retryUnsaved(). Neither paused monitoring nor unsaved history closes
// it.
bool ClipboardController::isReady() const {
    return m_isEnabled && m_loaded && !m_isBusy && !m_terminating && !m_needsRecovery && !m_settingsIssue;
}

// The order decides when several states hold: a controller that is busy while it needs recovery
// reports active, and failed only once the job is over.
ModuleRuntimeState ClipboardController::runtimeState() const {
    if (!m_isEnabled)
        return ModuleRuntimeState::disabled;
    if (m_isBusy || m_isMonitoring)
        return ModuleRuntimeState::active;
    if (m_needsRecovery || m_settingsIssue || m_waitsForKeychain)
        return ModuleRuntimeState::failed;
    return ModuleRuntimeState::ready;
}

// Both conditions are needed, and a retention of exactly sealingHours already seals. A history
// that ends with the session is not sealed, however long its retention.
bool ClipboardController::seals(const ClipboardPreferences& preferences) {
    return preferences.keepsHistoryAfterRestart && preferences.retentionHours >= sealingHours;
}

void ClipboardController::tellStateChanged() {
    if (onStateChanged)
        onStateChanged();
}

// An empty optional clears the message. Like the setters below, it emits only on a real change, so
// callers may set a value again without waking the listeners.
void ClipboardController::setMessage(std::optional<QString> message) {
    if (m_message == message)
        return;
    m_message = std::move(message);
    emit messageChanged();
}

void ClipboardController::publishLibrary(ClipboardLibrary library) {
    if (m_library == library)
        return;
    m_library = std::move(library);
    emit libraryChanged();
}

void ClipboardController::newRevision() {
    m_revision = QUuid::createUuid();
    emit revisionChanged();
}

void ClipboardController::setMonitoring(bool on) {
    if (m_isMonitoring == on)
        return;
    m_isMonitoring = on;
    emit isMonitoringChanged();
}

void ClipboardController::setBusy(bool busy) {
    if (m_isBusy == busy)
        return;
    m_isBusy = busy;
    emit isBusyChanged();
}

void ClipboardController::setNeedsRecovery(bool on) {
    if (m_needsRecovery == on)
        return;
    m_needsRecovery = on;
    emit needsRecoveryChanged();
}

void ClipboardController::setWaitsForKeychain(bool on) {
    if (m_waitsForKeychain == on)
        return;
    m_waitsForKeychain = on;
    emit waitsForKeychainChanged();
}

void ClipboardController::setAccess(ClipboardAccess access) {
    if (m_access == access)
        return;
    m_access = access;
    emit accessChanged();
}

// A switch that was never stored counts as off.
bool ClipboardController::storedHistoryOn() const {
    const auto stored = m_defaults.value(historyOnKey);
    return stored && stored->toBool();
}

// Repeating the current value emits no isEnabledChanged but still runs the branch below, so a
// second enable asks for a load again.
void ClipboardController::setEnabled(bool on) {
    if (m_isEnabled != on) {
        m_isEnabled = on;
        emit isEnabledChanged();
    }
    if (on) {
        pictureSourceSlot() = this;
        // After a quick off and on, the cancelled job may still be unwinding, and startJob()
        // refuses while busy. The flag lets finishJob() load once that job has settled.
        if (m_isBusy)
            m_reloadAfterSettling = true;
        else
            loadSavedClipboard();
    } else {
        stopMonitoring();
        m_timer.stop();
        if (m_task && m_isBusy)
            m_task->cancel();
        // An unchanged count means the clipboard still holds what the sequence put there: owned
        // change 41 with the board at 41 ends as stopped. At 42 something else was copied since,
        // so it ends as replaced, as it does when the sequence owns no change yet.
        if (m_pasteSequence->isRunning()) {
            if (m_pasteSequence->ownedChange() && *m_pasteSequence->ownedChange() == m_board.changeCount())
                m_pasteSequence->finishLeavingText(ClipboardPasteSequence::Outcome::stopped);
            else
                m_pasteSequence->finish(ClipboardPasteSequence::Outcome::replaced);
        }
        unload();
    }
    tellStateChanged();
}

// Leaves the stored history switch alone, so finishJob() can still read from it whether to resume.
void ClipboardController::stopMonitoring() {
    m_historyID = QUuid::createUuid();
    setMonitoring(false);
    m_lastChange.reset();
    m_reader->stopObserving();
    // Only a capture is cancelled; a save or load in progress goes on without monitoring.
    if (m_isBusy && m_kind == Operation::capture && m_task)
        m_task->cancel();
    tellStateChanged();
}

void ClipboardController::unload() {
    // The names are gathered before m_imageFiles is cleared below. Only session images are removed
    // from storage here.
    QSet<QString> sessionFiles;
    for (const ClipboardImageFile& file : std::as_const(m_imageFiles))
        if (file.form == ClipboardImageForm::session)
            sessionFiles.insert(file.name);
    if (!sessionFiles.isEmpty())
        m_storage->removeImages(sessionFiles);
    m_loaded = false;
    // Goes together with the library: were the mark left, unsavedLibraryBytes() would hand out the
    // new library as work still to be saved.
    setUnsaved(std::nullopt);
    m_unsavedRetry.stop();
    publishLibrary(ClipboardLibrary::makeNew());
    m_storedRevision.reset();
    m_legacyRevision.reset();
    m_recoveryData.reset();
    m_imageFiles.clear();
    m_historyKey.reset();
    setNeedsRecovery(false);
    setWaitsForKeychain(false);
    newRevision();
}

bool ClipboardController::isCancelled() const {
    return m_task && m_task->isCancelled();
}

// Tells a job after a wait whether it may still change state. A newer job, disabling, a quit or a
// cancel each make it false. isCancelled() looks at m_task, which is the asking job's own as long
// as the ids match.
bool ClipboardController::isCurrent(const QUuid& id) const {
    return m_operationID == id && m_isEnabled && !m_terminating && !isCancelled();
}

// Returns a null job when disabled, busy or quitting: nothing is queued, so a caller that needs
// the work done has to try again, as retryUnsaved() does.
ClipboardController::Job ClipboardController::startJob(Operation kind, const QString& phase, JobOperation operation) {
    if (!m_isEnabled || m_isBusy || m_terminating)
        return {};
    const QUuid id = QUuid::createUuid();
    m_operationID = id;
    m_kind = kind;
    auto job = std::make_shared<ClipboardJob>();
    m_task = job;
    // Id, kind, task and busy state are all set before the operation starts, because it runs at
    // once up to its first real wait and may even end before this method returns.
    setBusy(true);
    if (m_phase != phase) {
        m_phase = phase;
        emit phaseChanged();
    }
    setMessage(std::nullopt);
    tellStateChanged();
    QPointer<ClipboardController> self(this);
    startClipboardWork(operation(id), [self, id, kind, job](Done result) {
        // The failure of an outdated job, or one whose controller is gone, changes neither message
        // nor state.
        if (!result && self && self->m_operationID == id) {
            const ClipboardError& failure = result.error();
            self->setMessage(failure.kind == Kind::cancelled ? QStringLiteral("Operation cancelled.") : failure.message);
            // A failed load asks for recovery unless the key was the trouble, as a missing key
            // does not show that the stored history is damaged.
            const bool keyFailure = failure.kind == Kind::encryption || failure.kind == Kind::keychain;
            if (kind == Operation::loading && !keyFailure)
                self->setNeedsRecovery(true);
            // Applies to every kind of job: with the library marked as not loaded, isReady()
            // refuses further changes.
            if (failure.kind == Kind::identityUnavailable) {
                self->m_loaded = false;
                self->setNeedsRecovery(true);
            }
            if (kind == Operation::capture) {
                // These kinds concern the one copy, so it is skipped and monitoring goes on.
                // Kind::full, for example, gives the skip message, while Kind::storage would stop
                // monitoring, as the next copy could fail the same way.
                const bool unkeepable = failure.kind == Kind::full || failure.kind == Kind::item
                                        || failure.kind == Kind::textOnly || failure.kind == Kind::shelfType;
                if (unkeepable)
                    self->setMessage(QStringLiteral("Skipped one copy TALVORN can't keep: too large or an unsupported kind."));
                else
                    self->stopMonitoring();
            }
        }
        // Settles the controller before the job is reported finished, so whoever waits on the job
        // sees the state it left. The job finishes even when the controller is gone, or its
        // waiters would hang.
        if (self)
            self->finishJob(id);
        job->finish();
    });
    return job;
}

bool ClipboardController::isWriteFailure(const ClipboardError& failure) {
    // What the disk refused (space, a read-only folder, a step the system failed), never a refusal of
    // the library itself, a changed file or a key.
    return failure.kind == Kind::storage || failure.kind == Kind::passedOn;
}

void ClipboardController::keepUnsaved(const ClipboardLibrary& library, const ClipboardError& failure) {
    // Kept whole, images with their bytes: their files may not have been written either.
    publishLibrary(library);
    newRevision();
    // The reason alone goes to the list of unsaved work, which says the rest in its own words.
    setUnsaved(failure.message);
    setMessage(failure.message + QStringLiteral(" History goes on: TALVORN keeps new copies and saves them as soon "
                                                "as it can, also past a quit."));
    // Starting a running timer begins its interval again, so the wait counts from the latest
    // failure.
    m_unsavedRetry.start(m_unsavedRetryInterval);
}

// Gives the library in the form the preferences ask for, plain or sealed. Nothing comes back when
// all is saved, but also when encoding or sealing fails or the key is absent, so an empty result
// does not prove that all is saved.
std::optional<QByteArray> ClipboardController::unsavedLibraryBytes() const {
    if (!m_unsaved)
        return std::nullopt;
    auto encoded = m_library.encoded(m_preferences.keepsHistoryAfterRestart);
    if (!encoded)
        return std::nullopt;
    if (!seals(m_preferences))
        return *std::move(encoded);
    // Never plain text where the history is kept sealed.
    if (!m_historyKey)
        return std::nullopt;
    auto sealed = ClipboardProcessor::seal(*encoded, *m_historyKey);
    if (!sealed)
        return std::nullopt;
    return *std::move(sealed);
}

// The flag follows whether a reason is present, not its text: an empty string still marks the
// history as unsaved.
void ClipboardController::setUnsaved(std::optional<QString> reason) {
    m_unsaved = reason.has_value();
    if (reason == m_unsavedReason)
        return;
    m_unsavedReason = std::move(reason);
    emit unsavedHistoryChanged();
}

void ClipboardController::retryUnsaved() {
    if (!m_unsaved || m_terminating || !m_isEnabled)
        return;
    // Tried again once the job in hand is done; a save of a newer copy meanwhile writes it too.
    if (!isReady() || !commit(m_library, QStringLiteral("Clipboard history is saved again.")))
        m_unsavedRetry.start(m_unsavedRetryInterval);
}

// Does nothing for an outdated id or a second call. The busy state has to end first, since the
// load started further down would otherwise be refused by startJob().
void ClipboardController::finishJob(const QUuid& id) {
    if (m_operationID != id || !m_isBusy)
        return;
    setBusy(false);
    // A retry that started a job does not arm the timer itself; if the history is still unsaved
    // after it, this does.
    if (m_unsaved && !m_unsavedRetry.isActive())
        m_unsavedRetry.start(m_unsavedRetryInterval);
    // setEnabled(false) unloaded at once, but the cancelled job may have changed state while it
    // unwound, so it is cleared again.
    if (!m_isEnabled)
        unload();
    if (m_resumeHistory) {
        m_resumeHistory = false;
        if (m_loaded && !m_isMonitoring && storedHistoryOn())
            startMonitoring(false);
    }
    tellStateChanged();
    if (m_reloadAfterSettling) {
        // Cleared before loading, or the end of that load would start another one without end.
        m_reloadAfterSettling = false;
        if (m_isEnabled && !m_terminating)
            loadSavedClipboard();
    }
    // Put off to the next turn of the event loop, after this job has been reported finished; the
    // exchange makes one pending mark give one call.
    if (std::exchange(m_changePending, false))
        QTimer::singleShot(0, this, &ClipboardController::changeAnnounced);
}

// Limits are inclusive: with a limit of 100, 100 favorites pass and 101 give Kind::full. Favorites
// and history are counted apart, so one cannot use up the other's room. Size comes before
// validity, so a library that is too large is reported as full rather than as a bad item.
ClipboardController::Done ClipboardController::checkLimits(const ClipboardLibrary& library) {
    qint64 favorites = 0;
    qint64 history = 0;
    for (const ClipboardEntry& entry : library.entries)
        ++(entry.isFavorite() ? favorites : history);
    if (library.collections.size() > ClipboardLibrary::collectionLimit || favorites > ClipboardLibrary::favoriteLimit
        || history > ClipboardLibrary::historyLimit || library.payloadByteCount() > ClipboardLibrary::payloadByteLimit)
        return std::unexpected(ClipboardError::of(Kind::full));
    if (!library.isValid())
        return std::unexpected(ClipboardError::of(Kind::item));
    return {};
}

ClipboardController::Job ClipboardController::commit(const ClipboardLibrary& library, const QString& successMessage) {
    if (!isReady())
        return {};
    if (const auto limits = checkLimits(library); !limits) {
        setMessage(limits.error().message);
        return {};
    }
    return startJob(Operation::mutation, QStringLiteral("Saving Clipboard Changes"), [this, library, successMessage](QUuid id) {
        // The lambda captures nothing and takes all it needs as parameters, because a coroutine
        // copies its parameters into its own frame. Captures would stay in the closure, which is
        // destroyed while the coroutine still waits.
        return [](ClipboardController* controller, QUuid job, ClipboardLibrary changed, QString success) -> ClipboardAsync<Done> {
            QPointer<ClipboardController> self(controller);
            const ClipboardStill owned([&] { return bool(self); }, [] { return Done{}; });
            // Checked on the thread pool with a copy of its own, so the main thread is not held up
            // by large images.
            auto verifying = clipboardWait(QtConcurrent::run([changed] { return changed.verifyImages(); }));
            const auto verified = co_await owned(verifying);
            // Two layers: an empty optional means the future was cancelled, while the value inside
            // carries the outcome of the check itself.
            if (!verified)
                co_return std::unexpected(ClipboardError::of(Kind::cancelled));
            if (!*verified)
                co_return std::unexpected(verified->error());
            // The guard only proved that the controller exists. A job cancelled or replaced during
            // the wait ends here before anything is written, without an error.
            if (!self->isCurrent(job))
                co_return Done{};
            auto saving = self->persist(changed, self->m_preferences);
            const auto saved = co_await owned(saving);
            if (!saved)
                co_return std::unexpected(saved.error());
            // A false value is still a save, only without confirmed synchronization, so it changes
            // the message and is not a failure.
            if (self->isCurrent(job))
                self->setMessage(*saved ? success : QStringLiteral("Changes saved, but disk synchronization could not be confirmed."));
            co_return Done{};
        }(this, id, library, successMessage);
    });
}

ClipboardController::Job ClipboardController::refuse(ClipboardError::Kind kind) {
    setMessage(ClipboardError::of(kind).message);
    return {};
}

// The pointer leads into m_library and is good only until the library changes, so it must not be
// kept across a wait. Null when no entry has the id.
const ClipboardEntry* ClipboardController::entry(const QUuid& id) const {
    for (const ClipboardEntry& record : m_library.entries)
        if (record.id == id)
            return &record;
    return nullptr;
}

void ClipboardController::prepareForQuit() {
    // Set first: from here startJob() refuses new work and isCurrent() is false, so a running job
    // stops at its next check. The library stays loaded, so unsavedLibraryBytes() can still supply
    // it.
    m_terminating = true;
    // Otherwise finishJob() would start monitoring again when the cancelled job ends.
    m_resumeHistory = false;
    stopMonitoring();
    m_timer.stop();
    if (m_task && m_isBusy)
        m_task->cancel();
    if (m_pasteSequence->isRunning())
        m_pasteSequence->stop();
}

void ClipboardController::quitCancelled() {
    m_terminating = false;
    // A load cancelled by the quit left nothing loaded and has to run again; a loaded library only
    // needs its timer back.
    if (m_isEnabled && !m_loaded)
        loadSavedClipboard();
    else
        scheduleTimer();
}

} // namespace talvorn
