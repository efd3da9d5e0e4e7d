#pragma once

#include "TALVORN/output/ArchiveCancellation.h"
#include "TALVORN/output/ArchiveDestination.h"
#include "TALVORN/files/rules/FileRuleBook.h"
#include "TALVORN/files/rules/FileRuleFiles.h"
#include "TALVORN/files/rules/FileRuleStore.h"

#include <QFuture>
#include <QMutex>
#include <QSet>
#include <QThreadPool>
#include <QUuid>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn::files {

// The engine's book and whether its last write failed, read after every operation.
struct FileRuleEngineState {
    FileRuleBook book;
    bool unsaved = false;
};

// What the File Rules controller calls. Every changing operation is refused at once while another runs
// (refused, never queued); its work runs on the engine's own executor.
class FileRuleServicing {
public:
    template <typename T>
    using Result = QFuture<std::expected<T, FileRuleError>>;
    // Handed a copy of the report after every save of a run, on the engine's executor.
    using Progress = std::function<void(const FileRuleReport&)>;

    virtual ~FileRuleServicing() = default;
    virtual Result<FileRuleBook> load() = 0;
    virtual Result<void> saveRule(FileRule rule) = 0;
    virtual Result<void> deleteRule(QUuid id) = 0;
    virtual Result<void> acknowledgeResult(bool clearRecords) = 0;
    virtual Result<void> retrySave() = 0;
    virtual Result<FileRuleSimulation> simulate(FileRule rule, ArchiveCancellation cancellation) = 0;
    virtual Result<FileRuleReport> run(FileRuleSimulation simulation, QSet<QString> allowed, Progress progress,
                                       ArchiveCancellation cancellation) = 0;
    virtual FileRuleEngineState state() const = 0;
    virtual Result<ArchiveDestination> folderReference(QString path) = 0;
    // Blocks until no operation runs; a caller going away waits here so no answer outlives it.
    virtual void waitUntilIdle() = 0;
};

// Owns the persisted book and runs every File Rules operation on it. Before a file is changed its
// result is saved as Needs Review together with its receipt; after it, its outcome is saved. A saved
// report still showing Needs Review therefore names the one file whose action may have happened.
class FileRuleEngine final : public FileRuleServicing {
public:
    // Points of a run where a crash test may stop the process.
    enum class Step { afterWriteAhead, afterOutcome };

    FileRuleEngine(std::shared_ptr<FileRuleFileOperating> files, std::shared_ptr<FileRuleStore> store);
    ~FileRuleEngine() override; // waits for the running operation

    Result<FileRuleBook> load() override;
    Result<void> saveRule(FileRule rule) override;
    Result<void> deleteRule(QUuid id) override;
    Result<void> acknowledgeResult(bool clearRecords) override;
    Result<void> retrySave() override;
    Result<FileRuleSimulation> simulate(FileRule rule, ArchiveCancellation cancellation) override;
    Result<FileRuleReport> run(FileRuleSimulation simulation, QSet<QString> allowed, Progress progress,
                               ArchiveCancellation cancellation) override;
    FileRuleEngineState state() const override;
    Result<ArchiveDestination> folderReference(QString path) override;
    void waitUntilIdle() override { m_executor.waitForDone(); }

    void setStepHook(std::function<void(Step)> hook) { m_stepHook = std::move(hook); }

    static constexpr QLatin1StringView cancelledDetail{"Cancelled before this file was changed."};

private:
    // The guard of a changing operation: refused with `refusal` unless loaded (when asked), idle and
    // saved; on success the engine is busy until `finish`.
    std::optional<FileRuleError> enter(bool needsLoaded, FileRuleError::Code refusal);
    void finish();
    std::expected<void, FileRuleError> persist();
    // A change of the saved book: refused as every changing operation is, or by `change` itself, which
    // then leaves the book as it was; otherwise no simulation issued before holds and the book is saved.
    Result<void> changeBook(const std::function<std::optional<FileRuleError>(FileRuleBook& book)>& change);
    std::expected<FileRuleReport, FileRuleError> runFiles(const FileRuleSimulation& simulation, const QSet<QString>& allowed,
                                                          const Progress& progress, const ArchiveCancellation& cancellation);
    template <typename T, typename Work>
    Result<T> start(Work work);

    std::shared_ptr<FileRuleFileOperating> m_files;
    std::shared_ptr<FileRuleStore> m_store;
    mutable QMutex m_mutex;
    FileRuleBook m_book;
    bool m_loaded = false;
    bool m_busy = false;
    bool m_unsaved = false;
    std::optional<QUuid> m_issued;
    std::function<void(Step)> m_stepHook;
    QThreadPool m_executor;
};

} // namespace talvorn::files
