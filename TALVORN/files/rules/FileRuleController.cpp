/*
 * Holds the rule being edited and turns user commands into engine calls on the main thread. A
 * command passes its guard and goes through `startOperation`, which raises `m_busy` and makes a
 * new stop flag; `finishOperation` then copies the engine's state back and publishes it. The usual
 * order is load, save, simulate, open a review and confirm it. Confirming either runs the
 * simulated files once or starts a watch that repeats simulating and running on a clock. Changing
 * the draft drops the simulation and the review, so a confirmation applies to the rule as it was
 * simulated.
 */
#include "TALVORN/files/rules/FileRuleController.h"

#include "TALVORN/kit/QueuedContinuation.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>

namespace talvorn::files {

namespace {

using Code = FileRuleError::Code;
using Outcome = std::expected<void, FileRuleError>;

QFuture<Outcome> ready(Outcome outcome) {
    return QtFuture::makeReadyFuture(std::move(outcome));
}

QString digits(qsizetype value) {
    return QString::number(value);
}

} // namespace

FileRuleController::FileRuleController(std::shared_ptr<FileRuleServicing> engine, std::unique_ptr<FileRuleWatchClock> clock,
                                       bool automaticPolling, QObject* parent)
    : QObject(parent)
    , m_engine(std::move(engine))
    , m_automaticPolling(automaticPolling)
    , m_clock(std::move(clock)) {
    m_unsavedRetry.setSingleShot(true);
    m_unsavedRetry.setInterval(unsavedRetryInterval);
    connect(&m_unsavedRetry, &QTimer::timeout, this, [this] {
        // Busy with the user's own operation: its end arms the next try.
        if (m_unsaved && m_enabled && !m_terminating && !retrySave() && !m_busy)
            m_unsavedRetry.start();
    });
}

FileRuleController::~FileRuleController() {
    if (m_stop)
        m_stop->store(true);
    if (m_clock)
        m_clock->disarm();
    // The engine's answers are handed to this object: the running operation ends (cancelled) while it
    // still exists, and what it would publish is dropped with it.
    if (m_engine)
        m_engine->waitUntilIdle();
}

void FileRuleController::changed() {
    Q_EMIT stateChanged();
}

// An unsaved record blocks editing because the engine refuses changes until `retrySave` has
// succeeded. A watch blocks it because the watched rule is a copy taken at confirmation.
bool FileRuleController::canEdit() const {
    return m_enabled && m_loaded && !m_busy && !m_watching && !m_unsaved && !m_terminating;
}

bool FileRuleController::canChooseRule() const {
    return canEdit() && !hasEdits();
}

bool FileRuleController::canStartRule() const {
    return canChooseRule() && m_book.rules.size() < FileRuleBook::maxRules;
}

// The draft must equal a stored rule, not just share its id. A new rule has no edits against its
// baseline but is not in the book yet, so it has to be saved first.
bool FileRuleController::canSimulate() const {
    return canEdit() && !hasEdits() && std::find(m_book.rules.cbegin(), m_book.rules.cend(), m_draft) != m_book.rules.cend();
}

bool FileRuleController::canReview() const {
    return canSimulate() && m_simulation && m_simulation->rule == m_draft && !(m_book.report && m_book.report->needsReview());
}

// The order of the tests sets the priority: off hides the other states, and running work hides an
// earlier failure. A watch counts as active even between two checks.
ModuleRuntimeState FileRuleController::runtimeState() const {
    if (!m_enabled)
        return ModuleRuntimeState::disabled;
    if (m_busy || m_watching)
        return ModuleRuntimeState::active;
    if (m_failed)
        return ModuleRuntimeState::failed;
    return ModuleRuntimeState::ready;
}

QSet<QString> FileRuleController::readyReceipts(const FileRuleSimulation& simulation) {
    QSet<QString> receipts;
    for (const FileRuleCandidate& candidate : simulation.matches())
        receipts.insert(candidate.receipt);
    return receipts;
}

void FileRuleController::refresh() {
    const FileRuleEngineState state = m_engine->state();
    m_book = state.book;
    m_unsaved = state.unsaved;
}

// Looks the draft up by id, because saving gives the rule a new revision. If the id is gone, as
// after a removal, the first remaining rule opens, and an empty book gives a new rule.
void FileRuleController::refreshDraft() {
    const auto same = std::find_if(m_book.rules.cbegin(), m_book.rules.cend(),
                                   [&](const FileRule& rule) { return rule.id == m_draft.id; });
    if (same != m_book.rules.cend())
        openDraft(*same);
    else if (!m_book.rules.isEmpty())
        openDraft(m_book.rules.first());
    else
        openDraft(FileRule::newRule());
}

void FileRuleController::openDraft(const FileRule& rule) {
    m_draft = rule;
    m_baseline = rule;
    m_simulation.reset();
    m_review.reset();
}

// Callers check their guards first, since this doesn't test `m_busy`. The returned task ends after
// `finishOperation` has run, so whoever waits on it finds the result already published.
FileRuleController::Task FileRuleController::startOperation(const Operation& operation) {
    m_busy = true;
    m_failed = false;
    if (onStateChanged)
        onStateChanged();
    changed();
    // Each operation gets its own flag, shared with the cancellation callback. A stop raised for
    // one operation therefore can't cancel the next, and the flag outlives the controller if the
    // engine still holds the callback.
    auto stop = std::make_shared<std::atomic_bool>(false);
    m_stop = stop;
    const ArchiveCancellation cancellation = [stop] { return stop->load(); };
    // Settled through the event loop, never inside this call, and not at all once the controller has gone.
    Task task = thenQueued(operation(cancellation), this, [this](const Outcome& outcome) { finishOperation(outcome); });
    m_task = task;
    return task;
}

// Success keeps a running watch and the message set by the operation; an error ends the watch and
// replaces the message. A cancelled operation takes the error path too but doesn't set `m_failed`,
// so the tool isn't shown as failed.
void FileRuleController::finishOperation(const Outcome& outcome) {
    if (outcome) {
        refresh();
    } else {
        if (outcome.error().code == Code::cancelled) {
            m_message = FileRuleError::make(Code::cancelled).message;
        } else {
            m_failed = true;
            m_message = outcome.error().message;
        }
        endWatching();
        // Needed after an error too: a refused disk write has already changed the engine's book
        // and set its unsaved flag, which decides below whether the retry timer runs.
        refresh();
    }
    m_busy = false;
    m_task.reset();
    if (m_unsaved && m_enabled && !m_terminating) {
        if (!m_unsavedRetry.isActive())
            m_unsavedRetry.start();
    } else {
        m_unsavedRetry.stop();
    }
    if (onStateChanged)
        onStateChanged();
    changed();
}

// Switching off asks the running operation to stop and returns its task, so the caller can wait
// for it. Switching on loads the book if that hasn't happened yet, and otherwise returns the task
// still running, if there is one.
std::optional<FileRuleController::Task> FileRuleController::setEnabled(bool on) {
    m_enabled = on;
    if (!on) {
        stopWatching();
        m_simulation.reset();
        m_review.reset();
        if (onStateChanged)
            onStateChanged();
        changed();
        return m_task;
    }
    if (!m_loaded && !m_busy)
        if (auto task = load())
            return task;
    if (onStateChanged)
        onStateChanged();
    changed();
    return m_task;
}

// Refused while there are edits or an unsaved record, because reading the book again would replace
// them with what is on disk.
std::optional<FileRuleController::Task> FileRuleController::load() {
    if (!m_enabled || m_busy || m_unsaved || hasEdits() || m_terminating)
        return std::nullopt;
    return startOperation([this](const ArchiveCancellation&) {
        return thenQueued(m_engine->load(), this, [this](const std::expected<FileRuleBook, FileRuleError>& loaded) -> Outcome {
            if (!loaded)
                return std::unexpected(loaded.error());
            m_book = *loaded;
            m_loaded = true;
            refreshDraft();
            m_message = m_book.report && m_book.report->needsReview()
                ? QStringLiteral("Inspect the previous result and acknowledge it before running another rule.")
                : QStringLiteral("Rules are paused. Choose a rule and simulate it.");
            return {};
        });
    });
}

void FileRuleController::startNewRule() {
    if (!canStartRule())
        return;
    openDraft(FileRule::newRule());
    changed();
}

void FileRuleController::startRuleFromTemplate(const FileRule& rule) {
    if (!canStartRule())
        return;
    FileRule copy = rule;
    copy.id = QUuid::createUuid();
    copy.revision = QUuid::createUuid();
    copy.source.reset();
    copy.destination.reset();
    openDraft(copy);
    changed();
}

void FileRuleController::selectRule(const QUuid& id) {
    if (!canChooseRule())
        return;
    const auto same = std::find_if(m_book.rules.cbegin(), m_book.rules.cend(), [&](const FileRule& rule) { return rule.id == id; });
    if (same == m_book.rules.cend())
        return;
    openDraft(*same);
    changed();
}

// A simulation describes one exact draft, so it is dropped together with its review, even if
// `rule` equals the current draft.
void FileRuleController::updateDraft(const FileRule& rule) {
    if (!canEdit())
        return;
    m_draft = rule;
    m_simulation.reset();
    m_review.reset();
    changed();
}

void FileRuleController::discardChanges() {
    if (m_busy)
        return;
    m_draft = m_baseline;
    m_simulation.reset();
    m_review.reset();
    changed();
}

std::optional<FileRuleController::Task> FileRuleController::setFolder(const QString& path, bool isSource) {
    if (!canEdit())
        return std::nullopt;
    return startOperation([this, path, isSource](const ArchiveCancellation& cancellation) {
        return thenQueued(
            m_engine->folderReference(path), this,
            [this, isSource, cancellation](const std::expected<ArchiveDestination, FileRuleError>& folder) -> Outcome {
                if (!folder)
                    return std::unexpected(folder.error());
                // The tool may have been switched off or stopped while the engine was checking.
                // The late answer is then dropped without an error.
                if (!m_enabled || m_terminating || isCancelled(cancellation))
                    return {};
                if (isSource)
                    m_draft.source = *folder;
                else
                    m_draft.destination = *folder;
                m_simulation.reset();
                m_review.reset();
                return {};
            });
    });
}

// Saving gives the rule a new revision in the engine. `startRulesChange` reads it back into the
// draft, which then equals the stored rule, as `canSimulate` requires.
std::optional<FileRuleController::Task> FileRuleController::save() {
    if (!canEdit() || m_draft.validationMessage())
        return std::nullopt;
    const FileRule copy = m_draft;
    return startRulesChange([this, copy] { return m_engine->saveRule(copy); },
                            QStringLiteral("Rule saved and paused. Run a simulation to review matching files."));
}

std::optional<FileRuleController::Task> FileRuleController::remove() {
    if (!canSimulate())
        return std::nullopt;
    const QUuid id = m_draft.id;
    return startRulesChange([this, id] { return m_engine->deleteRule(id); },
                            QStringLiteral("Rule removed. Files are unchanged."));
}

std::optional<FileRuleController::Task> FileRuleController::retrySave() {
    if (m_busy || !m_unsaved || m_terminating)
        return std::nullopt;
    return startRulesChange([this] { return m_engine->retrySave(); }, QStringLiteral("File Rules record saved."));
}

FileRuleController::Task FileRuleController::startRulesChange(std::function<QFuture<Outcome>()> change,
                                                              const QString& done) {
    return startOperation([this, change = std::move(change), done](const ArchiveCancellation&) {
        return thenQueued(change(), this, [this, done](const Outcome& changed) -> Outcome {
            if (!changed)
                return changed;
            refresh();
            refreshDraft();
            m_message = done;
            return {};
        });
    });
}

std::optional<FileRuleController::Task> FileRuleController::simulate() {
    if (!canSimulate())
        return std::nullopt;
    m_review.reset();
    m_simulation.reset();
    const FileRule copy = m_draft;
    return startOperation([this, copy](const ArchiveCancellation& cancellation) {
        return thenQueued(
            m_engine->simulate(copy, cancellation), this,
            [this, cancellation](const std::expected<FileRuleSimulation, FileRuleError>& simulated) -> Outcome {
                if (!simulated)
                    return std::unexpected(simulated.error());
                if (!m_enabled || m_terminating || isCancelled(cancellation))
                    return {};
                m_simulation = *simulated;
                m_message = QStringLiteral("Simulation finished. Matches: %1; ready: %2; conflicts: %3. Files are unchanged.")
                                .arg(digits(simulated->items.size()), digits(simulated->matches().size()),
                                     digits(simulated->conflictCount()));
                return {};
            });
    });
}

// The two modes have different conditions. Running once needs at least one ready file and
// tolerates conflicts; watching needs zero conflicts but may start with no ready file. With 3
// ready files and 1 conflict, a single run can be reviewed and a watch can't.
std::optional<FileRuleReview> FileRuleController::openReview(bool watching) {
    if (!canReview() || !m_simulation)
        return std::nullopt;
    if (watching ? m_simulation->conflictCount() > 0 : m_simulation->matches().isEmpty())
        return std::nullopt;
    m_review = FileRuleReview{QUuid::createUuid(), *m_simulation, watching};
    changed();
    return m_review;
}

void FileRuleController::closeReview() {
    if (!m_review)
        return;
    m_review.reset();
    changed();
}

// Both ids must match what is open now, so a sheet left over from an earlier review does nothing.
// An empty return doesn't prove a refusal: a watch that starts also returns nothing, because its
// first check comes later.
std::optional<FileRuleController::Task> FileRuleController::confirmReview(const FileRuleReview& review) {
    if (!canReview() || !m_review || m_review->id != review.id || !m_simulation || m_simulation->id != review.simulation.id)
        return std::nullopt;
    m_review.reset();
    if (!review.watching) {
        m_simulation.reset();
        const FileRuleSimulation simulation = review.simulation;
        const QSet<QString> allowed = readyReceipts(simulation);
        return startOperation([this, simulation, allowed](const ArchiveCancellation& cancellation) {
            return runSimulation(simulation, allowed, cancellation);
        });
    }
    if (review.simulation.conflictCount() > 0) {
        changed();
        return std::nullopt;
    }
    m_watching = review.simulation.rule;
    // The reviewed simulation counts as the first check, so a file ready in it and again at the
    // first wake-up runs at that wake-up.
    m_stable = readyReceipts(review.simulation);
    m_simulation.reset();
    m_message = QStringLiteral("Watching this folder every 10 seconds. Files must be unchanged in two checks. Quit, "
                               "Pause, Off, or an error stops watching.");
    if (onStateChanged)
        onStateChanged();
    if (m_automaticPolling)
        armWatch();
    changed();
    return std::nullopt;
}

QFuture<Outcome> FileRuleController::runSimulation(const FileRuleSimulation& simulation, const QSet<QString>& allowed,
                                                   const ArchiveCancellation& cancellation) {
    QPointer<FileRuleController> self(this);
    auto progress = [self](const FileRuleReport& report) {
        // The engine reports progress from its own thread, so the update is posted to the
        // application object, which lives on the main thread. `self` is tested when the update
        // arrives, because the controller may have gone by then.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, report] {
            if (!self)
                return;
            self->m_book.report = report;
            self->changed();
        });
    };
    return thenQueued(
        m_engine->run(simulation, allowed, progress, cancellation), this,
        [this](const std::expected<FileRuleReport, FileRuleError>& ran) -> Outcome {
            if (!ran)
                return std::unexpected(ran.error());
            m_book.report = *ran;
            m_message = QStringLiteral("Completed file actions: %1 of %2. Review the result below.")
                            .arg(digits(ran->completedCount()), digits(ran->items.size()));
            if (ran->needsReview()) {
                // Cleared only when the next operation starts.
                endWatching();
                m_failed = true;
            }
            // This still counts as success, so `finishOperation` keeps the message above and
            // leaves `m_failed` as it was set.
            return {};
        });
}

