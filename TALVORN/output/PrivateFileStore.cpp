#include "TALVORN/output/PrivateFileStore.h"

#include "platform/files/FileWriting.h"
#include "platform/libraries/CryptoLibrary.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace talvorn {
namespace {

using Kind = PrivateStoreError::Kind;
using Files = PrivateStoreFiles;

std::unexpected<PrivateStoreError> fail(Kind kind)
{
    return std::unexpected(PrivateStoreError::of(kind));
}

QByteArray encoded(const QString& name)
{
    return QFile::encodeName(name);
}

} // namespace

PrivateFileStore::PrivateFileStore(QString directory, QString name, qint64 byteLimit)
    : m_directory(std::move(directory))
    , m_name(std::move(name))
    , m_byteLimit(byteLimit)
{
}

QByteArray PrivateFileStore::digest(const QByteArray& bytes)
{
    return platform::sha256Digest(bytes, QT_TRANSLATE_NOOP("CryptoLibrary", "the revisions of private files"));
}

void PrivateFileStore::reach(Step step) const
{
    if (m_stepHook)
        m_stepHook(step);
}

void PrivateFileStore::found(int folderFd, const QByteArray& current, bool holdingLock) const
{
    if (m_foundHook)
        m_foundHook(folderFd, current, holdingLock);
}

std::expected<std::optional<PrivateFileStore::Descriptor>, PrivateStoreError>
PrivateFileStore::openFolder(bool create, const Cancelled& cancelled) const
{
    if (cancelled && cancelled())
        return fail(Kind::cancelled);
    if (!m_directory.startsWith(QLatin1Char('/')))
        return fail(Kind::storage);
    if (!Files::statusOfPath(m_directory)) {
        if (errno != ENOENT)
            return fail(Kind::storage);
        if (!create)
            return std::optional<Descriptor>();
        if (auto made = Files::makeFolders(m_directory); !made)
            return std::unexpected(made.error());
    }
    auto folder = Files::openFolder(m_directory);
    if (!folder)
        return std::unexpected(folder.error());
    if (!*folder)
        return fail(Kind::storage);
    return folder;
}

std::expected<std::optional<PrivateFileStore::Stored>, PrivateStoreError>
PrivateFileStore::load(const Cancelled& cancelled) const
{
    auto folder = openFolder(false, cancelled);
    if (!folder)
        return std::unexpected(folder.error());
    if (!*folder)
        return std::nullopt;
    const int folderFd = (*folder)->get();
    removeLeftoverTemporaries(folderFd);
    auto file = Files::readFile(folderFd, encoded(m_name), m_byteLimit, cancelled);
    if (!file)
        return std::unexpected(file.error());
    if (*file)
        found(folderFd, (*file)->bytes, false);
    if (auto same = Files::checkFolderIdentity(folderFd, m_directory); !same)
        return std::unexpected(same.error());
    if (!*file)
        return std::nullopt;
    return Stored{(*file)->bytes, Revision{(*file)->stamp, digest((*file)->bytes)}};
}

void PrivateFileStore::removeLeftoverTemporaries(int folderFd) const
{
    // A save killed before its rename leaves its new file behind, which nothing else would ever
    // reach. Only under the lock, so a live writer's file is never taken.
    auto lock = Files::takeLock(folderFd);
    if (!lock)
        return; // a writer is at work; the next load tries again
    const QByteArray prefix = ".new-";
    bool removed = false;
    for (const QByteArray& entry : Files::listFolder(folderFd)) {
        if (!entry.startsWith(prefix) || entry.size() != prefix.size() + 36)
            continue;
        const auto status = Files::statusAt(folderFd, entry);
        if (!status || !Files::isPrivateFile(*status))
            continue;
        removed = ::unlinkat(folderFd, entry.constData(), 0) == 0 || removed;
    }
    if (removed)
        platform::FileWriting::syncFolder(folderFd);
}

