#pragma once

#include "TALVORN/vocabulary/FolderAccessing.h"
#include "TALVORN/files/favorites/FolderFavoritesArchive.h"
#include "TALVORN/vocabulary/ModuleEnums.h"

#include <QHash>
#include <QObject>
#include <QThreadPool>
#include <QUuid>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn {

namespace platform {
class Defaults;
}

enum class FolderOpenAction { open, openParent, copyPath };

// The one owner of the folder library: saved folders, recent folders and whether recents are kept,
// stored in the user defaults. An unreadable stored library is never overwritten: every edit is
// refused until the user resets, and its bytes stay available for a recovery export. One folder
// operation runs at a time, on a serial worker; its result is applied only while it is still the
// current one and the module is on. Main thread.
class FolderFavoritesController final : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        platform::Defaults& defaults;
        std::shared_ptr<FolderAccessing> access;
        // Shows a folder in a file-manager window; answers whether it was taken.
        std::function<bool(const QString& folder)> openFolder;
        // Puts the text on the clipboard; answers whether it was taken.
        std::function<bool(const QString& text)> copyText;
    };

    static inline const QString libraryKey = QStringLiteral("talvorn.finderFavorites.v1");
    static inline const QString recoveryKey = QStringLiteral("talvorn.finderFavorites.v1.recovery");
    static inline const QString availableText = QStringLiteral("Available");

    explicit FolderFavoritesController(Dependencies dependencies, QObject* parent = nullptr);
    ~FolderFavoritesController() override;

    const FolderFavoritesArchive& library() const { return m_library; }
    bool isEnabled() const { return m_enabled; }
    bool needsRecovery() const { return m_needsRecovery; }
    bool isBusy() const { return m_busy; }
    const std::optional<QString>& message() const { return m_message; }
    void setMessage(std::optional<QString> message);
    const std::optional<QUuid>& requestedFolderID() const { return m_requestedFolderID; }
    QUuid requestGeneration() const { return m_requestGeneration; }
    const QHash<QUuid, QString>& availability() const { return m_availability; }

    // Called whenever the module switch, busy or recovery state may have changed.
    std::function<void()> onStateChanged;

    void setEnabled(bool on);
    ModuleRuntimeState runtimeState() const;
    void requestFolder(const QUuid& id);

    // The asynchronous operations answer whether they started.
    bool addFolder(const QString& path, const std::optional<SavedFolder>& relinking = std::nullopt);
    bool openFolder(const SavedFolder& folder, FolderOpenAction action);
    bool checkAvailability();
    // Finds saved folders renamed or moved outside TALVORN and saves where they are now, and marks
    // those it cannot find as unavailable, quietly: no busy state and no message. Run when the module
    // turns on and when a folder page is shown.
    void followMovedFolders();
    void cancelOperation();

    std::expected<void, FolderFavoritesError> updateFolder(const SavedFolder& edited, const SavedFolder& original);
    std::expected<void, FolderFavoritesError> removeFolder(const QUuid& id);
    std::expected<void, FolderFavoritesError> setRemembersRecents(bool on);
    std::expected<void, FolderFavoritesError> clearRecents();
    std::expected<void, FolderFavoritesError> resetLibrary();
    std::optional<QByteArray> savedDataForRecovery() const;

    // "~" for the home folder at the start of a path only: a sibling folder named alike stays whole.
    static QString abbreviatedPath(const QString& path, const QString& home);

Q_SIGNALS:
    void libraryChanged();
    void stateChanged();
    void messageChanged();
    void availabilityChanged();
    void folderRequested();

private:
    struct Operation;
    bool canStartOperation() const { return m_enabled && !m_needsRecovery && !m_busy; }
    std::shared_ptr<Operation> beginOperation();
    bool isCurrent(const Operation& operation) const;
    void finishOperation(const Operation& operation, const QString& text);
    std::expected<void, FolderFavoritesError> ensureReady() const;
    std::expected<void, FolderFavoritesError> storeLibrary(const FolderFavoritesArchive& archive);
    void setBusy(bool busy);
    void setAvailability(const QUuid& id, std::optional<QString> text);
    void notifyState();
    // Runs `work` on the serial worker, then `apply` here when this controller still lives.
    template <typename Result>
    void runOnWorker(std::function<Result(std::stop_token)> work, std::shared_ptr<Operation> operation,
                     std::function<void(Result)> apply);
    void applyOpened(const SavedFolder& folder, const QString& resolvedPath);
    // Fresh references of folders found away from their saved path, by folder id.
    using MovedReferences = QHash<QUuid, SavedFolderReference>;
    static MovedReferences movedReferences(FolderAccessing& access, const QList<SavedFolder>& folders,
                                           const QHash<QUuid, QString>& resolved, std::stop_token stop);
    void applyMoved(const MovedReferences& moved);

    platform::Defaults& m_defaults;
    std::shared_ptr<FolderAccessing> m_access;
    std::function<bool(const QString&)> m_openFolder;
    std::function<bool(const QString&)> m_copyText;
    FolderFavoritesArchive m_library;
    bool m_enabled = false;
    bool m_needsRecovery = false;
    bool m_busy = false;
    std::optional<QString> m_message;
    std::optional<QUuid> m_requestedFolderID;
    QUuid m_requestGeneration = QUuid::createUuid();
    QHash<QUuid, QString> m_availability;
    std::shared_ptr<Operation> m_operation;
    QUuid m_generation = QUuid::createUuid();
    QThreadPool m_worker;
};

} // namespace talvorn
