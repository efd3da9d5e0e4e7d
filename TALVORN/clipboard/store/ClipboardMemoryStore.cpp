/*
 * Keeps the saved library, a legacy library, images and recovery copies in members and answers
 * through futures. Store operations run as tasks on a pool of one thread, so they take effect one
 * after another, while the mutex protects the members from the accessors that other threads call
 * directly. Both kinds of save end in one commit, which replaces the current data only if the
 * caller's expected revision still matches and returns the new revision, which the caller needs
 * for its next save.
 */
#include "TALVORN/clipboard/store/ClipboardMemoryStore.h"

#include "TALVORN/clipboard/store/ClipboardDigest.h"
#include "TALVORN/clipboard/store/ClipboardFileStore.h"
#include "TALVORN/clipboard/store/ClipboardProcessor.h"

#include <QMutexLocker>
#include <QPromise>
#include <QRandomGenerator>
#include <QtConcurrent/QtConcurrentRun>

namespace talvorn {
namespace {

using Kind = ClipboardError::Kind;

std::unexpected<ClipboardError> fail(Kind kind)
{
    return std::unexpected(ClipboardError::of(kind));
}

ClipboardStoring::Revision revisionOf(const std::optional<ClipboardStoredData>& data)
{
    return data ? ClipboardStoring::Revision(data->revision) : std::nullopt;
}

} // namespace

ClipboardMemoryStore::ClipboardMemoryStore()
{
    // One thread makes the tasks a queue: a load started after a save sees that save's outcome,
    // and no other task can run between two locked sections of the same task.
    m_executor.setMaxThreadCount(1);
}

ClipboardMemoryStore::~ClipboardMemoryStore()
{
    // The order matters: a held save would keep the only worker waiting, and waitForDone would
    // never return. The tasks use `this`, so they must finish before the members are destroyed.
    releaseSaves();
    m_executor.waitForDone();
}

void ClipboardMemoryStore::holdSaves()
{
    QMutexLocker lock(&m_mutex);
    // A save waiting on this flag occupies the only worker, so loads and image tasks queued behind
    // it wait too. The direct accessors still answer, because the wait gives up the mutex.
    m_savesHeld = true;
}

void ClipboardMemoryStore::releaseSaves()
{
    QMutexLocker lock(&m_mutex);
    m_savesHeld = false;
    m_savesReleased.wakeAll();
}

ClipboardStorageRevision ClipboardMemoryStore::makeRevision(const QByteArray& bytes)
{
    ClipboardStorageRevision revision;
    quint64 inode = 0;
    // Zero is drawn again, so a revision's inode is nonzero. The random value also tells apart two
    // saves of the same bytes, whose digests are equal.
    while (inode == 0)
        inode = QRandomGenerator::system()->generate64();
    revision.stamp.inode = inode;
    revision.digest = ClipboardDigest::sha256(bytes);
    return revision;
}

// Runs `work` on the pool and delivers its outcome, value or error, as the future's single result.
// The predicate handed to `work` turns true once the future is cancelled; nothing is interrupted,
// so a task stops only where it asks.
template <typename T, typename Work>
ClipboardStoring::Result<T> ClipboardMemoryStore::run(Work work)
{
    return QtConcurrent::run(&m_executor,
                             [work = std::move(work)](QPromise<std::expected<T, ClipboardError>>& promise) {
                                 promise.addResult(work([&promise] { return promise.isCanceled(); }));
                             });
}

ClipboardStoring::Result<std::optional<ClipboardStoredData>> ClipboardMemoryStore::load()
{
    return run<std::optional<ClipboardStoredData>>(
        [this](const Cancelled&) -> std::expected<std::optional<ClipboardStoredData>, ClipboardError> {
            // The copy is made under the lock. An empty optional is a successful answer meaning
            // nothing is saved, not an error.
            QMutexLocker lock(&m_mutex);
            return m_current;
        });
}

ClipboardStoring::Result<std::optional<ClipboardStoredData>> ClipboardMemoryStore::loadLegacy()
{
    return run<std::optional<ClipboardStoredData>>(
        [this](const Cancelled&) -> std::expected<std::optional<ClipboardStoredData>, ClipboardError> {
            QMutexLocker lock(&m_mutex);
            return m_legacy;
        });
}

std::expected<ClipboardSavedData, ClipboardError> ClipboardMemoryStore::commit(const QByteArray& bytes,
                                                                               const Revision& expected,
                                                                               bool keepRecoveryCopy,
                                                                               const Cancelled& cancelled)
{
    if (bytes.size() > ClipboardFileStore::fileByteLimit)
        return fail(Kind::full);
    // Cancellation is asked about once, before any waiting; from here on the save depends only on
    // the revision.
    if (cancelled && cancelled())
        return fail(Kind::cancelled);
    QMutexLocker lock(&m_mutex);
    // The wait releases the mutex and takes it again on waking. The loop asks again because a
    // wake-up can be spurious, or saves may have been held once more in the meantime.
    while (m_savesHeld)
        m_savesReleased.wait(&m_mutex);
    // Compared after the wait and under the same lock as the replacement, so the data cannot
    // change in between. A null `expected` matches only a store with nothing saved, which is how a
    // first save gets through.
    if (expected != revisionOf(m_current))
        return fail(Kind::changed);
    // Reached with nothing saved when `expected` is null too: the revisions agree, yet there is
    // nothing to copy.
    if (keepRecoveryCopy && !m_current)
        return fail(Kind::changed);
    if (keepRecoveryCopy) {
        // The replaced bytes and their images move aside together. The live image map starts empty
        // afterwards, so images the new data needs must be written again. A recovered image of the
        // same name is overwritten.
        m_recoveryCopies.append(m_current->data);
        m_recoveredImages.insert(m_images);
        m_images.clear();
    }
    m_current = ClipboardStoredData{bytes, makeRevision(bytes)};
    return ClipboardSavedData{m_current->revision, true};
}

ClipboardStoring::Result<ClipboardSavedData> ClipboardMemoryStore::save(QByteArray bytes, Revision expected)
{
    return run<ClipboardSavedData>([this, bytes = std::move(bytes), expected](const Cancelled& cancelled) {
        return commit(bytes, expected, false, cancelled);
    });
}

ClipboardStoring::Result<ClipboardSavedData> ClipboardMemoryStore::saveKeepingRecoveryCopy(QByteArray bytes,
                                                                                          Revision expected)
{
    return run<ClipboardSavedData>([this, bytes = std::move(bytes), expected](const Cancelled& cancelled) {
        return commit(bytes, expected, true, cancelled);
    });
}

ClipboardStoring::Result<void> ClipboardMemoryStore::retireLegacy(Revision expected, bool keep)
{
    return run<void>([this, expected, keep](const Cancelled& cancelled) -> std::expected<void, ClipboardError> {
        if (cancelled && cancelled())
            return fail(Kind::cancelled);
        QMutexLocker lock(&m_mutex);
        // Nothing to retire counts as success, so calling this a second time does no harm.
        if (!m_legacy)
            return {};
        // A null `expected` retires whatever is there. Setting the same legacy bytes again draws a
        // new stamp, so an earlier revision no longer matches.
        if (expected && expected->stamp != m_legacy->revision.stamp)
            return fail(Kind::changed);
        if (keep)
            m_recoveryCopies.append(m_legacy->data);
        m_legacy.reset();
        return {};
    });
}

ClipboardStoring::Result<void> ClipboardMemoryStore::writeImage(QByteArray bytes, QString fileName, Key key)
{
    return run<void>([this, bytes = std::move(bytes), fileName = std::move(fileName),
                      key](const Cancelled& cancelled) -> std::expected<void, ClipboardError> {
        if (!ClipboardProcessor::isImageFileName(fileName) || bytes.isEmpty()
            || bytes.size() > ClipboardFileStore::imageByteLimit)
            return fail(Kind::storage);
        if (cancelled && cancelled())
            return fail(Kind::cancelled);
        // An image already stored under this name with the expected size is taken as written,
        // without comparing content. The size depends on the key, so an image stored unsealed is
        // replaced when it is written again with a key.
        const qint64 storedSize = bytes.size() + (key ? ClipboardFileStore::sealOverhead : 0);
        {
            QMutexLocker lock(&m_mutex);
            const auto existing = m_images.constFind(fileName);
            if (existing != m_images.constEnd() && existing->size() == storedSize)
                return {};
        }
        // Sealing happens outside the lock so that accessors need not wait for it. A failed seal
        // returns before the map is touched.
        QByteArray content = bytes;
        if (key) {
            auto sealed = ClipboardProcessor::seal(bytes, *key);
            if (!sealed)
                return std::unexpected(sealed.error());
            content = std::move(*sealed);
        }
        QMutexLocker lock(&m_mutex);
        m_images.insert(fileName, content);
        return {};
    });
}

ClipboardStoring::Result<QByteArray> ClipboardMemoryStore::readImage(QString fileName, Key key, ClipboardImage image)
{
    return run<QByteArray>([this, fileName = std::move(fileName), key, image = std::move(image)](
                               const Cancelled& cancelled) -> std::expected<QByteArray, ClipboardError> {
        if (!ClipboardProcessor::isImageFileName(fileName))
            return fail(Kind::storage);
        if (cancelled && cancelled())
            return fail(Kind::cancelled);
        QByteArray stored;
        {
            QMutexLocker lock(&m_mutex);
            const auto found = m_images.constFind(fileName);
            if (found == m_images.constEnd())
                return fail(Kind::storage);
            stored = *found;
        }
        // Stored bytes longer than the record allows are refused before any attempt to open them;
        // shorter ones go on to openImageData.
        if (stored.size() > image.byteCount + (key ? ClipboardFileStore::sealOverhead : 0))
            return fail(Kind::library);
        return ClipboardProcessor::openImageData(stored, key, image);
    });
}

ClipboardStoring::Result<void> ClipboardMemoryStore::verifyImages(QHash<QString, qint64> expectedSizes)
{
    return run<void>([this, expectedSizes = std::move(expectedSizes)](
                         const Cancelled& cancelled) -> std::expected<void, ClipboardError> {
        if (expectedSizes.isEmpty())
            return {};
        if (cancelled && cancelled())
            return fail(Kind::cancelled);
        QMutexLocker lock(&m_mutex);
        for (auto it = expectedSizes.constBegin(); it != expectedSizes.constEnd(); ++it) {
            // Sizes are compared with the bytes as stored, so for a sealed image the expected size
            // must include what sealing adds. The first mismatch ends the check, and no image is
            // opened.
            const auto found = m_images.constFind(it.key());
            if (!ClipboardProcessor::isImageFileName(it.key()) || found == m_images.constEnd()
                || found->size() != it.value())
                return fail(Kind::library);
        }
        return {};
    });
}

QFuture<void> ClipboardMemoryStore::removeImages(QSet<QString> fileNames)
{
    return QtConcurrent::run(&m_executor, [this, fileNames = std::move(fileNames)] {
        QMutexLocker lock(&m_mutex);
        // Names that are not stored are ignored, and images set aside with a recovery copy stay.
        for (const QString& name : fileNames)
            m_images.remove(name);
    });
}

QFuture<void> ClipboardMemoryStore::pruneImages(QSet<QString> keep)
{
    return QtConcurrent::run(&m_executor, [this, keep = std::move(keep)] {
        QMutexLocker lock(&m_mutex);
        // An empty `keep` removes every live image.
        m_images.removeIf([&](const QHash<QString, QByteArray>::iterator it) { return !keep.contains(it.key()); });
    });
}

std::optional<ClipboardStoredData> ClipboardMemoryStore::current() const
{
    // The accessors bypass the task queue and show the state at this moment. To see the effect of
    // an operation, wait for its future first.
    QMutexLocker lock(&m_mutex);
    return m_current;
}

void ClipboardMemoryStore::setLegacy(const QByteArray& bytes)
{
    QMutexLocker lock(&m_mutex);
    m_legacy = ClipboardStoredData{bytes, makeRevision(bytes)};
}

QHash<QString, QByteArray> ClipboardMemoryStore::images() const
{
    QMutexLocker lock(&m_mutex);
    return m_images;
}

QList<QByteArray> ClipboardMemoryStore::recoveryCopies() const
{
    QMutexLocker lock(&m_mutex);
    return m_recoveryCopies;
}

QHash<QString, QByteArray> ClipboardMemoryStore::recoveredImages() const
{
    QMutexLocker lock(&m_mutex);
    return m_recoveredImages;
}

} // namespace talvorn
