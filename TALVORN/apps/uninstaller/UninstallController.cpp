/*
 * Runs the removal as a small state machine in which one job at a time may leave idle. A job calls
 * begin(), works in the background, and its continuation stores the result and calls finish(). The
 * calls build on each other: the record must load before a scan, a scan fills the selection,
 * makeReview() freezes it, and move() accepts only that review. Record loads and saves share one
 * worker, while scans and moves go to the engine.
 */
#include "TALVORN/apps/uninstaller/UninstallController.h"

#include "TALVORN/kit/QueuedContinuation.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace talvorn {

namespace {
using Code = UninstallError::Code;
}

UninstallController::UninstallController(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies)) {
    // With a single thread, loads and saves of the record run one after another in the order they
    // were started.
    m_journalWorker.setMaxThreadCount(1);
}

// The running job is told to stop first, then the journal work is waited for, so a save that has
// started is not cut off.
UninstallController::~UninstallController() {
    if (m_cancel)
        m_cancel->store(true);
    m_journalWorker.waitForDone();
}

QString UninstallController::cancelledMessage() {
    return QStringLiteral("Operation cancelled. Review any recorded moves below.");
}

QString UninstallController::unreadableRecordMessage() {
    return QStringLiteral("The local removal record could not be read. Try Reload Record. Existing records remain "
                          "unchanged.");
}

void UninstallController::publish() { emit changed(); }

// Every job gets a fresh flag, so an earlier stop request cannot cancel it. The message is left
// alone; callers set it beforehand when the first publish should already show it.
void UninstallController::begin(Phase phase) {
    m_phase = phase;
    m_failed = false;
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    if (onStateChanged)
        onStateChanged();
    publish();
}

// Comes last in a continuation, once the results are stored, so listeners that see idle also see
// the outcome. Only the controller's share of the flag is dropped; a job that copied it keeps its
// own.
void UninstallController::finish() {
    m_phase = Phase::idle;
    m_cancel.reset();
    if (onStateChanged)
        onStateChanged();
    publish();
}

// A cancellation is not a failure: m_failed stays as it was, and the caller's sentence is ignored.
// Otherwise that sentence replaces the error's own text.
void UninstallController::fail(const UninstallError& error, const std::optional<QString>& sentence) {
    if (error.isCancellation()) {
        m_message = cancelledMessage();
        return;
    }
    m_failed = true;
    m_message = sentence ? *sentence : error.message();
}

// Turning off drops the scan and the selection but keeps the report and the loaded state, so
// turning on again reloads only if no load has succeeded. When a load does start, begin() has
// already told the listeners, hence the early return.
void UninstallController::setEnabled(bool on) {
    m_enabled = on;
    if (!on) {
        requestStop();
        m_snapshot.reset();
        m_selected.clear();
    } else if (m_phase == Phase::idle && !m_journalReady && loadRecord()) {
        return;
    }
    if (onStateChanged)
        onStateChanged();
    publish();
}

// The first match wins: a disabled module is not shown as blocked, and a running job hides an
// earlier failure.
ModuleRuntimeState UninstallController::runtimeState() const {
    if (!m_enabled)
        return ModuleRuntimeState::disabled;
    if (m_deps.blocked)
        return ModuleRuntimeState::blocked;
    if (m_phase != Phase::idle)
        return ModuleRuntimeState::active;
    return m_failed ? ModuleRuntimeState::failed : ModuleRuntimeState::ready;
}

bool UninstallController::loadRecord() {
    // An unsaved report exists only in memory, and loading would overwrite it.
    if (!m_enabled || m_terminating || m_phase != Phase::idle || m_unsavedReport)
        return false;
    begin(Phase::loading);
    std::shared_ptr<UninstallJournaling> journal = m_deps.journal;
    auto loading = QtConcurrent::run(&m_journalWorker, [journal, tidy = m_deps.tidyAfterLoad] {
        // There are three outcomes: an error, success without a record, and success with one. The
        // tidy step runs only for the last, on the worker thread.
        auto loaded = journal->load();
        if (loaded && *loaded && tidy)
            tidy(**loaded);
        return loaded;
    });
    thenQueued(loading, this, [this](const std::expected<std::optional<UninstallReport>, UninstallError>& loaded) {
        if (loaded) {
            m_report = *loaded;
            m_journalReady = true;
            m_message.reset();
            if (m_report && m_report->needsAttention())
                m_message = QStringLiteral("Review the previous removal result and the Trash before starting "
                                           "another removal.");
        } else {
            // A failed load closes the way to scanning and reviewing until a later load succeeds.
            m_journalReady = false;
            fail(loaded.error(), unreadableRecordMessage());
        }
        finish();
    });
    return true;
}

