/*
 * Names the drop box's temporary folder and sweeps old entries out of it. removeStale() opens the
 * folder once and works relative to that descriptor: it lists the names, dates them, then hands
 * the old ones to removeAt(), which works down through subfolders. Nothing is kept between calls.
 */
#include "TALVORN/files/shelf/DropBoxTemporaryFolder.h"

#include "platform/files/FileDescriptor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string_view>

namespace talvorn::DropBoxTemporaryFolder {

QString location() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // A relative value, or one that names no existing folder, counts as unset and leads to the
    // cache folder.
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir())
        return QDir(runtime).filePath(QStringLiteral("TALVORN Drop Box"));
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
        .filePath(QStringLiteral("TALVORN/Drop Box"));
}

QString jobFolderOf(const QString& folder, const QString& path) {
    // The slash keeps a sibling out: with folder /a/Box, /a/Box/j1/out.zip gives j1, while
    // /a/Boxes/x does not match. The folder itself gives an empty answer too.
    const QString base = QDir::cleanPath(folder) + QLatin1Char('/');
    const QString clean = QDir::cleanPath(path);
    if (!clean.startsWith(base))
        return {};
    const QString rest = clean.mid(base.size());
    return rest.section(QLatin1Char('/'), 0, 0);
}

namespace {

// Closes a descriptor on every path out.
using Descriptor = platform::FileDescriptor;

std::optional<QDateTime> creationDate(int dirfd, const char* name) {
    struct statx sx {};
    if (::statx(dirfd, name, AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_MTIME, &sx) != 0)
        return std::nullopt;
    const struct statx_timestamp stamp = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_mtime;
    if (!(sx.stx_mask & (STATX_BTIME | STATX_MTIME)))
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(stamp.tv_sec) * 1000 + stamp.tv_nsec / 1000000, Qt::UTC);
}

// Removes `name` in `dirfd` with its contents. A folder is opened with O_NOFOLLOW relative to its
// parent's descriptor, so a link swapped in on the way is never walked through.
bool removeAt(int dirfd, const char* name) {
    if (::unlinkat(dirfd, name, 0) == 0)
        return true;
    // For a folder Linux answers EISDIR and POSIX names EPERM; after any other error there is
    // nothing more to try.
    if (errno != EISDIR && errno != EPERM)
        return false;
    Descriptor sub = Descriptor::openFolderAt(dirfd, name);
    if (sub.get() < 0)
        return false;
    // closedir() closes the descriptor the listing owns; a duplicate keeps the one in sub from
    // being closed twice.
    DIR* listing = ::fdopendir(::dup(sub.get()));
    if (!listing)
        return false;
    bool whole = true;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view entryName(entry->d_name);
        if (entryName == "." || entryName == "..")
            continue;
        // The call stands before whole, so after one failure the remaining entries are still
        // tried.
        whole = removeAt(sub.get(), entry->d_name) && whole;
    }
    ::closedir(listing);
    return whole && ::unlinkat(dirfd, name, AT_REMOVEDIR) == 0;
}

} // namespace

int removeStale(const QString& folder, const QDateTime& now, std::chrono::seconds maxAge, const QSet<QString>& spared) {
    const QByteArray path = QFile::encodeName(folder);
    Descriptor top(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (top.get() < 0)
        return 0;
    struct stat own {};
    // Asked of the open descriptor, so the owner checked is that of the very folder swept below.
    if (::fstat(top.get(), &own) != 0 || own.st_uid != ::getuid())
        return 0;
    DIR* listing = ::fdopendir(::dup(top.get()));
    if (!listing)
        return 0;
    // Names are gathered first, so that removing entries can't disturb the listing while it is
    // read.
    QList<QByteArray> stale;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        if (spared.contains(QFile::decodeName(entry->d_name)))
            continue;
        const std::optional<QDateTime> created = creationDate(top.get(), entry->d_name);
        // With a maxAge of 60 s, an entry made 59 s ago stays and one made 60 s ago goes.
        if (created && created->secsTo(now) >= maxAge.count())
            stale.append(QByteArray(entry->d_name));
    }
    ::closedir(listing);
    int removed = 0;
    for (const QByteArray& name : stale)
        removed += removeAt(top.get(), name.constData()) ? 1 : 0;
    return removed;
}

} // namespace talvorn::DropBoxTemporaryFolder
