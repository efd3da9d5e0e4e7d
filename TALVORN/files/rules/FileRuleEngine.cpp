/*
 * Carries out the rule operations on a single worker thread and keeps the rule book, which
 * `m_mutex` guards. `enter` reserves the engine for one operation, `start` queues the work and
 * `finish` frees the engine; a second operation that asks in between is refused, not queued. Rule
 * changes are made in memory and then written by `persist`; after a failed write, `enter` refuses
 * until `retrySave` succeeds. A simulation leaves its id in `m_issued`, which `run` uses up, so
 * one simulation can't run twice. `runFiles` records each file on disk before and after acting on
 * it.
 */
#include "TALVORN/files/rules/FileRuleEngine.h"

#include <QMutexLocker>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace talvorn::files {

namespace {

using Code = FileRuleError::Code;

std::unexpected<FileRuleError> fail(Code code) {
    return std::unexpected(FileRuleError::make(code));
}

template <typename T>
QFuture<std::expected<T, FileRuleError>> refused(const FileRuleError& error) {
    return QtFuture::makeReadyFuture(std::expected<T, FileRuleError>(std::unexpected(error)));
}

bool holdsRule(const FileRuleBook& book, const FileRule& rule) {
    return std::find(book.rules.cbegin(), book.rules.cend(), rule) != book.rules.cend();
}

} // namespace

FileRuleEngine::FileRuleEngine(std::shared_ptr<FileRuleFileOperating> files, std::shared_ptr<FileRuleStore> store)
    : m_files(std::move(files))
    , m_store(std::move(store)) {
    m_executor.setMaxThreadCount(1);
    m_executor.setExpiryTimeout(-1);
}

// Queued work holds a bare `this`, so it must end before the members go.
FileRuleEngine::~FileRuleEngine() {
    m_executor.waitForDone();
}

// `finish` comes before the result is handed over, so whoever receives the result can start the
// next operation at once, as the controller's watch does when it follows a simulation with a run.
template <typename T, typename Work>
FileRuleServicing::Result<T> FileRuleEngine::start(Work work) {
    return QtConcurrent::run(&m_executor, [this, work = std::move(work)]() mutable {
        std::expected<T, FileRuleError> result = work();
        finish();
        return result;
    });
}

// Once this returns nothing, `m_busy` is set, and the caller must either reach `start` or clear it
// by hand when it refuses. Otherwise later operations would be refused as well.
std::optional<FileRuleError> FileRuleEngine::enter(bool needsLoaded, Code refusal) {
    const QMutexLocker lock(&m_mutex);
    if (m_busy || m_unsaved || (needsLoaded && !m_loaded))
        return FileRuleError::make(refusal);
    m_busy = true;
    return std::nullopt;
}

void FileRuleEngine::finish() {
    const QMutexLocker lock(&m_mutex);
    m_busy = false;
}

// Saves a copy so that the mutex isn't held during the disk write and `state` needn't wait for it;
// `m_busy` keeps other operations off the book meanwhile. A failed write doesn't undo the change
// in memory. It sets the unsaved flag, which the next good write clears.
std::expected<void, FileRuleError> FileRuleEngine::persist() {
    FileRuleBook copy;
    {
        const QMutexLocker lock(&m_mutex);
        copy = m_book;
    }
    const auto saved = m_store->save(copy);
    const QMutexLocker lock(&m_mutex);
    m_unsaved = !saved;
    if (!saved)
        return std::unexpected(saved.error());
    return {};
}

FileRuleEngineState FileRuleEngine::state() const {
    const QMutexLocker lock(&m_mutex);
    return {m_book, m_unsaved};
}

FileRuleServicing::Result<FileRuleBook> FileRuleEngine::load() {
    if (auto refusal = enter(false, Code::busy))
        return refused<FileRuleBook>(*refusal);
    return start<FileRuleBook>([this]() -> std::expected<FileRuleBook, FileRuleError> {
        auto book = m_store->load();
        if (!book)
            return book;
        const QMutexLocker lock(&m_mutex);
        m_book = *book;
        m_loaded = true;
        m_issued.reset();
        return book;
    });
}

// `change` runs at once on the calling thread with the mutex held, so it must not call anything
// that locks it. There is no rollback, so it has to refuse before it touches the book.
FileRuleServicing::Result<void> FileRuleEngine::changeBook(
    const std::function<std::optional<FileRuleError>(FileRuleBook& book)>& change) {
    if (auto refusal = enter(true, Code::store))
        return refused<void>(*refusal);
    {
        const QMutexLocker lock(&m_mutex);
        if (auto refusal = change(m_book)) {
            m_busy = false;
            return refused<void>(*refusal);
        }
        m_issued.reset();
    }
    return start<void>([this] { return persist(); });
}