bool UninstallController::scan(const QString& application) {
    if (!m_enabled || m_deps.blocked || m_terminating || m_phase != Phase::idle || !m_journalReady || m_unsavedReport)
        return false;
    m_snapshot.reset();
    m_selected.clear();
    m_review.reset();
    m_message = QStringLiteral("Inspecting the selected application and known related locations…");
    begin(Phase::scanning);
    // The continuation keeps its own share of the flag, so it tests the stop request of this very
    // scan.
    const UninstallServicing::Cancel cancel = m_cancel;
    QFuture<std::expected<UninstallSnapshot, UninstallError>> scanning = m_deps.engine->scan(application, cancel);
    thenQueued(scanning, this, [this, cancel](const std::expected<UninstallSnapshot, UninstallError>& scanned) {
        if (scanned) {
            // A scan can succeed after the module was turned off or a stop was asked for; its
            // result is then discarded.
            if (!m_enabled || m_terminating || cancel->load()) {
                // A dropped scan leaves no sentence about work that is no longer running.
                m_message = cancel->load() ? std::optional<QString>(cancelledMessage()) : std::nullopt;
            } else {
                m_snapshot = *scanned;
                // Only the application itself starts selected, and only when it is certain;
                // related data waits for the user's choice.
                for (const UninstallCandidate& candidate : m_snapshot->candidates)
                    if (candidate.category == UninstallCategory::application && !candidate.uncertain
                        && candidate.isSelectable())
                        m_selected.insert(candidate.id);
                m_message = QStringLiteral("Scan finished. Review each location before selecting related data.");
            }
        } else {
            fail(scanned.error());
        }
        finish();
    });
    return true;
}

void UninstallController::setSelected(const QUuid& id, bool selected) {
    if (!m_enabled || m_terminating || m_phase != Phase::idle || !m_snapshot)
        return;
    const auto found = std::find_if(m_snapshot->candidates.cbegin(), m_snapshot->candidates.cend(),
                                    [&id](const UninstallCandidate& candidate) { return candidate.id == id; });
    if (found == m_snapshot->candidates.cend() || !found->isSelectable())
        return;
    // A review describes one exact selection, so touching the selection voids it.
    m_review.reset();
    if (selected)
        m_selected.insert(id);
    else
        m_selected.remove(id);
    publish();
}

void UninstallController::clearScan() {
    if (m_phase != Phase::idle)
        return;
    m_snapshot.reset();
    m_selected.clear();
    m_review.reset();
    m_message.reset();
    publish();
}

void UninstallController::deselectAll() {
    if (m_phase != Phase::idle)
        return;
    m_selected.clear();
    m_review.reset();
    publish();
}

// Used by both makeReview() and move(), so a change between the two is caught. A report that needs
// attention blocks new removals until it is cleared or replaced.
bool UninstallController::canReview() const {
    return m_enabled && !m_deps.blocked && !m_terminating && m_phase == Phase::idle && m_journalReady
        && !m_unsavedReport && (!m_report || !m_report->needsAttention()) && !m_selected.isEmpty();
}

std::optional<UninstallReview> UninstallController::makeReview() {
    if (!canReview() || !m_snapshot)
        return std::nullopt;
    QList<QUuid> ids;
    for (const UninstallCandidate& candidate : m_snapshot->candidates)
        if (m_selected.contains(candidate.id) && candidate.isSelectable())
            ids.append(candidate.id);
    // A smaller count means that a selected id is not among the selectable candidates, and no
    // partial review is made. The ids follow the snapshot's order.
    if (ids.size() != m_selected.size())
        return std::nullopt;
    m_review = UninstallReview{QUuid::createUuid(), *m_snapshot, ids};
    publish();
    return m_review;
}

void UninstallController::dismissReview() {
    if (!m_review)
        return;
    m_review.reset();
    publish();
}