// Each wake-up arms the next one. After a check, the interval counts from the end of that check,
// so if one takes 4 seconds the next begins 14 seconds after it did, and two checks never overlap.
void FileRuleController::armWatch() {
    if (!m_clock)
        return;
    QPointer<FileRuleController> self(this);
    m_clock->arm(watchInterval, [self] {
        if (!self || !self->m_watching)
            return;
        if (auto pass = self->pollWatchedFolder()) {
            pass->then([self] {
                if (self && self->m_watching)
                    self->armWatch();
            });
        } else {
            // A check due while another operation runs is skipped, not made up.
            self->armWatch();
        }
    });
}

std::optional<FileRuleController::Task> FileRuleController::pollWatchedFolder() {
    if (!m_enabled || m_busy || m_terminating || !m_watching)
        return std::nullopt;
    const FileRule rule = *m_watching;
    return startOperation([this, rule](const ArchiveCancellation& cancellation) { return watchPass(rule, cancellation); });
}

// Simulates and, if files are confirmed, runs them within the same operation, so `m_busy` stays
// set between the two and no other command slips in. `thenUnwrapped` turns the future inside a
// future into a plain one.
QFuture<Outcome> FileRuleController::watchPass(const FileRule& rule, const ArchiveCancellation& cancellation) {
    return thenUnwrapped(thenQueued(
        m_engine->simulate(rule, cancellation), this,
        [this, rule, cancellation](const std::expected<FileRuleSimulation, FileRuleError>& simulated) -> QFuture<Outcome> {
            if (!simulated)
                return ready(std::unexpected(simulated.error()));
            // An answer for a watch that has ended or been replaced meanwhile is dropped, and the
            // pass ends without an error.
            if (!m_watching || m_watching->revision != rule.revision || !m_enabled || isCancelled(cancellation))
                return ready({});
            m_simulation = *simulated;
            if (simulated->conflictCount() > 0)
                return ready(std::unexpected(FileRuleError::invalid(
                    QStringLiteral("Watching paused because a naming conflict or unsupported operation needs "
                                   "review. Run a new simulation after resolving it."))));
            const QSet<QString> current = readyReceipts(*simulated);
            // A file qualifies when its receipt was ready in the previous check as well. If the
            // last check had a and b and this one has b and c, b runs now and c waits. `m_stable`
            // becomes b and c, so c runs next time if it is still ready.
            const QSet<QString> confirmed = current & m_stable;
            m_stable = current;
            if (!confirmed.isEmpty())
                return runSimulation(*simulated, confirmed, cancellation);
            m_message = QStringLiteral("Watching \u00B7 Files waiting for a stable second check: %1.")
                            .arg(digits(current.size()));
            return ready({});
        }));
}