FileRuleServicing::Result<void> FileRuleEngine::saveRule(FileRule rule) {
    return changeBook([&rule](FileRuleBook& book) -> std::optional<FileRuleError> {
        if (const auto message = rule.validationMessage())
            return FileRuleError::invalid(*message);
        if (book.report && book.report->needsReview())
            return FileRuleError::make(Code::review);
        rule.revision = QUuid::createUuid();
        const auto same = std::find_if(book.rules.begin(), book.rules.end(),
                                       [&](const FileRule& stored) { return stored.id == rule.id; });
        if (same != book.rules.end())
            *same = rule;
        else if (book.rules.size() >= FileRuleBook::maxRules)
            return FileRuleError::make(Code::limit);
        else
            book.rules.append(rule);
        return std::nullopt;
    });
}

FileRuleServicing::Result<void> FileRuleEngine::deleteRule(QUuid id) {
    return changeBook([id](FileRuleBook& book) -> std::optional<FileRuleError> {
        book.rules.removeIf([&](const FileRule& rule) { return rule.id == id; });
        return std::nullopt;
    });
}

// Removing the report is what lets `run` and `saveRule` through again after a result that needed
// review.
FileRuleServicing::Result<void> FileRuleEngine::acknowledgeResult(bool clearRecords) {
    return changeBook([clearRecords](FileRuleBook& book) -> std::optional<FileRuleError> {
        book.report.reset();
        if (clearRecords)
            book.receipts.clear();
        return std::nullopt;
    });
}

// Can't use `enter`, which refuses while a record is unsaved, the very state this needs.
FileRuleServicing::Result<void> FileRuleEngine::retrySave() {
    {
        const QMutexLocker lock(&m_mutex);
        if (m_busy || !m_loaded || !m_unsaved)
            return refused<void>(FileRuleError::make(Code::store));
        m_busy = true;
    }
    return start<void>([this] { return persist(); });
}

// The receipts are copied so the worker needs no lock while it simulates. The old id is dropped
// before the work begins and the new one is set only after an uncancelled success, so a failed
// simulation leaves nothing to run.
FileRuleServicing::Result<FileRuleSimulation> FileRuleEngine::simulate(FileRule rule, ArchiveCancellation cancellation) {
    if (auto refusal = enter(true, Code::store))
        return refused<FileRuleSimulation>(*refusal);
    QSet<QString> receipts;
    {
        const QMutexLocker lock(&m_mutex);
        if (!holdsRule(m_book, rule)) {
            m_busy = false;
            return refused<FileRuleSimulation>(FileRuleError::make(Code::changed));
        }
        m_issued.reset();
        receipts = m_book.receipts;
    }
    return start<FileRuleSimulation>(
        [this, rule, receipts, cancellation]() -> std::expected<FileRuleSimulation, FileRuleError> {
            auto simulation = m_files->simulate(rule, receipts, QDateTime::currentDateTime(), cancellation);
            if (!simulation)
                return simulation;
            if (isCancelled(cancellation))
                return fail(Code::cancelled);
            const QMutexLocker lock(&m_mutex);
            m_issued = simulation->id;
            return simulation;
        });
}

// Accepts the latest issued simulation if its rule is still stored and the allowed receipts are a
// non-empty part of its ready files. A refusal goes through `reject`, which frees the engine
// because `start` isn't reached.
FileRuleServicing::Result<FileRuleReport> FileRuleEngine::run(FileRuleSimulation simulation, QSet<QString> allowed,
                                                              Progress progress, ArchiveCancellation cancellation) {
    if (auto refusal = enter(true, Code::store))
        return refused<FileRuleReport>(*refusal);
    {
        const QMutexLocker lock(&m_mutex);
        const auto reject = [this](Code code) {
            m_busy = false;
            return refused<FileRuleReport>(FileRuleError::make(code));
        };
        QSet<QString> matches;
        for (const FileRuleCandidate& candidate : simulation.matches())
            matches.insert(candidate.receipt);
        if (!m_issued || *m_issued != simulation.id || !holdsRule(m_book, simulation.rule) || allowed.isEmpty()
            || !matches.contains(allowed))
            return reject(Code::changed);
        if (m_book.report && m_book.report->needsReview())
            return reject(Code::review);
        const qsizetype selected = std::ranges::count_if(
            simulation.matches(), [&](const FileRuleCandidate& candidate) { return allowed.contains(candidate.receipt); });
        // A file can add two receipts: its own before the action and the one `perform` returns.
        // With 10 stored and 3 selected files, 2 * 3 + 10 = 16 must fit. Checking here keeps the
        // limit from being passed halfway through a run.
        if (2 * selected + m_book.receipts.size() > FileRuleBook::maxReceipts)
            return reject(Code::limit);
        // From here on this simulation can't run a second time.
        m_issued.reset();
    }
    return start<FileRuleReport>([this, simulation = std::move(simulation), allowed = std::move(allowed),
                                  progress = std::move(progress), cancellation = std::move(cancellation)] {
        return runFiles(simulation, allowed, progress, cancellation);
    });
}

