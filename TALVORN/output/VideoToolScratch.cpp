/*
 * Keeps the working files of a video job in a newly made folder of its own and removes them only
 * while they are still what was recorded. `create` opens the folder and remembers its stamp; later
 * operations work relative to that descriptor and use `checkFolder` to confirm that the path still
 * leads to the same folder. `seal` records a file's stamp and digest in `m_files`, which
 * `copyFile` and `verify` rely on. For a native output, `nativeOutputURL` must come first, as it
 * sets the name that `createNativeOutput` and `adoptNativeOutput` need. `verify` comes last, since
 * it deletes the files and the folder.
 */
#include "TALVORN/output/VideoToolScratch.h"

#include "TALVORN/output/ArchiveCreatePlan.h"
#include "TALVORN/output/ArchiveFileSink.h"
#include "TALVORN/output/FileOps.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn {

namespace {

QByteArray encoded(const QString& name) { return QFile::encodeName(name); }

} // namespace

// Takes over `directory`, an open descriptor that the destructor closes; `ops` is kept by the
// object and must outlive it.
VideoToolScratch::VideoToolScratch(FileOps& ops, QString path, int directory, ArchiveStamp stamp, qint64 outputLimit)
    : m_ops(ops)
    , m_path(std::move(path))
    , m_directory(directory)
    , m_stamp(stamp)
    , m_outputLimit(outputLimit)
{
}

// Closes the descriptor only. The folder and its files stay on disk unless `verify` has removed
// them.
VideoToolScratch::~VideoToolScratch()
{
    if (m_directory >= 0)
        m_ops.close(m_directory);
}

