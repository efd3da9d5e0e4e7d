#pragma once

#include "TALVORN/files/duplicates/DuplicateModel.h"
#include "TALVORN/files/duplicates/DuplicateScanner.h"
#include "TALVORN/output/FolderScanRun.h"
#include "TALVORN/vocabulary/ModuleEnums.h"

#include <QHash>
#include <QObject>
#include <QThreadPool>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

class QWidget;

namespace talvorn {

namespace platform {
class Trash;
}

// The Duplicate Finder module: the folder to scan, the last completed result, the running scan's
// progress, the copy to keep in each group and a one-line status. Main thread. Scans run on the
// scanner's own worker; the checks before a reveal or a move run on a worker of their own, so they
// never wait behind a scan. A late report of a scan or check that was replaced, cancelled or cleared
// is dropped by its generation.
class DuplicateController final : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        std::shared_ptr<DuplicateScanner> scanner;
        // Makes the reference of a folder the user just chose.
        std::shared_ptr<FolderAccessing> access;
        // Where extra copies go; borrowed, outlives the controller. Null: every copy stays.
        platform::Trash* trash = nullptr;
        // Shows one verified file selected in the file manager.
        std::function<void(const QString& path)> reveal = {};
        // Puts text on the clipboard; answers whether the clipboard took it.
        std::function<bool(const QString& text)> copyText = {};
        // Asks for the folder to scan; none when the user cancels. Null: the folder dialog.
        std::function<std::optional<QString>(QWidget* parent)> chooseFolder = {};
        // Asks to confirm a move: title, message, the confirming label. Null: a message box.
        std::function<bool(const QString& title, const QString& message, const QString& label)> confirm = {};
    };
    // What a move to the Trash did.
    struct MoveOutcome {
        int moved = 0;
        int stayed = 0;
        QSet<QString> movedPaths;
    };

    explicit DuplicateController(Dependencies dependencies, QObject* parent = nullptr);
    ~DuplicateController() override;

    bool isEnabled() const { return m_enabled; }
    bool isScanning() const { return m_scan.isRunning(); }
    bool isRevealing() const { return m_revealing; }
    bool isMoving() const { return m_moving; }
    const std::optional<DuplicateSnapshot>& snapshot() const { return m_snapshot; }
    const std::optional<SavedFolderReference>& selectedFolder() const { return m_selectedFolder; }
    const DuplicateProgress& progress() const { return m_progress; }
    const QHash<QString, QString>& keepers() const { return m_keepers; }
    const std::optional<QString>& message() const { return m_message; }
    bool failed() const { return m_failed; }

    // Run after changes that can alter the runtime state.
    std::function<void()> onStateChanged;

    void setEnabled(bool enabled);
    ModuleRuntimeState runtimeState() const;
    // Scans the reference when one is given, else the folder just chosen. Refused while off or
    // scanning; while copies move it starts when they are done.
    void scan(const std::optional<QString>& folder, const std::optional<SavedFolderReference>& reference);
    // Choose Folder… on either page: asks for a folder and scans it. Answers whether a scan of a
    // chosen folder was asked for.
    bool chooseFolderAndScan(QWidget* parent);
    // Scan Again: the selected folder once more, when there is one.
    void rescan();
    void cancelScan();
    void clearResults();
    void keep(const DuplicateFile& file, const DuplicateGroup& group);
    void clearKeeper(const DuplicateGroup& group);
    void copyPath(const DuplicateFile& file, const DuplicateGroup& group);
    std::optional<QString> scannedPath(const DuplicateFile& file) const;
    void reveal(const DuplicateFile& file, const DuplicateGroup& group);
    void cancelReveal();
    // The page's own line for a check the user cancelled.
    void setMessage(const std::optional<QString>& message);
    // Moves every copy but the planned keeper of each planned group to the Trash, each only after it
    // and its keeper pass a fresh check; `done` runs when every copy is handled (also when refused).
    void moveExtraCopiesToTrash(const QHash<QString, QString>& plan, std::function<void()> done = {});
    // The one confirmed move of a keep plan, whichever page asks: the confirmation names the extra
    // copies of the result and the bytes the plan moves; only on "Move to the Trash" do the copies
    // move. Answers whether the user confirmed; `done` runs once the move is over, only then.
    bool confirmAndMove(const QHash<QString, QString>& plan, QWidget* parent, std::function<void()> done = {});
    // Copies beyond the first of every group of the result.
    qint64 extraCopyCount() const;
    // Bytes of the copies that `plan` moves: groups whose planned copy is one of theirs.
    qint64 plannedBytes(const QHash<QString, QString>& plan) const;
    QString moveConfirmationTitle() const;
    QString moveConfirmationMessage(const QHash<QString, QString>& plan) const;
    bool isCurrent(const DuplicateFile& file, const DuplicateGroup& group) const;

    // The check before a reveal or a move, off the main thread: the root still the folder of the
    // reference, the file still its recorded stamp and contents. Answers the file's path now.
    static std::expected<QString, DuplicateFailure> checkFile(DuplicateScanner& scanner, const SavedFolderReference& root,
                                                              const DuplicateFile& file, const QString& checksum,
                                                              std::stop_token stop);
    // Every planned move of one result, off the main thread.
    static MoveOutcome moveCopies(DuplicateScanner& scanner, platform::Trash* trash, const DuplicateSnapshot& snapshot,
                                  const QHash<QString, QString>& plan, std::stop_token stop);

Q_SIGNALS:
    void changed();

private:
    void stateChanged();
    // Forgets the result, its keepers and the last message; a reveal under way is stopped.
    void dropResults();
    void runScan(const SavedFolderReference& reference, QUuid generation, std::stop_token stop);
    void finishScan(QUuid generation, std::expected<DuplicateSnapshot, DuplicateFailure> result);
    void failScan(QUuid generation, const DuplicateFailure& failure);
    void afterMove();

    Dependencies m_deps;
    bool m_enabled = false;
    bool m_revealing = false;
    bool m_moving = false;
    std::optional<DuplicateSnapshot> m_snapshot;
    std::optional<SavedFolderReference> m_selectedFolder;
    DuplicateProgress m_progress;
    QHash<QString, QString> m_keepers;
    std::optional<QString> m_message;
    bool m_failed = false;
    FolderScanRun m_scan;
    QUuid m_revealGeneration = QUuid::createUuid();
    std::stop_source m_revealStop;
    std::stop_source m_moveStop;
    // What was asked while copies moved, done in order once they are.
    QList<std::function<void()>> m_afterMove;
    QThreadPool m_scanWorker;
    QThreadPool m_checkWorker;
};

} // namespace talvorn
