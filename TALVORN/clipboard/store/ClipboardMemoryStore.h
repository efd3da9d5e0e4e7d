#pragma once

#include "TALVORN/clipboard/store/ClipboardStoring.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QThreadPool>
#include <QWaitCondition>
#include <optional>

namespace talvorn {

// The store interface kept in memory, for tests and for callers that must not touch the disk. It
// holds to the file store's contract wherever memory allows, so that code tested on it behaves the
// same on disk: a save over 48 MiB is `full`, a recovery copy with nothing saved is `changed`, a
// legacy revision is compared by its stamp only, and an image read past its size is `library`. Only
// the age rule of pruning has no meaning here: every image not kept goes.
class ClipboardMemoryStore final : public ClipboardStoring {
public:
    ClipboardMemoryStore();
    ~ClipboardMemoryStore() override;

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

    // What the store holds, for tests to look at or set up; safe from any thread.
    std::optional<ClipboardStoredData> current() const;
    void setLegacy(const QByteArray& bytes);
    QHash<QString, QByteArray> images() const;
    QList<QByteArray> recoveryCopies() const;
    QHash<QString, QByteArray> recoveredImages() const;

    // While held, saves wait before they commit, so a test can look at a caller in the middle of a save
    // instead of racing the thread that runs it. Releasing lets every waiting save go on.
    void holdSaves();
    void releaseSaves();

    // A revision of `bytes` as this store makes them: a random inode, other stamp fields 0.
    static ClipboardStorageRevision makeRevision(const QByteArray& bytes);

private:
    using Cancelled = std::function<bool()>;
    template <typename T, typename Work>
    Result<T> run(Work work);
    std::expected<ClipboardSavedData, ClipboardError> commit(const QByteArray& bytes, const Revision& expected,
                                                             bool keepRecoveryCopy, const Cancelled& cancelled);

    mutable QMutex m_mutex;
    std::optional<ClipboardStoredData> m_current;
    std::optional<ClipboardStoredData> m_legacy;
    QHash<QString, QByteArray> m_images;
    QList<QByteArray> m_recoveryCopies;
    QHash<QString, QByteArray> m_recoveredImages;
    bool m_savesHeld = false;
    QWaitCondition m_savesReleased;
    QThreadPool m_executor;
};

} // namespace talvorn