std::expected<FileRuleReport, FileRuleError> FileRuleEngine::runFiles(const FileRuleSimulation& simulation,
                                                                       const QSet<QString>& allowed, const Progress& progress,
                                                                       const ArchiveCancellation& cancellation) {
    const FileRule& rule = simulation.rule;
    QList<FileRuleCandidate> selected;
    for (const FileRuleCandidate& candidate : simulation.matches())
        if (allowed.contains(candidate.receipt))
            selected.append(candidate);

    // The selected files are all checked before the first is acted on. A failure or a cancel here
    // returns an error with the stored report and receipts unchanged.
    for (const FileRuleCandidate& candidate : std::as_const(selected)) {
        if (isCancelled(cancellation))
            return fail(Code::cancelled);
        if (auto checked = m_files->recheck(candidate, rule); !checked)
            return std::unexpected(checked.error());
    }

    FileRuleReport report;
    report.rule = rule.name;
    report.action = rule.action;
    const QString sourcePath = rule.source ? rule.source->path : QString();
    const QString outputPath = fileRuleActionWritesOutput(rule.action) && rule.destination ? rule.destination->path
                                                                                            : sourcePath;
    for (const FileRuleCandidate& candidate : std::as_const(selected))
        report.items.append({sourcePath + QLatin1Char('/') + candidate.name,
                             outputPath + QLatin1Char('/') + candidate.outputName, FileRuleResultState::unattempted,
                             std::nullopt});
    const auto publish = [&](bool withReceipt, const QString& receipt, bool removeReceipt) {
        const QMutexLocker lock(&m_mutex);
        if (withReceipt)
            m_book.receipts.insert(receipt);
        if (removeReceipt)
            m_book.receipts.remove(receipt);
        m_book.report = report;
    };
    const auto saveAndTell = [&]() -> std::expected<void, FileRuleError> {
        // Written first, told second: a listener doesn't hear of a state that the disk has
        // refused.
        if (auto saved = persist(); !saved)
            return saved;
        if (progress)
            progress(report);
        return {};
    };
    const auto reach = [&](Step step) {
        if (m_stepHook)
            m_stepHook(step);
    };

    for (qsizetype i = 0; i < selected.size(); ++i) {
        const FileRuleCandidate& candidate = selected.at(i);
        if (isCancelled(cancellation))
            break;
        // The file is marked pending and its receipt stored before the action, so if the process
        // ends during it, the record still shows the attempt. If this write fails, the action
        // isn't started.
        report.items[i].state = FileRuleResultState::pending;
        publish(true, candidate.receipt, false);
        if (auto saved = saveAndTell(); !saved)
            return std::unexpected(saved.error());
        reach(Step::afterWriteAhead);
        // The action hasn't started, so the entry made ahead is taken back and a later simulation
        // isn't given this receipt.
        if (isCancelled(cancellation)) {
            report.items[i].state = FileRuleResultState::unattempted;
            report.items[i].detail = QString(cancelledDetail);
            publish(false, candidate.receipt, true);
            if (auto saved = saveAndTell(); !saved)
                return std::unexpected(saved.error());
            break;
        }
        const auto done = m_files->perform(candidate, rule, cancellation);
        if (done) {
            report.items[i].state = FileRuleResultState::done;
            publish(true, *done, false);
        } else {
            report.items[i].state = FileRuleResultState::failed;
            // The receipt stored ahead stays after a failure, so the attempt is remembered. A long
            // message is cut to 2000 characters.
            report.items[i].detail = done.error().message.left(2000);
            publish(false, {}, false);
        }
        report.date = QDateTime::fromMSecsSinceEpoch(QDateTime::currentMSecsSinceEpoch());
        publish(false, {}, false);
        if (auto saved = saveAndTell(); !saved)
            return std::unexpected(saved.error());
        reach(Step::afterOutcome);
        if (report.needsReview())
            break;
    }
    // Also covers a cancel before the first file, when this report has not been stored yet. A
    // cancel noticed in the loop thus gives a report, not an error.
    publish(false, {}, false);
    if (auto saved = saveAndTell(); !saved)
        return std::unexpected(saved.error());
    return report;
}

// Works before loading and with an unsaved record too, since `enter` isn't involved.
FileRuleServicing::Result<ArchiveDestination> FileRuleEngine::folderReference(QString path) {
    // Not a changing operation: no guard, but the same executor as every file call.
    return QtConcurrent::run(&m_executor, [this, path] { return m_files->folderReference(path); });
}

} // namespace talvorn::files