std::expected<std::unique_ptr<VideoToolScratch>, VideoToolFailure> VideoToolScratch::create(FileOps& ops,
                                                                                          const QString& base,
                                                                                          qint64 outputLimit)
{
    const auto baseFd = ops.openFolder(AT_FDCWD, encoded(base));
    if (!baseFd)
        return std::unexpected(ArchiveError::inaccessible());
    // A new UUID gives each scratch folder its own name, and mode 0700 keeps group and others out.
    const QString name = QStringLiteral("TALVORN-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const auto closeBase = qScopeGuard([&] { ops.close(*baseFd); });
    if (!ops.makeFolder(*baseFd, encoded(name), 0700))
        return std::unexpected(ArchiveError::writeFailed());
    const auto fd = ops.openFolder(*baseFd, encoded(name));
    if (!fd)
        return std::unexpected(VideoToolError::changed());
    const auto ofFd = ArchiveStamp::ofDescriptor(ops, *fd);
    const auto ofName = ArchiveStamp::ofName(ops, *baseFd, encoded(name));
    if (!ofFd || !ofName) {
        ops.close(*fd);
        return std::unexpected(ArchiveError::inaccessible());
    }
    // Making and opening the folder are two steps, so the name could lead elsewhere by the second.
    // The descriptor and the name must agree on one item before the stamp is trusted as the
    // folder's identity.
    if (!ofFd->directory || !ofFd->sameItem(*ofName)) {
        ops.close(*fd);
        return std::unexpected(VideoToolError::changed());
    }
    // The path is made absolute so that a later change of the working directory cannot redirect
    // `checkFolder` or the removal in `verify`.
    const QString path = QFileInfo(base).absoluteFilePath() + QLatin1Char('/') + name;
    return std::unique_ptr<VideoToolScratch>(new VideoToolScratch(ops, path, *fd, *ofFd, outputLimit));
}

// Compares both the open descriptor and the path with the stamp from `create`; the path check
// catches a folder that was moved away or replaced while the descriptor still works. It uses
// `sameItem` rather than full equality because adding or removing files changes a folder's own
// times.
std::expected<void, VideoToolFailure> VideoToolScratch::checkFolder() const
{
    const auto ofFd = ArchiveStamp::ofDescriptor(m_ops, m_directory);
    if (!ofFd)
        return std::unexpected(ArchiveError::inaccessible());
    const auto ofPath = ArchiveStamp::ofPath(m_ops, m_path);
    if (!ofPath || !ofFd->sameItem(m_stamp) || !ofPath->sameItem(m_stamp))
        return std::unexpected(VideoToolError::changed());
    return {};
}

// Reserves the output's name without creating the file. It succeeds once per scratch: after that
// `m_nativeOutput` is set and a further call answers `changed`, as does an extension other than
// exactly "mp4" or "mov".
std::expected<QUrl, VideoToolFailure> VideoToolScratch::nativeOutputURL(const QString& extension)
{
    if ((extension != QLatin1String("mp4") && extension != QLatin1String("mov")) || m_nativeOutput)
        return std::unexpected(VideoToolError::changed());
    if (auto checked = checkFolder(); !checked)
        return std::unexpected(checked.error());
    const QString name = QStringLiteral("output.") + extension;
    const auto present = m_ops.status(m_directory, encoded(name));
    // Only ENOENT proves that the name is free; a status that fails for another reason is refused
    // like an existing file.
    if (present || present.error() != ENOENT)
        return std::unexpected(VideoToolError::changed());
    m_nativeOutput = name;
    return QUrl::fromLocalFile(m_path + QLatin1Char('/') + name);
}

// Opens a file only if it is regular, has one link and belongs to the effective user. One link
// means that no other name reaches the same content. On success the caller must close the
// descriptor.
std::expected<VideoToolScratch::OpenFile, VideoToolFailure> VideoToolScratch::openSealable(const QString& name) const
{
    const auto fd = m_ops.openForReading(m_directory, encoded(name));
    if (!fd)
        return std::unexpected(fd.error() == ENOENT ? VideoToolFailure(VideoToolError::changed())
                                                    : VideoToolFailure(ArchiveError::inaccessible()));
    // The link count and the owner are not part of a stamp: read them from the same descriptor.
    struct stat status {};
    const bool plain = ::fstat(*fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_nlink == 1
                    && status.st_uid == ::geteuid();
    const auto stamp = ArchiveStamp::ofDescriptor(m_ops, *fd);
    if (!plain || !stamp) {
        m_ops.close(*fd);
        return std::unexpected(VideoToolError::changed());
    }
    return OpenFile{*fd, *stamp};
}

// Records a file as finished: it is synced, hashed and stamped again, and enters `m_files` only if
// the stamp is the same before and after hashing. The recorded digest thus belongs to the recorded
// stamp.
std::expected<VideoToolScratch::Count, VideoToolFailure> VideoToolScratch::seal(const QString& name, qint64 limit,
                                                                               const ArchiveCancellation& cancellation)
{
    if (auto checked = checkFolder(); !checked)
        return std::unexpected(checked.error());
    auto file = openSealable(name);
    if (!file)
        return std::unexpected(file.error());
    const auto closeFile = qScopeGuard([&] { m_ops.close(file->fd); });
    if (file->stamp.size > limit)
        return std::unexpected(VideoToolError::limit());
    if (!m_ops.sync(file->fd))
        return std::unexpected(ArchiveError::writeFailed());
    const auto digest = fileDigest(m_ops, file->fd, file->stamp.size, limit, cancellation);
    if (!digest) {
        // A file that grew while it was read is past the size it was sealed at.
        const auto now = ArchiveStamp::ofDescriptor(m_ops, file->fd);
        // Growth is reported as `limit` even below the given limit: a file opened at 1,000 bytes
        // and found at 1,200 gives `limit` with a limit of 5,000 too. Other changes keep the
        // digest's own error.
        if (digest.error().kind == ArchiveError::Kind::changed && now && now->size > file->stamp.size)
            return std::unexpected(VideoToolError::limit());
        return std::unexpected(digest.error());
    }
    const auto after = ArchiveStamp::ofDescriptor(m_ops, file->fd);
    if (!after)
        return std::unexpected(ArchiveError::inaccessible());
    if (after->size > file->stamp.size)
        return std::unexpected(VideoToolError::limit());
    if (*after != file->stamp)
        return std::unexpected(VideoToolError::changed());
    m_files.insert(name, Sealed{*after, *digest});
    return Count{after->size, *digest};
}

// Streams a sealed file into `sink`; a name that was never sealed gives `changed`. The stamp is
// compared with the sealed one before and after reading, so an edit between sealing and copying is
// noticed. On failure the sink may already hold part of the data, which the caller has to discard.
std::expected<VideoToolScratch::Count, VideoToolFailure> VideoToolScratch::copyFile(const QString& name, qint64 limit,
                                                                                   const ArchiveCancellation& cancellation,
                                                                                   ArchiveFileSink& sink)
{
    if (auto checked = checkFolder(); !checked)
        return std::unexpected(checked.error());
    const auto sealed = m_files.constFind(name);
    if (sealed == m_files.cend())
        return std::unexpected(VideoToolError::changed());
    auto file = openSealable(name);
    if (!file)
        return std::unexpected(file.error());
    const auto closeFile = qScopeGuard([&] { m_ops.close(file->fd); });
    if (file->stamp != sealed->stamp)
        return std::unexpected(VideoToolError::changed());
    if (file->stamp.size > limit)
        return std::unexpected(VideoToolError::limit());
    const qint64 before = sink.bytes();
    const auto total = readBlocks<VideoToolFailure>(
        m_ops, file->fd, cancellation,
        [&](const char* data, qint64 size, qint64 soFar) -> std::expected<void, VideoToolFailure> {
            // Stops a growing file during the copy instead of streaming on to its new end.
            if (soFar > sealed->stamp.size)
                return std::unexpected(VideoToolError::changed());
            if (auto written = sink.write(data, size); !written)
                return std::unexpected(written.error());
            return {};
        });
    if (!total)
        return std::unexpected(total.error());
    const auto after = ArchiveStamp::ofDescriptor(m_ops, file->fd);
    if (!after || *after != sealed->stamp || *total != sealed->stamp.size)
        return std::unexpected(VideoToolError::changed());
    // The sink belongs to one new file, so its running digest is the digest of what was streamed.
    if (before != 0)
        return std::unexpected(VideoToolError::changed());
    return Count{*total, sink.digest()};
}

// Writes the given bytes as "source." plus the extension, seals them and returns the full path. A
// name already present gives `changed`, so one scratch takes one source per extension.
std::expected<QString, VideoToolFailure> VideoToolScratch::writeSource(const QByteArray& bytes, const QString& extension,
                                                                      const ArchiveCancellation& cancellation)
{
    if (auto checked = checkFolder(); !checked)
        return std::unexpected(checked.error());
    const QString name = QStringLiteral("source.") + extension;
    const auto fd = m_ops.createFile(m_directory, encoded(name), 0600);
    if (!fd)
        return std::unexpected(fd.error() == EEXIST ? VideoToolFailure(VideoToolError::changed())
                                                    : VideoToolFailure(ArchiveError::writeFailed()));
    {
        // The inner block closes the writing descriptor before `seal` opens the file again by
        // name.
        const auto closeFile = qScopeGuard([&] { m_ops.close(*fd); });
        for (qint64 done = 0; done < bytes.size();) {
            if (isCancelled(cancellation))
                return std::unexpected(ArchiveError::cancelled());
            const qint64 piece = std::min<qint64>(archiveBlockBytes, bytes.size() - done);
            // A write may take less than it was offered: with 10 bytes and a first write of 4,
            // `done` becomes 4 and the next piece is at most 6. EINTR repeats the same piece; a
            // result of 0 counts as failure, which keeps the loop from spinning.
            const auto wrote = m_ops.write(*fd, bytes.constData() + done, piece);
            if (!wrote && wrote.error() == EINTR)
                continue;
            if (!wrote || *wrote <= 0)
                return std::unexpected(ArchiveError::writeFailed());
            done += *wrote;
        }
    }
    // The limit is the exact length written, so a file that has become longer is refused.
    if (auto sealed = seal(name, bytes.size(), cancellation); !sealed)
        return std::unexpected(sealed.error());
    return m_path + QLatin1Char('/') + name;
}

// Creates the file under the reserved name for a writer that needs a descriptor. The descriptor is
// not kept here, so closing it falls to the caller.
std::expected<int, VideoToolFailure> VideoToolScratch::createNativeOutput()
{
    if (!m_nativeOutput)
        return std::unexpected(VideoToolError::encode());
    if (auto checked = checkFolder(); !checked)
        return std::unexpected(checked.error());
    const auto fd = m_ops.createFile(m_directory, encoded(*m_nativeOutput), 0600);
    if (!fd)
        return std::unexpected(fd.error() == EEXIST ? VideoToolFailure(VideoToolError::changed())
                                                    : VideoToolFailure(ArchiveError::writeFailed()));
    return *fd;
}

// Seals the finished output and returns its bytes. The file is read twice, once for the digest and
// once for the bytes, and the stamp checks tie both readings to the same state.
std::expected<QByteArray, VideoToolFailure> VideoToolScratch::adoptNativeOutput(qint64 limit,
                                                                               const ArchiveCancellation& cancellation)
{
    if (!m_nativeOutput)
        return std::unexpected(VideoToolError::encode());
    const QString name = *m_nativeOutput;
    auto sealed = seal(name, limit, cancellation);
    if (!sealed)
        return std::unexpected(sealed.error());
    auto file = openSealable(name);
    if (!file)
        return std::unexpected(file.error());
    const auto closeFile = qScopeGuard([&] { m_ops.close(file->fd); });
    if (file->stamp != m_files.value(name).stamp)
        return std::unexpected(VideoToolError::changed());
    auto bytes = readWholeFile(m_ops, file->fd, limit, cancellation);
    if (!bytes)
        return std::unexpected(bytes.error());
    const auto after = ArchiveStamp::ofDescriptor(m_ops, file->fd);
    if (!after || *after != file->stamp || bytes->size() != file->stamp.size)
        return std::unexpected(VideoToolError::changed());
    return *bytes;
}

// Deletes a file only if its name still carries the sealed stamp and its content still gives the
// sealed digest. The stamp is taken again after hashing to catch a change made during the read.
// The empty cancellation means that this check cannot be cancelled.
bool VideoToolScratch::removeSealed(const QString& name, const Sealed& sealed)
{
    const auto stamp = ArchiveStamp::ofName(m_ops, m_directory, encoded(name));
    if (!stamp || *stamp != sealed.stamp)
        return false;
    const auto fd = m_ops.openForReading(m_directory, encoded(name));
    if (!fd)
        return false;
    const auto digest = fileDigest(m_ops, *fd, sealed.stamp.size, sealed.stamp.size, {});
    const auto again = ArchiveStamp::ofDescriptor(m_ops, *fd);
    m_ops.close(*fd);
    if (!digest || *digest != sealed.digest || !again || *again != sealed.stamp)
        return false;
    return bool(m_ops.remove(m_directory, encoded(name), false));
}

// Besides checking, this deletes the files and then the folder itself. False means that something
// did not match or a step failed; files removed before that point stay removed.
bool VideoToolScratch::verify()
{
    if (!checkFolder())
        return false;
    // `fdopendir` takes over the descriptor it is given and `closedir` closes it, so a duplicate
    // is used to keep `m_directory` open.
    const auto listed = m_ops.duplicate(m_directory);
    if (!listed)
        return false;
    DIR* folder = ::fdopendir(*listed);
    if (!folder) {
        m_ops.close(*listed);
        return false;
    }
    QStringList names;
    bool readable = true;
    for (;;) {
        // `readdir` returns null both at the end and on an error; only an errno cleared beforehand
        // tells them apart.
        errno = 0;
        const dirent* entry = ::readdir(folder);
        if (!entry) {
            readable = errno == 0;
            break;
        }
        const QString name = QFile::decodeName(entry->d_name);
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            names.append(name);
    }
    ::closedir(folder);
    if (!readable)
        return false;
    // All names are checked before the first deletion, so one unknown file leaves the folder
    // untouched. With no native output reserved, the comparison with the empty optional is unequal
    // for every name.
    for (const QString& name : names) {
        if (!m_files.contains(name) && name != m_nativeOutput)
            return false;
    }
    for (const QString& name : names) {
        // A native output that was never adopted has no record yet, so it is sealed here to give
        // `removeSealed` something to compare with.
        if (!m_files.contains(name) && !seal(name, m_outputLimit + videoToolNativeOutputSlack, {}))
            return false;
        if (!removeSealed(name, m_files.value(name)))
            return false;
    }
    if (!checkFolder())
        return false;
    // A folder is removed by its name in its parent, so the parent is opened and the name must
    // still lead to the folder from `create`.
    const QFileInfo info(m_path);
    const auto parent = m_ops.openFolder(AT_FDCWD, encoded(info.absolutePath()));
    if (!parent)
        return false;
    const auto closeParent = qScopeGuard([&] { m_ops.close(*parent); });
    const auto here = ArchiveStamp::ofName(m_ops, *parent, encoded(info.fileName()));
    if (!here || !here->sameItem(m_stamp))
        return false;
    return bool(m_ops.remove(*parent, encoded(info.fileName()), true));
}

} // namespace talvorn
