/*
 * Copies files and folder trees so that a copy appears under its final name only when complete.
 * copyReplacing checks the paths, lets copyTree build the copy under a hidden name, then renames
 * it into place; removeTree clears whatever is left over. copyIntoFolder finds a free name with
 * uniqueDestination first and then takes the same route. No state is kept between calls, and a
 * failure comes back as a sentence to show.
 */
#include "TALVORN/files/shelf/DropBoxCopying.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn {

namespace {

// The one answer for failures whose cause isn't told apart: a missing source, a broken-off copy or
// a refused rename.
QString notSaved() {
    return QStringLiteral("It couldn't be saved there.");
}

// lstat looks at the name itself, so a link whose target is gone still counts as taken.
bool exists(const QString& path) {
    struct stat facts {};
    return ::lstat(QFile::encodeName(path).constData(), &facts) == 0;
}

// Removes what the copy left behind; a folder is emptied without following any link in it.
void removeTree(const QString& path) {
    const QFileInfo info(path);
    // isDir follows links, so the link test keeps a link to a folder out of this branch: only the
    // link is unlinked, not what it points to.
    if (info.isDir() && !info.isSymLink()) {
        const QDir dir(path);
        // Hidden and System are needed in the filter: a skipped dot file or dead link would leave
        // the folder non-empty, and rmdir removes only empty folders.
        for (const QFileInfo& entry : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            removeTree(entry.filePath());
        dir.rmdir(path);
        return;
    }
    ::unlink(QFile::encodeName(path).constData());
}

// Stops at the first entry that fails and leaves the partial tree for copyReplacing to remove.
bool copyTree(const QString& source, const QString& destination) {
    const QFileInfo info(source);
    // Links are tested first because isDir and isFile answer for a link's target.
    if (info.isSymLink())
        return QFile::link(info.symLinkTarget(), destination);
    if (info.isDir()) {
        if (!QDir().mkdir(destination))
            return false;
        const QDir dir(source);
        for (const QFileInfo& entry : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            if (!copyTree(entry.filePath(), QDir(destination).filePath(entry.fileName())))
                return false;
        return true;
    }
    // Pipes, sockets and devices end here and fail the whole copy.
    if (!info.isFile())
        return false;
    return QFile::copy(source, destination);
}

// Compares device and inode, so another spelling of the path, a link or a hard link to the same
// file is recognised too. A destination that doesn't exist yet gives false.
bool sameItem(const QString& a, const QString& b) {
    struct stat first {};
    struct stat second {};
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 && ::stat(QFile::encodeName(b).constData(), &second) == 0
           && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// The parent of `path` is resolved, not `path` itself, since the destination may not exist yet and
// would have no canonical path. The added slash keeps /a/bc from counting as inside /a/b.
bool isInside(const QString& path, const QString& folder) {
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    const QString canonicalParent = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
    return !canonicalFolder.isEmpty() && !canonicalParent.isEmpty()
           && (canonicalParent == canonicalFolder || canonicalParent.startsWith(canonicalFolder + QLatin1Char('/')));
}

} // namespace

QString DropBoxCopying::uniqueDestination(const QString& wanted) {
    if (!exists(wanted))
        return wanted;
    const QFileInfo info(wanted);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    // Only the last extension is split off: a taken "a.tar.gz" gives "a.tar 2.gz".
    const QString base = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    const QDir folder = info.dir();
    for (int n = 2; n <= 999; ++n) {
        const QString candidate = folder.filePath(QStringLiteral("%1 %2%3").arg(base).arg(n).arg(suffix));
        if (!exists(candidate))
            return candidate;
    }
    return folder.filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + suffix);
}

std::expected<void, QString> DropBoxCopying::copyReplacing(const QString& source, const QString& destination) {
    if (!exists(source))
        return std::unexpected(notSaved());
    // Saving a file onto itself, or a folder into itself, would lose it.
    if (sameItem(source, destination) || (QFileInfo(source).isDir() && isInside(destination, source)))
        return std::unexpected(QStringLiteral("That is the original. Choose another place for the copy."));
    // The temporary name lies in the destination's own folder, so the rename stays on one file
    // system, where it can replace a file in a single step.
    const QFileInfo target(destination);
    const QString temporary = target.dir().filePath(QStringLiteral(".%1.%2.part").arg(target.fileName(),
                                                                                      QUuid::createUuid().toString(QUuid::Id128)));
    if (!copyTree(source, temporary)) {
        removeTree(temporary);
        return std::unexpected(notSaved());
    }
    const QByteArray from = QFile::encodeName(temporary);
    const QByteArray to = QFile::encodeName(destination);
    if (::rename(from.constData(), to.constData()) == 0)
        return {};
    // A folder (or a file where a folder stands) can't replace by rename: the old one steps aside
    // first and goes only once the new one is in its place.
    if (errno == EISDIR || errno == ENOTEMPTY || errno == EEXIST || errno == ENOTDIR) {
        const QString aside = target.dir().filePath(QStringLiteral(".%1.%2.old").arg(target.fileName(),
                                                                                  QUuid::createUuid().toString(QUuid::Id128)));
        const QByteArray old = QFile::encodeName(aside);
        if (::rename(to.constData(), old.constData()) == 0) {
            // If the new item can't take the freed name, the old one is renamed back to it.
            if (::rename(from.constData(), to.constData()) == 0) {
                removeTree(aside);
                return {};
            }
            ::rename(old.constData(), to.constData());
        }
    }
    // Reached by each failed rename, so the finished but unplaced copy is cleared away.
    removeTree(temporary);
    return std::unexpected(notSaved());
}

// The name is free, so a copy into the source's own folder isn't refused as the original:
// "Photo.png" becomes "Photo 2.png". The returned path can therefore differ from the source's
// name.
std::expected<QString, QString> DropBoxCopying::copyIntoFolder(const QString& source, const QString& folder) {
    const QString destination = uniqueDestination(QDir(folder).filePath(QFileInfo(source).fileName()));
    if (const auto copied = copyReplacing(source, destination); !copied)
        return std::unexpected(copied.error());
    return destination;
}

} // namespace talvorn
