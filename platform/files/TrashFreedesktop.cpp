#include "platform/files/TrashFreedesktop.h"

#include "platform/files/FileWriting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn::platform {

namespace {

// Enough to step past any realistic run of earlier items with the same name.
constexpr int maximumNameAttempts = 10000;

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

PlatformError failure(const QString& path, const QString& reason) {
    return PlatformError{QStringLiteral("TALVORN couldn't move “%1” to the Trash (%2).")
                             .arg(QFileInfo(path).fileName(), reason)};
}

bool makeFolder(const QString& path) {
    return ::mkdir(QFile::encodeName(path).constData(), 0700) == 0 || errno == EEXIST;
}

// Creates the missing folders of `path` from the top down, each readable by the user alone, as the
// base-directory rules ask of a data home made on demand.
bool makePrivatePath(const QString& path) {
    QStringList missing;
    for (QString folder = QDir::cleanPath(path); !QFileInfo::exists(folder);
         folder = QFileInfo(folder).path()) {
        missing.prepend(folder);
        if (folder == QFileInfo(folder).path())
            break;
    }
    for (const QString& folder : missing) {
        if (!makeFolder(folder))
            return false;
    }
    return true;
}

// On a volume other users can write to, a Trash folder of ours must be a real folder (not a link
// someone planted), owned by us and closed to everyone else.
bool makeOwnFolder(const QString& path) {
    if (!makeFolder(path))
        return false;
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid() || (info.st_mode & 077) != 0) {
        errno = EPERM;
        return false;
    }
    return true;
}

bool makeOwnTrash(const QString& trash) {
    return makeOwnFolder(trash) && makeOwnFolder(trash + QStringLiteral("/files")) &&
           makeOwnFolder(trash + QStringLiteral("/info"));
}

// The volume's Trash for this user, created on first use; nothing when the volume offers none we may
// use.
std::optional<QString> volumeTrash(const QString& top) {
    const QString uid = QString::number(::getuid());
    const QString shared = QDir(top).filePath(QStringLiteral(".Trash"));
    struct stat info {};
    // The shared folder counts only as a real folder with the sticky bit, so nobody can take away or
    // replace the folder of another user inside it.
    if (::lstat(QFile::encodeName(shared).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
        (info.st_mode & S_ISVTX) != 0) {
        const QString own = QDir(shared).filePath(uid);
        if (makeOwnTrash(own))
            return own;
    }
    const QString own = QDir(top).filePath(QStringLiteral(".Trash-") + uid);
    if (makeOwnTrash(own))
        return own;
    return std::nullopt;
}

bool isRealFolder(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Deletes `path` and, for a real folder, all it holds; a link is removed as itself. A folder the user
// made read-only (a trashed build cache often is) is opened for its owner first, as `rm -rf` does.
bool removeTree(const std::filesystem::path& path) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
    if (error)
        return false;
    if (status.type() == std::filesystem::file_type::directory) {
        std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, error);
        bool all = true;
        std::filesystem::directory_iterator children(path, error);
        if (error)
            return false;
        for (const std::filesystem::directory_entry& child : children)
            all = removeTree(child.path()) && all;
        if (!all)
            return false;
    }
    return std::filesystem::remove(path, error) && !error;
}

} // namespace

TrashFreedesktop::TrashFreedesktop(QString dataHome, Clock now, VolumeTop volumeTop)
    : m_homeTrash(homeTrashFolder(dataHome))
    , m_now(std::move(now))
    , m_volumeTop(volumeTop ? std::move(volumeTop) : VolumeTop(&TrashFreedesktop::deviceTop)) {}

QString TrashFreedesktop::homeTrashFolder(const QString& dataHome) {
    return QDir(dataHome).filePath(QStringLiteral("Trash"));
}

QString TrashFreedesktop::deviceTop(const QString& path) {
    QString folder = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    struct stat info {};
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0)
        return folder;
    const dev_t device = info.st_dev;
    for (;;) {
        const QString parent = QFileInfo(folder).path();
        if (parent == folder)
            return folder;
        struct stat above {};
        if (::stat(QFile::encodeName(parent).constData(), &above) != 0 || above.st_dev != device)
            return folder;
        folder = parent;
    }
}

std::expected<QString, PlatformError> TrashFreedesktop::moveToTrash(const QString& path) {
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    return move(AT_FDCWD, QFile::encodeName(absolute), absolute);
}