bool UninstallController::move(const UninstallReview& review, bool dataReviewed) {
    // The review must be the one the controller holds now and come from the current scan, so an
    // outdated dialog cannot start a move.
    if (!canReview() || !m_review || m_review->id != review.id || !m_snapshot || m_snapshot->id != review.snapshot.id)
        return false;
    const QSet<QUuid> ids(review.candidateIDs.begin(), review.candidateIDs.end());
    // The set comparison alone would miss repeats: the list a, a equals the selection {a} as a
    // set, but has 2 entries against 1.
    if (ids != m_selected || review.candidateIDs.size() != m_selected.size())
        return false;
    if (review.requiresDataReview() && !dataReviewed)
        return false;
    // Giving up the review here makes it valid for one move only.
    m_review.reset();
    m_handedOver = false;
    m_message = QStringLiteral("Moving the reviewed items to Trash…");
    begin(Phase::moving);
    QPointer<UninstallController> self(this);
    // The report is copied and the update queued, so the members change on the controller's own
    // thread. By the time it runs the controller may be gone or the move finished, so both are
    // tested again.
    auto reporter = [self](const UninstallReport& report) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, report] {
                // A hand-over belongs to the move that is still running.
                if (!self || self->m_phase != Phase::moving)
                    return;
                self->m_report = report;
                self->m_handedOver = true;
                emit self->changed();
            },
            Qt::QueuedConnection);
    };
    QFuture<std::expected<UninstallReport, UninstallError>> moving = m_deps.engine->move(review, m_cancel, reporter);
    thenQueued(moving, this, [this](const std::expected<UninstallReport, UninstallError>& moved) {
        if (moved) {
            m_report = *moved;
            m_unsavedReport = false;
            // A move that returns a report can still count as failed when items in it need
            // attention.
            m_failed = moved->needsAttention();
            m_message = QStringLiteral("Moved %1 of %2 reviewed items to Trash. See the result below.")
                            .arg(moved->movedCount())
                            .arg(moved->results.size());
        } else {
            // Only a report this move handed over can be unsaved; an older one is already saved.
            if (moved.error().code == Code::journal)
                m_unsavedReport = m_handedOver && m_report.has_value();
            fail(moved.error());
        }
        // The move may have changed the disk even when it failed, so the old scan is dropped and
        // the next removal needs a new one.
        m_snapshot.reset();
        m_selected.clear();
        finish();
    });
    return true;
}

// Retries the save for a report the move could not record. It does not ask whether the module is
// enabled, so the record can be kept even when it is off.
bool UninstallController::saveReport() {
    if (m_phase != Phase::idle || m_terminating || !m_unsavedReport || !m_report)
        return false;
    begin(Phase::saving);
    std::shared_ptr<UninstallJournaling> journal = m_deps.journal;
    QFuture<std::expected<void, UninstallError>> saving =
        QtConcurrent::run(&m_journalWorker, [journal, report = *m_report] { return journal->save(report); });
    thenQueued(saving, this, [this](const std::expected<void, UninstallError>& saved) {
        if (saved) {
            m_unsavedReport = false;
            m_message = QStringLiteral("Removal record saved.");
            m_failed = false;
        } else {
            // The report stays marked as unsaved, so the save can be tried again.
            fail(saved.error(), UninstallError{Code::journal}.message());
        }
        finish();
    });
    return true;
}

bool UninstallController::clearRecord(bool confirmed) {
    if (m_phase != Phase::idle || m_terminating || !m_journalReady || !m_report || !confirmed)
        return false;
    begin(Phase::saving);
    std::shared_ptr<UninstallJournaling> journal = m_deps.journal;
    QFuture<std::expected<void, UninstallError>> clearing =
        QtConcurrent::run(&m_journalWorker, [journal] { return journal->save(std::nullopt); });
    // Saving an empty value is what clears the record. The report in memory goes only after that
    // succeeded, so a failure leaves it on show.
    thenQueued(clearing, this, [this](const std::expected<void, UninstallError>& saved) {
        if (saved) {
            m_report.reset();
            m_unsavedReport = false;
            m_failed = false;
            m_message = QStringLiteral("Removal record cleared. Items in Trash are unchanged.");
        } else {
            fail(saved.error(), UninstallError{Code::journal}.message());
        }
        finish();
    });
    return true;
}

void UninstallController::copyResult() {
    if (!m_report)
        return;
    // Without a copy function the result is reported as not copied.
    const bool copied = m_deps.copyText && m_deps.copyText(m_report->summaryText());
    m_message = copied ? QStringLiteral("Removal result copied.") : QStringLiteral("The result could not be copied. Try again.");
    publish();
}

// This is only a request: the phase stays until the job's own continuation ends it, and moves
// already made are kept. The open review is dropped even when nothing runs.
void UninstallController::requestStop() {
    m_review.reset();
    if (m_cancel)
        m_cancel->store(true);
    if (m_phase != Phase::idle)
        m_message = QStringLiteral("Stopping after the current operation. Completed moves will still be recorded.");
    publish();
}

// Blocks new jobs but does not cancel a running one; requestStop() does that.
void UninstallController::setTerminating(bool on) {
    m_terminating = on;
    publish();
}

} // namespace talvorn