std::expected<PrivateFileStore::Saved, PrivateStoreError>
PrivateFileStore::save(const QByteArray& bytes, const std::optional<Revision>& expected, const Cancelled& cancelled,
                       const SaveSteps& steps, Descriptor* replaced) const
{
    if (bytes.size() > m_byteLimit)
        return fail(Kind::full);
    auto opened = openFolder(true, cancelled);
    if (!opened)
        return std::unexpected(opened.error());
    Descriptor folder = std::move(**opened);
    const int folderFd = folder.get();
    auto lock = Files::takeLock(folderFd);
    if (!lock)
        return std::unexpected(lock.error());
    reach(Step::afterLock);

    const QByteArray name = encoded(m_name);
    auto current = Files::readFile(folderFd, name, m_byteLimit, cancelled);
    if (!current)
        return std::unexpected(current.error());
    if (*current)
        found(folderFd, (**current).bytes, true);
    std::optional<Revision> currentRevision;
    if (*current)
        currentRevision = Revision{(**current).stamp, digest((**current).bytes)};
    if (expected != currentRevision)
        return fail(Kind::changed);
    if (steps.prepare) {
        const std::optional<QByteArray> currentBytes = *current ? std::optional((**current).bytes) : std::nullopt;
        if (auto prepared = steps.prepare(folderFd, currentBytes); !prepared)
            return std::unexpected(prepared.error());
    }

    const QByteArray temporaryName = encoded(QStringLiteral(".new-") + Files::newUuidText());
    std::optional<Descriptor> temporary;
    QByteArray newDigest;
    Descriptor held;
    // Steps up to the rename; on failure the temporary file goes and the prepared steps are undone.
    auto prepareAndRename = [&]() -> std::expected<void, PrivateStoreError> {
        auto created = Files::createNew(folderFd, temporaryName);
        if (!created)
            return std::unexpected(created.error());
        temporary = std::move(*created);
        reach(Step::afterTempCreate);
        auto written = Files::writeAll(temporary->get(), bytes, cancelled, [this] { reach(Step::midTempWrite); });
        if (!written)
            return written;
        // The disk starts on the new bytes while their digest is computed; the fsync still waits for
        // every one of them.
        ::sync_file_range(temporary->get(), 0, 0, SYNC_FILE_RANGE_WRITE);
        newDigest = digest(bytes);
        if (::fsync(temporary->get()) != 0)
            return fail(Kind::storage);
        reach(Step::afterTempSync);
        if (cancelled && cancelled())
            return fail(Kind::cancelled);
        if (auto same = Files::checkFolderIdentity(folderFd, m_directory); !same)
            return same;
        // Compared with the bytes read under the lock rather than hashed again: the same bytes have
        // that read's digest, and other bytes cannot match the expected digest that those matched.
        auto again = Files::compareFile(folderFd, name, m_byteLimit, *current ? (**current).bytes : QByteArray(),
                                        cancelled);
        if (!again)
            return std::unexpected(again.error());
        std::optional<Revision> againRevision;
        if (*again) {
            if (!*current || !(**again).sameBytes)
                return fail(Kind::changed);
            againRevision = Revision{(**again).stamp, currentRevision->digest};
            // Held open over the rename, so that the old file is freed only when this closes.
            held = std::move((**again).file);
        }
        if (expected != againRevision)
            return fail(Kind::changed);
        reach(Step::beforeRename);
        if (::renameat(folderFd, temporaryName.constData(), folderFd, name.constData()) != 0)
            return fail(Kind::storage);
        return {};
    };
    if (auto renamed = prepareAndRename(); !renamed) {
        if (temporary) {
            temporary->close();
            ::unlinkat(folderFd, temporaryName.constData(), 0);
        }
        if (steps.undo)
            steps.undo(folderFd);
        return std::unexpected(renamed.error());
    }
    if (replaced)
        *replaced = std::move(held);
    reach(Step::afterRename);

    // The status after the rename: renaming changes the file's status-change time, and a later load
    // must find the very stamp handed back here.
    const auto committed = Files::status(temporary->get());
    if (!committed)
        return fail(Kind::identityUnavailable);
    const bool synced = platform::FileWriting::syncFolder(folderFd);
    reach(Step::afterDirectorySync);
    temporary->close();
    ::unlinkat(folderFd, temporaryName.constData(), 0);
    return Saved{{committed->stamp, newDigest}, synced};
}

} // namespace talvorn
