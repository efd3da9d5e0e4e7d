#pragma once

#include "TALVORN/files/rename/BatchRenameEngine.h"
#include "TALVORN/files/rename/RenamePlanning.h"
#include "TALVORN/files/rename/RenameRecordStore.h"
#include "TALVORN/vocabulary/ModuleEnums.h"

#include <QFuture>
#include <QString>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QThreadPool>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace talvorn {
namespace platform {
class Defaults;
}

namespace files {

// The one model of batch rename: the chosen files, the options, the preview and the last record, with
// at most one engine operation at a time on the controller's own worker. Main thread only; every
// operation returns at once and publishes its outcome and one status line through `stateChanged`.
// It never touches a file: the engine does.
class BatchRenameController final : public QObject {
    Q_OBJECT

public:
    // Ends once the operation's outcome is published.
    using Task = QFuture<void>;

    static constexpr QLatin1StringView optionsKey{"talvorn.rename.options.v1"};
    static constexpr qsizetype maxStoredOptionsBytes = 8192;

    BatchRenameController(platform::Defaults& defaults, std::shared_ptr<BatchRenaming> engine, QObject* parent = nullptr);
    ~BatchRenameController() override;

    // Called after every change that can alter `runtimeState`; set by the application model.
    std::function<void()> onStateChanged;

    bool isEnabled() const { return m_enabled; }
    bool isBusy() const { return m_busy; }
    bool isMutating() const { return m_mutating; }
    bool isReadingRecord() const { return m_readingRecord; }
    bool isReceivingShelfFiles() const { return m_receivingShelfFiles; }
    bool isPreparingToQuit() const { return m_preparingToQuit; }
    const std::optional<RenamePreview>& preview() const { return m_preview; }
    const std::optional<RenameReceipt>& receipt() const { return m_receipt; }
    const std::optional<QString>& recordError() const { return m_recordError; }
    const std::optional<QString>& message() const { return m_message; }
    const RenameOptions& options() const { return m_options; }
    const QStringList& files() const { return m_files; }
    // The files were last changed by following a rename or its undo to their names now, not by a
    // choice of the user's: nothing new to preview.
    bool filesFollowedRun() const { return m_filesFollowedRun; }

    void setEnabled(bool on);
    ModuleRuntimeState runtimeState() const;
    // On, not busy, not receiving from the Shelf, not quitting.
    bool canStart() const;
    // What `apply` accepts: a preview with changes and no issue, and no record left open.
    bool canApply() const;
    // The last record has a file not known to have its old name back.
    bool hasOpenRecord() const { return m_receipt && m_receipt->hasOpenItems(); }

    // 1 to 200 paths, while idle; otherwise only the message changes.
    void chooseFiles(const QStringList& paths);
    void clearSelection();
    // Takes the files out of the batch while idle, so one file that cannot be renamed no longer holds
    // back the rest; the preview goes and must be made again.
    void removeFiles(const QStringList& paths);
    void resetOptions();
    // Never refused: the preview goes, and valid options are saved.
    void setOptions(const RenameOptions& options);

    std::optional<Task> createPreview();
    std::optional<Task> apply();
    std::optional<Task> undo();
    void cancel();
    std::optional<Task> clearRecord();
    std::optional<Task> exportRecord(const QString& destination);

    // Whether the Shelf may hand files over now; it reads `isEnabled` apart.
    bool canAcceptShelfFiles() const;
    // Local files only, 1 to 200; waits for a record still loading, then selects them unless the
    // workspace changed meanwhile.
    std::optional<Task> receiveShelfFiles(const QList<QUrl>& files);

    bool hasPendingWork() const { return m_busy || m_receivingShelfFiles; }
    // No operation or hand-off starts any more; the running ones are cancelled. Ends when both ended.
    Task cancelForQuit();
    // A quit the user cancelled leaves the tool working again.
    void resumeAfterCancelledQuit() { m_preparingToQuit = false; }

    // The defaults a reset and a first launch use; the date is now.
    static RenameOptions defaultOptions();

Q_SIGNALS:
    void stateChanged();

private:
    struct Work {
        QUuid generation;
        std::shared_ptr<std::stop_source> stop;
    };
    Work beginWork(bool mutating, bool readingRecord);
    void finishWork(const QUuid& generation);
    template <typename Result, typename Call, typename Publish>
    Task start(bool mutating, bool readingRecord, Call call, Publish publish);
    // A rename or its undo has ended: the preview is spent, and the new record or the error's sentence
    // is shown; `cancelled`, where given, stands for a cancelled run's own sentence.
    void takeReceipt(const std::expected<RenameReceipt, RenameError>& result, const std::optional<QString>& cancelled);
    void loadLastRecord();
    void replaceSelection(const QStringList& paths);
    void decideShelfHandoff(const QStringList& paths, const QUuid& generation, const QUuid& revision);
    void endShelfHandoff();
    void changed();
    void notifyRuntime();

    platform::Defaults& m_defaults;
    std::shared_ptr<BatchRenaming> m_engine;

    bool m_enabled = false;
    bool m_busy = false;
    bool m_mutating = false;
    bool m_readingRecord = false;
    bool m_receivingShelfFiles = false;
    bool m_preparingToQuit = false;
    std::optional<RenamePreview> m_preview;
    std::optional<RenameReceipt> m_receipt;
    std::optional<QString> m_recordError;
    std::optional<QString> m_message;
    RenameOptions m_options;
    QStringList m_files;
    bool m_filesFollowedRun = false;

    std::optional<Task> m_task;
    std::shared_ptr<std::stop_source> m_stop;
    std::optional<Task> m_shelfTask;
    std::shared_ptr<std::stop_source> m_shelfStop;
    QUuid m_selectionRevision = QUuid::createUuid();
    QUuid m_generation = QUuid::createUuid();

    // Declared last, so that it is torn down first: its destructor waits for the running call, which
    // holds only copies and the engine.
    QThreadPool m_worker;
};

} // namespace files
} // namespace talvorn
