/*
 * Moves one item into the home Trash by renaming it, after writing a record of where it came from.
 * moveToTrash checks the item, makes the folders on demand, compares volumes, and then tries one
 * name after another until both the record and the item get it. A failed attempt deletes its own
 * record, so that none stays behind without an item. Failures come back as a TrashError with a
 * readable message.
 */
#include "TALVORN/app/entry/scenes/FreedesktopTrash.h"

#include "platform/files/FileWriting.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn {

namespace {

// Enough to step past any realistic run of earlier items with the same name.
constexpr int maximumNameAttempts = 10000;

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

TrashError failure(const QString& path, const QString& reason) {
    return TrashError{QStringLiteral("TALVORN couldn't move “%1” to the Trash (%2).")
                          .arg(QFileInfo(path).fileName(), reason)};
}

bool makePrivateFolder(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    // A folder that already exists counts as success and keeps the mode it has; 0700 applies to
    // new ones.
    return ::mkdir(native.constData(), 0700) == 0 || errno == EEXIST;
}

// Creates the missing folders of `path` from the top down, each readable by the user alone, as the
// base-directory rules ask of a data home made on demand.
bool makePrivatePath(const QString& path) {
    // With only /a present, /a/b/c is walked upwards and gives [/a/b, /a/b/c], the order in which
    // mkdir needs them.
    QStringList missing;
    for (QString folder = QDir::cleanPath(path); !QFileInfo::exists(folder);
         folder = QFileInfo(folder).path()) {
        missing.prepend(folder);
        // The root and "." are their own parents, so the walk has to stop there instead of
        // repeating the same folder.
        if (folder == QFileInfo(folder).path())
            break;
    }
    for (const QString& folder : missing) {
        if (!makePrivateFolder(folder))
            return false;
    }
    return true;
}

} // namespace

FreedesktopTrash::FreedesktopTrash(QString trashFolder, Clock now)
    : m_folder(std::move(trashFolder))
    , m_now(std::move(now)) {}

QString FreedesktopTrash::homeTrashFolder(const QString& dataHome) {
    return QDir(dataHome).filePath(QStringLiteral("Trash"));
}

std::expected<QString, TrashError> FreedesktopTrash::moveToTrash(const QString& path) const {
    // Cleaning drops a trailing slash, which would leave the file name empty and make lstat look
    // through a symbolic link.
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QByteArray nativeSource = QFile::encodeName(absolute);
    struct stat source {};
    // lstat takes a link as itself, so a link is moved rather than its target, even when the
    // target is gone.
    if (::lstat(nativeSource.constData(), &source) != 0)
        return std::unexpected(failure(absolute, systemReason(errno)));

    // The folders first: Qt's own moveToTrash misplaces items when the data home does not exist yet.
    const QString files = QDir(m_folder).filePath(QStringLiteral("files"));
    const QString info = QDir(m_folder).filePath(QStringLiteral("info"));
    if (!makePrivatePath(m_folder) || !makePrivateFolder(files) || !makePrivateFolder(info))
        return std::unexpected(failure(absolute, systemReason(errno)));

    struct stat trash {};
    if (::stat(QFile::encodeName(files).constData(), &trash) != 0)
        return std::unexpected(failure(absolute, systemReason(errno)));
    // A rename cannot cross file systems, so this is settled before a record is written.
    if (trash.st_dev != source.st_dev)
        return std::unexpected(failure(absolute, QStringLiteral("it is on another volume than the Trash")));

    const QString baseName = QFileInfo(absolute).fileName();
    // Percent-encoding keeps the slashes but turns a space into %20 and a line break into %0A, so
    // the path stays on its one line.
    const QByteArray record = QByteArrayLiteral("[Trash Info]\nPath=") +
                              QUrl::toPercentEncoding(absolute, "/") + QByteArrayLiteral("\nDeletionDate=") +
                              m_now().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")).toUtf8() +
                              QByteArrayLiteral("\n");

    for (int attempt = 1; attempt <= maximumNameAttempts; ++attempt) {
        // The number follows the whole name, extension included: "a.txt", then "a.txt 2", "a.txt
        // 3".
        const QString name = attempt == 1 ? baseName : QStringLiteral("%1 %2").arg(baseName).arg(attempt);
        const QByteArray infoPath =
            QFile::encodeName(QDir(info).filePath(name + QStringLiteral(".trashinfo")));
        const QByteArray target = QFile::encodeName(QDir(files).filePath(name));

        // The record reserves the name: it is created exclusively, before the item moves.
        const int descriptor =
            ::open(infoPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (descriptor < 0) {
            if (errno == EEXIST)
                continue;
            return std::unexpected(failure(absolute, systemReason(errno)));
        }
        const bool written = platform::FileWriting::writeAll(descriptor, record) && ::fsync(descriptor) == 0;
        // Saved now because close and unlink may overwrite errno.
        const int writeError = errno;
        ::close(descriptor);
        if (!written) {
            ::unlink(infoPath.constData());
            return std::unexpected(failure(absolute, systemReason(writeError)));
        }

        // The files folder can hold an item that has no record. RENAME_NOREPLACE then fails with
        // EEXIST instead of overwriting it, the new record is withdrawn and the next name is
        // tried.
        if (::renameat2(AT_FDCWD, nativeSource.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) ==
            0)
            return QFile::decodeName(target);
        const int renameError = errno;
        ::unlink(infoPath.constData());
        if (renameError != EEXIST)
            return std::unexpected(failure(absolute, systemReason(renameError)));
    }
    return std::unexpected(failure(absolute, QStringLiteral("the Trash holds too many items of that name")));
}

} // namespace talvorn