std::expected<QString, PlatformError> TrashFreedesktop::moveEntryToTrash(int folderFd, const QByteArray& name,
                                                                         const QString& path) {
    if (name.isEmpty() || name.contains('/') || name == "." || name == "..")
        return std::unexpected(failure(path, QStringLiteral("its name is not a name in its folder")));
    return move(folderFd, name, QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
}

std::expected<QString, PlatformError> TrashFreedesktop::move(int folderFd, const QByteArray& nativeSource, const QString& absolute) {
    struct stat source {};
    if (::fstatat(folderFd, nativeSource.constData(), &source, AT_SYMLINK_NOFOLLOW) != 0)
        return std::unexpected(failure(absolute, systemReason(errno)));

    // The home Trash's folders first: whether the item belongs there is judged on the real folders.
    const QString homeFiles = QDir(m_homeTrash).filePath(QStringLiteral("files"));
    const QString homeInfo = QDir(m_homeTrash).filePath(QStringLiteral("info"));
    if (!makePrivatePath(m_homeTrash) || !makeFolder(homeFiles) || !makeFolder(homeInfo))
        return std::unexpected(failure(absolute, systemReason(errno)));

    // The item's folder, not the item: a folder that is itself a mount point still moves within its
    // parent's volume.
    const QString top = m_volumeTop(QFileInfo(absolute).path());
    QString trash = m_homeTrash;
    QString recordedPath = absolute;
    if (top != m_volumeTop(homeFiles)) {
        const auto onVolume = volumeTrash(top);
        if (!onVolume)
            return std::unexpected(
                failure(absolute, QStringLiteral("its volume has no Trash that TALVORN may use")));
        trash = *onVolume;
        recordedPath = QDir(top).relativeFilePath(absolute);
    }
    const QString files = QDir(trash).filePath(QStringLiteral("files"));
    const QString info = QDir(trash).filePath(QStringLiteral("info"));

    // The entry's own bytes name it in the Trash and in its record: a name that is not UTF-8, met
    // as an entry of an open folder, is put back as itself and not as the text it reads as.
    const QByteArray baseName = folderFd == AT_FDCWD ? QFile::encodeName(QFileInfo(absolute).fileName()) : nativeSource;
    const qsizetype slash = recordedPath.lastIndexOf(QLatin1Char('/'));
    const QByteArray recordedBytes =
        (slash < 0 ? QByteArray() : QFile::encodeName(recordedPath.left(slash + 1))) + baseName;
    const QByteArray record = QByteArrayLiteral("[Trash Info]\nPath=") +
                              recordedBytes.toPercentEncoding("/") + QByteArrayLiteral("\nDeletionDate=") +
                              m_now().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")).toUtf8() +
                              QByteArrayLiteral("\n");

    for (int attempt = 1; attempt <= maximumNameAttempts; ++attempt) {
        const QByteArray name = attempt == 1 ? baseName : baseName + ' ' + QByteArray::number(attempt);
        const QByteArray infoPath = QFile::encodeName(info) + '/' + name + ".trashinfo";
        const QByteArray target = QFile::encodeName(files) + '/' + name;

        // The record reserves the name: it is created exclusively, before the item moves.
        const int descriptor =
            ::open(infoPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (descriptor < 0) {
            if (errno == EEXIST)
                continue;
            return std::unexpected(failure(absolute, systemReason(errno)));
        }
        const bool written = FileWriting::writeAll(descriptor, record) && ::fsync(descriptor) == 0;
        const int writeError = errno;
        ::close(descriptor);
        if (!written) {
            ::unlink(infoPath.constData());
            return std::unexpected(failure(absolute, systemReason(writeError)));
        }

        if (::renameat2(folderFd, nativeSource.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) ==
            0)
            return QFile::decodeName(target);
        const int renameError = errno;
        ::unlink(infoPath.constData());
        if (renameError == EXDEV)
            return std::unexpected(failure(absolute, QStringLiteral("it is on another volume than the Trash")));
        if (renameError != EEXIST)
            return std::unexpected(failure(absolute, systemReason(renameError)));
    }
    return std::unexpected(failure(absolute, QStringLiteral("the Trash holds too many items of that name")));
}

std::expected<int, PlatformError> TrashFreedesktop::empty() {
    const QString files = QDir(m_homeTrash).filePath(QStringLiteral("files"));
    const QString info = QDir(m_homeTrash).filePath(QStringLiteral("info"));
    int deleted = 0;
    int stayed = 0;
    if (isRealFolder(files)) {
        for (const QString& name : QDir(files).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            const QString item = QDir(files).filePath(name);
            if (!removeTree(std::filesystem::path(QFile::encodeName(item).toStdString()))) {
                ++stayed;
                continue;
            }
            ++deleted;
            // The record goes only with its item: a record without one would show a ghost to restore.
            if (isRealFolder(info))
                QFile::remove(QDir(info).filePath(name + QStringLiteral(".trashinfo")));
        }
    }
    // Records whose item is gone (deleted by hand) are stale now; one whose item is there, such as
    // one another program is trashing this moment, stays.
    if (isRealFolder(info)) {
        for (const QString& name : QDir(info).entryList({QStringLiteral("*.trashinfo")}, QDir::Files | QDir::Hidden)) {
            const QString item = QDir(files).filePath(name.chopped(10));
            struct stat status {};
            if (::lstat(QFile::encodeName(item).constData(), &status) != 0 && errno == ENOENT)
                QFile::remove(QDir(info).filePath(name));
        }
    }
    QFile::remove(QDir(m_homeTrash).filePath(QStringLiteral("directorysizes")));
    if (stayed > 0) {
        return std::unexpected(PlatformError{
            stayed == 1 ? QStringLiteral("One item in the Trash could not be deleted.")
                        : QStringLiteral("%1 items in the Trash could not be deleted.").arg(stayed)});
    }
    return deleted;
}

} // namespace talvorn::platform
