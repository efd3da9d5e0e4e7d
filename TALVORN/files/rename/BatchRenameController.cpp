/*
 * Keeps the state of a batch rename on the main thread and passes the file work to an engine on a
 * single worker thread. An operation checks its guard, copies what it needs and goes through
 * `start`, which marks the controller busy, runs the engine call and queues the outcome back; a
 * publisher then updates the state and `finishWork` ends the run. Two ids tell what is stale: the
 * generation names the current operation, the selection revision the current files and options. A
 * hand-off from the Shelf has its own stop source and ends in one decision.
 */
#include "TALVORN/files/rename/BatchRenameController.h"

#include "TALVORN/output/FileJobExecution.h"
#include "TALVORN/kit/QueuedContinuation.h"
#include "platform/defaults/Defaults.h"

#include <QFileInfo>
#include <QPointer>
#include <QPromise>
#include <QTimer>

#include <utility>

namespace talvorn::files {

namespace {

// Three changes and one entry with an issue read "3 ready · 1 blocked"; `canApply` refuses such a
// preview until no issue is left.
QString previewMessage(const RenamePreview& preview) {
    return QStringLiteral("%1 ready \u00B7 %2 blocked. Review every name before applying.")
        .arg(preview.changeCount())
        .arg(preview.issueCount());
}

const QString previewCancelled = QStringLiteral("Preview cancelled. No files were changed.");
const QString selectionReplaced = QStringLiteral("Create a preview to review every resulting file name.");

} // namespace

RenameOptions BatchRenameController::defaultOptions() {
    return RenameOptions{};
}

BatchRenameController::BatchRenameController(platform::Defaults& defaults, std::shared_ptr<BatchRenaming> engine,
                                             QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_engine(std::move(engine)) {
    // One thread makes the engine calls run one after another, and an expiry of -1 keeps that
    // thread from ending while idle.
    m_worker.setMaxThreadCount(1);
    m_worker.setExpiryTimeout(-1);
    m_options = defaultOptions();
    // Saved options that can't be used are left in the store as they are, until the user changes one.
    if (const std::optional<QVariant> stored = m_defaults.value(QString(optionsKey))) {
        const QByteArray bytes = stored->toByteArray();
        // The size is tested before decoding: 8192 bytes are still decoded, 8193 leave the
        // defaults set above.
        if (bytes.size() <= maxStoredOptionsBytes) {
            if (std::optional<RenameOptions> decoded = RenameOptions::decode(bytes); decoded && decoded->isValid())
                m_options = *decoded;
        }
    }
    // The date option never outlives a launch.
    m_options.date = defaultOptions().date;
}

// Both stops are requested before the members go, so an engine call that looks at its token can
// return early and shorten the wait for the worker. An outcome still queued finds its QPointer
// null and is dropped.
BatchRenameController::~BatchRenameController() {
    if (m_shelfStop)
        m_shelfStop->request_stop();
    if (m_stop)
        m_stop->request_stop();
}

void BatchRenameController::changed() {
    Q_EMIT stateChanged();
}

void BatchRenameController::notifyRuntime() {
    if (onStateChanged)
        onStateChanged();
}

// The gate shared by the engine operations and the edits of the file list. `setOptions` and
// `cancel` do not ask it, so both work during a run.
bool BatchRenameController::canStart() const {
    return m_enabled && !m_busy && !m_receivingShelfFiles && !m_preparingToQuit;
}

bool BatchRenameController::canApply() const {
    // A record error or an open item blocks a new batch because its receipt would replace the one
    // in `m_receipt` that `undo` still needs.
    return canStart() && m_preview && m_preview->changeCount() >= 1 && m_preview->issueCount() == 0 && !m_recordError &&
           !hasOpenRecord();
}

// The order of the tests decides: a tool turned off during a run reports disabled at once, and a
// record error shows only when nothing is running.
ModuleRuntimeState BatchRenameController::runtimeState() const {
    if (!m_enabled)
        return ModuleRuntimeState::disabled;
    if (m_busy || m_receivingShelfFiles)
        return ModuleRuntimeState::active;
    if (m_recordError)
        return ModuleRuntimeState::failed;
    return ModuleRuntimeState::ready;
}

void BatchRenameController::setEnabled(bool on) {
    m_selectionRevision = QUuid::createUuid();
    // Set before the calls below, since `loadLastRecord` asks `canStart`, which reads it.
    m_enabled = on;
    if (!on)
        cancel();
    else if (!m_busy && !m_receivingShelfFiles)
        loadLastRecord();
    changed();
    notifyRuntime();
}

BatchRenameController::Work BatchRenameController::beginWork(bool mutating, bool readingRecord) {
    m_generation = QUuid::createUuid();
    m_busy = true;
    m_mutating = mutating;
    m_readingRecord = readingRecord;
    m_message.reset();
    // A requested stop cannot be taken back, so each run gets a new source; with a shared one, the
    // run after a cancel would start out cancelled.
    m_stop = std::make_shared<std::stop_source>();
    notifyRuntime();
    return {m_generation, m_stop};
}

void BatchRenameController::finishWork(const QUuid& generation) {
    if (generation != m_generation)
        return;
    // The flags are cleared before the notices go out, so a listener that asks `canStart` from
    // inside the signal finds the controller idle.
    m_busy = false;
    m_mutating = false;
    m_readingRecord = false;
    m_task.reset();
    m_stop.reset();
    changed();
    notifyRuntime();
}

// The operation frame: the engine call on the worker with copies only, then its outcome published on
// the main thread while the controller still exists and the operation is still the current one.
template <typename Result, typename Call, typename Publish>
BatchRenameController::Task BatchRenameController::start(bool mutating, bool readingRecord, Call call, Publish publish) {
    const Work work = beginWork(mutating, readingRecord);
    // The worker's call holds its own references to the engine and the stop source and does not
    // use `this`, so members may change or go while it runs.
    std::shared_ptr<BatchRenaming> engine = m_engine;
    std::shared_ptr<std::stop_source> stop = work.stop;
    QFuture<Result> running = runOnExecutor(m_worker, [engine, stop, call = std::move(call)]() mutable {
        return call(*engine, stop->get_token());
    });
    QPointer<BatchRenameController> self(this);
    const QUuid generation = work.generation;
    // Queued: the job is recorded as running before its outcome can be published and cleared.
    Task task = thenQueued(running, fileJobContinuationContext(), [self, stop, generation, publish = std::move(publish)](const Result& result) {
        if (!self || self->m_generation != generation)
            return;
        // The publisher runs while `m_busy` is still true, so `canStart` refuses a new operation
        // from inside it. `finishWork` then announces the outcome and the idle state together.
        publish(*self, result, stop->stop_requested());
        self->finishWork(generation);
    });
    m_task = task;
    changed();
    return task;
}

void BatchRenameController::chooseFiles(const QStringList& paths) {
    if (!canStart() || paths.isEmpty() || paths.size() > RenameOptions::maxBatch) {
        m_message = RenameError::messageOf(RenameError::Code::chooseFiles);
        changed();
        return;
    }
    replaceSelection(paths);
}

// Makes no checks of its own; callers have made them. The preview must go with the old list, or
// `apply` would rename files that are no longer shown as chosen.
void BatchRenameController::replaceSelection(const QStringList& paths) {
    m_selectionRevision = QUuid::createUuid();
    m_files = paths;
    m_filesFollowedRun = false;
    m_preview.reset();
    m_message = selectionReplaced;
    changed();
}

void BatchRenameController::clearSelection() {
    if (!canStart())
        return;
    m_selectionRevision = QUuid::createUuid();
    m_files.clear();
    m_filesFollowedRun = false;
    m_preview.reset();
    m_message.reset();
    changed();
}

void BatchRenameController::removeFiles(const QStringList& paths) {
    if (!canStart())
        return;
    QStringList kept;
    for (const QString& file : std::as_const(m_files))
        if (!paths.contains(file))
            kept.append(file);
    // No path matched, so the list is unchanged and its preview stays valid.
    if (kept.size() == m_files.size())
        return;
    // An emptied list goes through `clearSelection`, which also clears the message;
    // `replaceSelection` would ask for a preview that `createPreview` refuses without files.
    if (kept.isEmpty()) {
        clearSelection();
        return;
    }
    replaceSelection(kept);
}

void BatchRenameController::resetOptions() {
    if (!canStart())
        return;
    setOptions(defaultOptions());
}

void BatchRenameController::setOptions(const RenameOptions& options) {
    m_options = options;
    m_selectionRevision = QUuid::createUuid();
    m_preview.reset();
    // During a run the message belongs to that run, so an edit leaves it alone. The new revision
    // is what later keeps the running preview from being shown.
    if (!m_busy) {
        if (m_files.isEmpty())
            m_message.reset();
        else
            m_message = QStringLiteral("Options changed. Create a new preview.");
    }
    // An invalid value is kept on screen but never stored: the last valid one stays.
    if (options.isValid())
        (void)m_defaults.setValue(QString(optionsKey), options.encoded());
    changed();
}

std::optional<BatchRenameController::Task> BatchRenameController::createPreview() {
    if (!canStart() || m_files.isEmpty())
        return std::nullopt;
    const QStringList paths = m_files;
    const RenameOptions options = m_options;
    // A preview made for options or files changed while it ran is dropped, so what is shown always
    // belongs to the options shown.
    const QUuid revision = m_selectionRevision;
    // Dropped before the run, so a failed or cancelled attempt leaves no older preview that
    // `apply` could accept.
    m_preview.reset();
    using Result = std::expected<RenamePreview, RenameError>;
    return start<Result>(
        false, false,
        [paths, options](BatchRenaming& engine, std::stop_token stop) { return engine.preview(paths, options, stop); },
        [revision](BatchRenameController& self, const Result& result, bool cancelled) {
            // Tested before the revision because `cancel` changes that too: in the other order a
            // cancelled preview would end silently, without its message.
            if (cancelled || (!result && result.error().code == RenameError::Code::cancelled)) {
                self.m_message = previewCancelled;
                return;
            }
            if (!result) {
                self.m_message = result.error().message;
                return;
            }
            if (self.m_selectionRevision != revision)
                return;
            self.m_preview = *result;
            self.m_message = previewMessage(*result);
        });
}

std::optional<BatchRenameController::Task> BatchRenameController::apply() {
    if (!canApply())
        return std::nullopt;
    const RenamePreview preview = *m_preview;
    using Result = std::expected<RenameReceipt, RenameError>;
    return start<Result>(
        true, false, [preview](BatchRenaming& engine, std::stop_token stop) { return engine.apply(preview, stop); },
        [](BatchRenameController& self, const Result& result, bool) {
            // The stop flag is ignored because a batch stopped part way still returns a receipt
            // with its completed renames. The sentence here is for a stop that came before the
            // first rename.
            self.takeReceipt(result, QStringLiteral("Cancelled before renaming. No files were changed."));
        });
}

std::optional<BatchRenameController::Task> BatchRenameController::undo() {
    if (!canStart() || !m_receipt || m_recordError)
        return std::nullopt;
    const RenameReceipt record = *m_receipt;
    using Result = std::expected<RenameReceipt, RenameError>;
    return start<Result>(
        true, false, [record](BatchRenaming& engine, std::stop_token stop) { return engine.undo(record, stop); },
        [](BatchRenameController& self, const Result& result, bool) { self.takeReceipt(result, std::nullopt); });
}

void BatchRenameController::takeReceipt(const std::expected<RenameReceipt, RenameError>& result,
                                        const std::optional<QString>& cancelled) {
    // Spent after a failure as well, so the same preview cannot be applied twice.
    m_preview.reset();
    if (result) {
        m_receipt = *result;
        m_message = result->message;
        // The chosen files are followed to the names they have now, so the list (and a preview made
        // after Keep New Names) finds each file where the rename or its undo left it.
        for (QString& file : m_files) {
            // Read once per file, so the comparisons use the name from before this receipt. If a
            // and b had swapped names, each path would move one step and not back again.
            const QFileInfo info(file);
            // Symbolic links in the folder are resolved before it is compared with `parentPath`,
            // and a followed file is then listed under the resolved folder.
            const QString folder = QFileInfo(info.path()).canonicalFilePath();
            for (const RenameReceiptItem& item : result->items) {
                if (item.entry.parentPath != folder)
                    continue;
                // For an entry from a.txt to b.txt, the outcome renamed turns a.txt in the list
                // into b.txt, and undone turns b.txt back into a.txt. Other outcomes leave the
                // path alone.
                const bool renamed = item.outcome == RenameOutcome::renamed && info.fileName() == item.entry.originalName;
                const bool undone = item.outcome == RenameOutcome::undone && info.fileName() == item.entry.proposedName;
                if (renamed || undone) {
                    file = folder + QLatin1Char('/') + (renamed ? item.entry.proposedName : item.entry.originalName);
                    m_filesFollowedRun = true;
                    break;
                }
            }
        }
    } else if (cancelled && result.error().code == RenameError::Code::cancelled) {
        m_message = *cancelled;
    } else {
        m_message = result.error().message;
    }
}

// Only requests a stop: the busy flags stay until the run's continuation reaches `finishWork`. The
// sentence for a mutating run is interim and gives way to the one from `takeReceipt`.
void BatchRenameController::cancel() {
    m_selectionRevision = QUuid::createUuid();
    if (m_shelfStop)
        m_shelfStop->request_stop();
    if (m_stop)
        m_stop->request_stop();
    if (m_mutating)
        m_message = QStringLiteral("Stopping after the current file. Completed changes remain in the rename record.");
    changed();
}

void BatchRenameController::loadLastRecord() {
    if (!canStart())
        return;
    using Result = std::expected<std::optional<RenameReceipt>, RenameError>;
    // Marked as reading the record, the one kind of busy state in which `receiveShelfFiles` still
    // accepts files.
    start<Result>(
        false, true, [](BatchRenaming& engine, std::stop_token) { return engine.loadRecord(); },
        [](BatchRenameController& self, const Result& result, bool) {
            if (result) {
                self.m_receipt = *result;
                self.m_recordError.reset();
                // A batch the program did not live to finish says so as soon as its record is read.
                if (self.m_receipt && !self.m_receipt->message && self.m_receipt->hasOpenItems())
                    self.m_message = self.m_receipt->summary();
            } else {
                // Blocks `apply`, `undo` and Shelf files until a load or a clear succeeds.
                // `clearRecord` does not test it and so remains a way out.
                self.m_recordError = result.error().message;
            }
        });
}

std::optional<BatchRenameController::Task> BatchRenameController::clearRecord() {
    if (!canStart())
        return std::nullopt;
    using Result = std::expected<void, RenameError>;
    return start<Result>(
        false, false, [](BatchRenaming& engine, std::stop_token) { return engine.clearRecord(); },
        [](BatchRenameController& self, const Result& result, bool) {
            if (result) {
                self.m_receipt.reset();
                self.m_recordError.reset();
                self.m_message = QStringLiteral("Last rename record cleared. Files were not changed.");
            } else {
                self.m_message = result.error().message;
            }
        });
}

std::optional<BatchRenameController::Task> BatchRenameController::exportRecord(const QString& destination) {
    if (!canStart())
        return std::nullopt;
    using Result = std::expected<void, RenameError>;
    // The engine reads the stored record itself, so `m_receipt` is neither passed nor changed.
    return start<Result>(
        false, false,
        [destination](BatchRenaming& engine, std::stop_token stop) { return engine.exportRecord(destination, stop); },
        [](BatchRenameController& self, const Result& result, bool) {
            self.m_message = result ? QStringLiteral("Rename record exported.") : result.error().message;
        });
}

bool BatchRenameController::canAcceptShelfFiles() const {
    return !m_busy && !m_receivingShelfFiles && !m_preparingToQuit && !m_recordError && !hasOpenRecord();
}

std::optional<BatchRenameController::Task> BatchRenameController::receiveShelfFiles(const QList<QUrl>& files) {
    if (!m_enabled || m_preparingToQuit || m_mutating || m_receivingShelfFiles || (m_busy && !m_readingRecord) ||
        files.isEmpty() || files.size() > RenameOptions::maxBatch)
        return std::nullopt;
    QStringList paths;
    for (const QUrl& file : files) {
        // One URL that is not a local file refuses the whole hand-off, before any state has
        // changed.
        if (!file.isLocalFile())
            return std::nullopt;
        paths.append(file.toLocalFile());
    }
    std::optional<Task> loading = m_task;
    const QUuid generation = m_generation;
    const QUuid revision = m_selectionRevision;
    // From here `canStart` is false, so no operation can begin between this call and the decision.
    m_receivingShelfFiles = true;
    m_shelfStop = std::make_shared<std::stop_source>();
    notifyRuntime();

    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    const Task handoff = promise->future();
    m_shelfTask = handoff;
    QPointer<BatchRenameController> self(this);
    // The promise is finished even if the controller is gone by then, so whoever waits on the
    // hand-off is released.
    const auto decide = [self, promise, paths, generation, revision] {
        if (self)
            self->decideShelfHandoff(paths, generation, revision);
        promise->finish();
    };
    // A record still loading is waited for, so the hand-off acts on the loaded record. Either way the
    // decision comes after this call has returned, so the caller sees the hand-off under way.
    if (loading)
        static_cast<void>(thenQueued(*loading, fileJobContinuationContext(), decide));
    else
        QTimer::singleShot(0, this, decide);
    changed();
    return handoff;
}

void BatchRenameController::decideShelfHandoff(const QStringList& paths, const QUuid& generation, const QUuid& revision) {
    const bool cancelled = !m_shelfStop || m_shelfStop->stop_requested();
    // Everything is tested again because time has passed: an options edit, a cancel or a switch
    // off in between gives a new revision, and the files are then not taken.
    if (cancelled || !m_enabled || m_preparingToQuit || m_busy || m_generation != generation ||
        m_selectionRevision != revision) {
        if (m_enabled)
            m_message = QStringLiteral("Files from Shelf were not selected because the rename workspace changed or the "
                                       "handoff was cancelled. Try again from Shelf.");
    } else if (m_recordError || hasOpenRecord()) {
        m_message = QStringLiteral("Files from Shelf were not selected. Review the last rename record and resolve any "
                                   "recovery error first.");
    } else {
        replaceSelection(paths);
    }
    // Reached from all three branches; without it the receiving flag would stay set and `canStart`
    // would stay false.
    endShelfHandoff();
}

void BatchRenameController::endShelfHandoff() {
    m_receivingShelfFiles = false;
    m_shelfTask.reset();
    m_shelfStop.reset();
    changed();
    notifyRuntime();
}

BatchRenameController::Task BatchRenameController::cancelForQuit() {
    // Set before `cancel`, whose signal could otherwise lead a listener to start new work.
    m_preparingToQuit = true;
    cancel();
    std::optional<Task> running = m_task;
    std::optional<Task> handoff = m_shelfTask;
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    // The hand-off is waited for after the running task, as it may itself be waiting for that
    // task's record load. With neither present, the returned future is already finished.
    auto afterHandoff = [promise, handoff]() mutable {
        if (!handoff) {
            promise->finish();
            return;
        }
        thenQueued(*handoff, fileJobContinuationContext(), [promise] { promise->finish(); });
    };
    if (running)
        thenQueued(*running, fileJobContinuationContext(), afterHandoff);
    else
        afterHandoff();
    return promise->future();
}

} // namespace talvorn::files