// Leaves the running operation and the message alone, so it can be called from within an
// operation's outcome. `stopWatching` is the one that also cancels.
void FileRuleController::endWatching() {
    m_watching.reset();
    if (m_clock)
        m_clock->disarm();
    m_stable.clear();
}

// Also raises the stop flag of an operation that has nothing to do with watching. One that ignores
// its cancellation callback, such as a save, still runs to its end.
void FileRuleController::stopWatching() {
    endWatching();
    if (m_stop)
        m_stop->store(true);
    m_review.reset();
    m_message = m_busy ? QStringLiteral("Stopping after the current file operation and saving its result\u2026")
                       : QStringLiteral("Watching paused. Completed file actions are unchanged.");
    if (onStateChanged)
        onStateChanged();
    changed();
}

// The flag goes up first, so listeners told by `stopWatching` can't start a new command. When
// idle, the returned task is already finished.
FileRuleController::Task FileRuleController::finishWatching() {
    m_terminating = true;
    stopWatching();
    if (m_task)
        return *m_task;
    return QtFuture::makeReadyFuture();
}

// Clearing the flag allows commands again but doesn't bring back a watch that `finishWatching`
// ended.
void FileRuleController::setTerminating(bool on) {
    m_terminating = on;
    changed();
}

// With `clear` false the receipts stay in the book and are passed to later simulations. With true
// they are erased along with the report.
std::optional<FileRuleController::Task> FileRuleController::acknowledgeResult(bool clear) {
    if (!canEdit() || hasEdits())
        return std::nullopt;
    m_simulation.reset();
    m_review.reset();
    return startOperation([this, clear](const ArchiveCancellation&) {
        return thenQueued(m_engine->acknowledgeResult(clear), this, [this, clear](const Outcome& done) -> Outcome {
            if (!done)
                return done;
            m_message = clear ? QStringLiteral("Result and handled-file records cleared. Matching files may run again "
                                               "after a new review.")
                              : QStringLiteral("Result acknowledged. Previously attempted files will not run again "
                                               "automatically.");
            return {};
        });
    });
}

// An empty `write` is treated like a refused clipboard.
void FileRuleController::copyResult(const std::function<bool(const QString&)>& write) {
    if (!m_book.report)
        return;
    const bool copied = write && write(m_book.report->summaryText());
    m_message = copied ? QStringLiteral("Result copied.") : QStringLiteral("The result could not be copied.");
    changed();
}

} // namespace talvorn::files
