#pragma once

#include "TALVORN/clipboard/store/ClipboardStoring.h"
#include "TALVORN/output/PrivateFileStore.h"

#include <QThreadPool>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn {

namespace platform {
struct Paths;
}

// The clipboard history's store, built on the private file store of its folder (0700, files 0600 with
// one link, nothing followed through a link): the current file under `name`, replaced only by renaming
// a complete, synchronised temporary file over it; writers exclude each other through a lock on
// "library.lock" asked for without waiting; an older file that is only read and retired; recovery copies ("recovery-<UUID>.json" and "-images") that are never deleted; and an images
// folder of files named by their content.
//
// The object keeps nothing between operations but its four names: every operation opens the folder,
// works through descriptors relative to it and closes them all before it ends. A save hands back its
// result just before it closes the file it replaced, whose last close frees that file's blocks and
// cached pages; the next operation starts after it.
//
// A recovery-copy save moves the images folder aside before it commits. When a process is killed
// between that move and the commit, the library it leaves still needs those images: the next load or
// save finds the set-aside folder whose recovery copy holds exactly the current file and moves it back.
class ClipboardFileStore final : public ClipboardStoring {
public:
    static constexpr qint64 fileByteLimit = 50'331'648;
    static constexpr qint64 imageByteLimit = 4'194'304;
    static constexpr qint64 sealOverhead = 55;
    static constexpr qint64 imagePruneAgeSeconds = 600;

    // Named points of the writing operations where a test may stop the process.
    enum class Step {
        afterLock,
        afterRecoveryCreate,
        afterRecoveryWrite,
        afterImagesMoved,
        afterTempCreate,
        midTempWrite,
        afterTempSync,
        beforeRename,
        afterRename,
        afterDirectorySync,
        imageAfterTempCreate,
        imageMidWrite,
        imageAfterTempSync,
        imageAfterRename,
        legacyAfterLock,
    };
    static QString stepName(Step step);

    ClipboardFileStore(QString directory, QString name, std::optional<QString> legacyName, QString imagesName);
    ~ClipboardFileStore() override;

    // The clipboard history's store: "Clipboard" in the application's support folder.
    static std::unique_ptr<ClipboardFileStore> makeDefault(const platform::Paths& paths);

    const QString& directory() const { return m_directory; }
    const QString& name() const { return m_name; }
    const std::optional<QString>& legacyName() const { return m_legacyName; }
    const QString& imagesName() const { return m_imagesName; }

    // Called on the store's executor at each named point; for crash and cancellation tests only. Set
    // it before the first operation.
    void setStepHook(std::function<void(Step)> hook) { m_stepHook = std::move(hook); }

    Result<std::optional<ClipboardStoredData>> load() override;
    Result<ClipboardSavedData> save(QByteArray bytes, Revision expected) override;
    Result<ClipboardSavedData> saveKeepingRecoveryCopy(QByteArray bytes, Revision expected) override;
    Result<std::optional<ClipboardStoredData>> loadLegacy() override;
    Result<void> retireLegacy(Revision expected, bool keep) override;
    Result<void> writeImage(QByteArray bytes, QString fileName, Key key) override;
    Result<QByteArray> readImage(QString fileName, Key key, ClipboardImage image) override;
    Result<void> verifyImages(QHash<QString, qint64> expectedSizes) override;
    QFuture<void> removeImages(QSet<QString> fileNames) override;
    QFuture<void> pruneImages(QSet<QString> keep) override;

    // What the folder's disk tells of a write that failed, for the sentence the user reads: how many
    // bytes it still takes, and whether it is mounted read-only.
    struct FolderSpace {
        qint64 available = 0;
        bool readOnly = false;
    };
    // How much room beyond the bytes written a save takes (the new file beside the old, the folder's
    // blocks) before a lack of it is taken as the cause.
    static constexpr qint64 spaceMargin = 65'536;
    // The failure said by its real cause: no room for `needed` bytes, or a read-only disk; as it was
    // when the disk tells neither (or `space` could not be read), and for failures not of writing.
    static ClipboardError explainWriteFailure(const ClipboardError& failure, qint64 needed,
                                              const std::optional<FolderSpace>& space);

private:
    // The disk of the store's folder, or of its nearest folder that exists; nothing when unreadable.
    std::optional<FolderSpace> folderSpace() const;
    using Cancelled = PrivateStoreFiles::Cancelled;
    using Descriptor = PrivateStoreFiles::Descriptor;

    template <typename T, typename Work>
    Result<T> run(Work work);
    void reach(Step step) const;

    std::expected<std::optional<Descriptor>, ClipboardError> openStore(bool create, const Cancelled& cancelled) const;
    std::expected<std::optional<ClipboardStoredData>, ClipboardError> loadFile(const QString& fileName,
                                                                               const Cancelled& cancelled) const;
    Result<ClipboardSavedData> runCommit(QByteArray bytes, Revision expected, bool keepRecoveryCopy);
    // `replaced` receives the open descriptor of the file the commit replaced, for the caller to close
    // after it has handed back the result.
    std::expected<ClipboardSavedData, ClipboardError> commit(const QByteArray& bytes, const Revision& expected,
                                                             bool keepRecoveryCopy, Descriptor& replaced,
                                                             const Cancelled& cancelled) const;
    std::expected<void, ClipboardError> retire(const Revision& expected, bool keep, const Cancelled& cancelled) const;
    std::expected<void, ClipboardError> storeImage(const QByteArray& bytes, const QString& fileName, const Key& key,
                                                   const Cancelled& cancelled) const;
    std::expected<QByteArray, ClipboardError> fetchImage(const QString& fileName, const Key& key,
                                                         const ClipboardImage& image, const Cancelled& cancelled) const;
    std::expected<void, ClipboardError> checkImages(const QHash<QString, qint64>& expectedSizes,
                                                    const Cancelled& cancelled) const;
    // The images folder, opened quietly for the clean-ups; nothing on any failure.
    std::optional<std::pair<Descriptor, Descriptor>> openImagesQuietly() const;
    void deleteImages(const QSet<QString>& fileNames) const;
    void deleteOldImages(const QSet<QString>& keep) const;
    // Moves a set-aside images folder back when the current file is exactly its recovery copy and no
    // images folder exists. Best effort; takes the lock itself unless the caller holds it.
    void restoreSetAsideImages(int folderFd, const QByteArray& current, bool holdingLock) const;

    QString m_directory;
    QString m_name;
    std::optional<QString> m_legacyName;
    QString m_imagesName;
    std::function<void(Step)> m_stepHook;
    PrivateFileStore m_file;
    QThreadPool m_executor;
};

} // namespace talvorn
