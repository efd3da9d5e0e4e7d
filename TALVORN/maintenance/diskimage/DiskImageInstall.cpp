#include "TALVORN/maintenance/diskimage/DiskImageInstall.h"

#include "platform/files/FileDescriptor.h"

#include "TALVORN/maintenance/update/AppInfo.h"
#include "platform/files/MountTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace talvorn::DiskImageInstall {

namespace {

const QString appImageSuffix = QStringLiteral(".AppImage");
const QString bundleSuffix = QStringLiteral(".app");

bool isHidden(const QString& fileName) { return fileName.startsWith(QLatin1Char('.')); }

bool hasAppImageName(const QString& fileName) {
    return fileName.size() > appImageSuffix.size() && fileName.endsWith(appImageSuffix, Qt::CaseInsensitive);
}

std::optional<QString> nonEmpty(const QString& text) {
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// The file manager's natural order: case aside, runs of digits by value; the exact names break ties
// so the order never depends on the listing's.
bool naturalLess(const QString& a, const QString& b) {
    const int folded = compareNumeric(a.toCaseFolded(), b.toCaseFolded());
    return folded != 0 ? folded < 0 : a < b;
}

using Descriptor = platform::FileDescriptor;

// A copy error: the errno, or 0 with a sentence of its own.
struct CopyError {
    int code = 0;
    QString sentence;
};

std::optional<CopyError> failed(int code) { return CopyError{code, {}}; }

std::optional<CopyError> copyFile(int sourceFd, int targetFolder, const char* name, mode_t mode) {
    const Descriptor target = Descriptor::openAt(targetFolder, name, O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (target.get() < 0)
        return failed(errno);
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(sourceFd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return failed(errno);
        if (got == 0)
            break;
        for (ssize_t written = 0; written < got;) {
            const ssize_t put = ::write(target.get(), buffer + written, size_t(got - written));
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0)
                return failed(errno);
            written += put;
        }
    }
    // The permission bits as they are (an executable stays one); set-id bits of a file from outside
    // never come along.
    if (::fchmod(target.get(), mode & 0777) != 0)
        return failed(errno);
    return std::nullopt;
}

std::optional<CopyError> copyEntry(int sourceFolder, const char* name, int targetFolder, int depth) {
    if (depth > 256)
        return failed(ELOOP);
    struct stat info {};
    if (::fstatat(sourceFolder, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return failed(errno);
    if (S_ISLNK(info.st_mode)) {
        std::vector<char> target(size_t(std::max<off_t>(info.st_size, 255)) + 2);
        const ssize_t length = ::readlinkat(sourceFolder, name, target.data(), target.size() - 1);
        if (length < 0)
            return failed(errno);
        target[size_t(length)] = '\0';
        return ::symlinkat(target.data(), targetFolder, name) == 0 ? std::nullopt : failed(errno);
    }
    if (S_ISREG(info.st_mode)) {
        const Descriptor source = Descriptor::openAt(sourceFolder, name, O_RDONLY | O_NONBLOCK);
        if (source.get() < 0)
            return failed(errno);
        return copyFile(source.get(), targetFolder, name, info.st_mode);
    }
    if (!S_ISDIR(info.st_mode))
        return CopyError{0, QStringLiteral("it holds a device, pipe or socket, which is never copied.")};
    const int sourceChild = ::openat(sourceFolder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sourceChild < 0)
        return failed(errno);
    // fdopendir takes the descriptor over.
    std::unique_ptr<DIR, int (*)(DIR*)> listing(::fdopendir(sourceChild), ::closedir);
    if (!listing) {
        const int code = errno;
        ::close(sourceChild);
        return failed(code);
    }
    if (::mkdirat(targetFolder, name, 0700) != 0)
        return failed(errno);
    const Descriptor targetChild = Descriptor::openFolderAt(targetFolder, name);
    if (targetChild.get() < 0)
        return failed(errno);
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(listing.get());
        if (!entry) {
            if (errno != 0)
                return failed(errno);
            break;
        }
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        if (std::optional<CopyError> error = copyEntry(::dirfd(listing.get()), entry->d_name, targetChild.get(), depth + 1))
            return error;
    }
    // Its own permissions only once everything is inside: a folder without write permission still
    // fills.
    return ::fchmod(targetChild.get(), info.st_mode & 0777) == 0 ? std::nullopt : failed(errno);
}

QString sentenceFor(const CopyError& error) {
    if (error.code == EACCES || error.code == EPERM || error.code == EROFS)
        return QStringLiteral("TALVORN may not write to Applications. Drag the app there in the file manager instead.");
    QString reason = error.code != 0 ? QString::fromStdString(std::generic_category().message(error.code)) + QLatin1Char('.')
                                     : error.sentence;
    return QStringLiteral("The app couldn't be copied to Applications: ") + reason;
}

// Swaps the two entries of one folder in a single step; where the filesystem cannot, the installed
// copy steps aside first and comes back when the new one cannot take its place.
int exchange(int folder, const char* staged, const char* target, int tempFolder, const char* asideName) {
    if (::renameat2(folder, staged, folder, target, RENAME_EXCHANGE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    if (::renameat(folder, target, tempFolder, asideName) != 0)
        return errno;
    if (::renameat2(folder, staged, folder, target, RENAME_NOREPLACE) == 0 ||
        (errno == EINVAL && ::renameat(folder, staged, folder, target) == 0))
        return 0;
    const int code = errno;
    ::renameat(tempFolder, asideName, folder, target);
    return code;
}

int moveInto(int folder, const char* staged, const char* target) {
    if (::renameat2(folder, staged, folder, target, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // Without the no-replace move, a link() of a folder is impossible: a plain rename after a check
    // is the best the filesystem allows.
    struct stat info {};
    if (::fstatat(folder, target, &info, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return ::renameat(folder, staged, folder, target) == 0 ? 0 : errno;
}

QByteArray readSmall(const QString& path, qsizetype limit) {
    const Descriptor file = Descriptor::open(path, O_RDONLY | O_NONBLOCK);
    QByteArray data;
    if (file.get() < 0)
        return data;
    char chunk[8192];
    while (data.size() < limit) {
        const ssize_t got = ::read(file.get(), chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        data.append(chunk, got);
    }
    return data.left(limit);
}

// Removes a tree that may hold folders without write permission (a copy keeps them so).
void removeTree(const QByteArray& path) {
    namespace fs = std::filesystem;
    std::error_code ignored;
    for (fs::recursive_directory_iterator it(fs::path(path.constData()), ignored), end; !ignored && it != end;
         it.increment(ignored)) {
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(fs::path(path.constData()), ignored);
}

} // namespace

QStringList applications(const QString& volume) {
    const QDir root(volume);
    QStringList names;
    for (const QString& entry : root.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Unsorted)) {
        if (!isHidden(entry) && isApplication(root.filePath(entry)))
            names.push_back(entry);
    }
    std::ranges::sort(names, naturalLess);
    QStringList found;
    for (const QString& entry : names.mid(0, mostApplications))
        found.push_back(root.filePath(entry));
    return found;
}

bool isApplication(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    if (S_ISREG(info.st_mode))
        return hasAppImageName(QFileInfo(path).fileName());
    return S_ISDIR(info.st_mode) && AppInfo::read(path).has_value();
}

VersionPair versions(const QString& path) {
    const std::optional<AppInfo> info = AppInfo::read(path);
    if (!info)
        return {};
    return {nonEmpty(info->shortVersion), nonEmpty(info->build)};
}

int compareNumeric(const QString& a, const QString& b) {
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit() && a[i].unicode() < 128 && b[j].unicode() < 128) {
            const qsizetype startA = i;
            const qsizetype startB = j;
            while (i < a.size() && a[i].unicode() < 128 && a[i].isDigit())
                ++i;
            while (j < b.size() && b[j].unicode() < 128 && b[j].isDigit())
                ++j;
            QStringView runA = QStringView(a).mid(startA, i - startA);
            QStringView runB = QStringView(b).mid(startB, j - startB);
            while (runA.size() > 1 && runA.front() == QLatin1Char('0'))
                runA = runA.mid(1);
            while (runB.size() > 1 && runB.front() == QLatin1Char('0'))
                runB = runB.mid(1);
            if (runA.size() != runB.size())
                return runA.size() < runB.size() ? -1 : 1;
            if (const int order = runA.compare(runB); order != 0)
                return order < 0 ? -1 : 1;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j] ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

Plan plan(const std::optional<VersionPair>& installed, const VersionPair& image) {
    if (!installed)
        return {};
    const auto decided = [&](int order) {
        return Plan{order > 0 ? Plan::Kind::downgrade : Plan::Kind::upgrade, installed->shortVersion, image.shortVersion};
    };
    if (installed->shortVersion && image.shortVersion) {
        if (const int order = compareNumeric(*installed->shortVersion, *image.shortVersion); order != 0)
            return decided(order);
    }
    if (installed->build && image.build) {
        if (const int order = compareNumeric(*installed->build, *image.build); order != 0)
            return decided(order);
    }
    return Plan{Plan::Kind::same, std::nullopt, image.shortVersion ? image.shortVersion : installed->shortVersion};
}

std::optional<Question> prompt(const Plan& plan, const QString& name) {
    const QString replace = QStringLiteral("Replace");
    switch (plan.kind) {
    case Plan::Kind::fresh:
        return std::nullopt;
    case Plan::Kind::upgrade:
        return Question{QStringLiteral("Replace ") + name + QLatin1Char(' ') +
                            (plan.from ? *plan.from + QLatin1Char(' ') : QString()) + QStringLiteral("with ") +
                            plan.to.value_or(QStringLiteral("the new copy")) + QLatin1Char('?'),
                        QStringLiteral("The copy in Applications is replaced. Its settings stay."), replace};
    case Plan::Kind::same:
        return Question{name + (plan.to ? QLatin1Char(' ') + *plan.to : QString()) + QStringLiteral(" is already installed."),
                        QStringLiteral("Replace it with the copy from the disk image anyway?"), replace};
    case Plan::Kind::downgrade:
        return Question{QStringLiteral("The installed ") + name + QLatin1Char(' ') + plan.from.value_or(QString()) +
                            QStringLiteral(" is newer than ") + plan.to.value_or(QStringLiteral("this copy")) + QLatin1Char('.'),
                        QStringLiteral("Replace it with the older version from the disk image?"), replace};
    }
    return std::nullopt;
}

Question quitQuestion(const QString& name) {
    return {QStringLiteral("Quit ") + name + QStringLiteral(" to install the new copy?"),
            name + QStringLiteral(" is open. Unsaved work may be lost if it can't ask you first."),
            QStringLiteral("Quit and Install")};
}

QString name(const QString& app) {
    const QString file = QFileInfo(app).fileName();
    for (const QString& suffix : {appImageSuffix, bundleSuffix}) {
        if (file.size() > suffix.size() && file.endsWith(suffix, Qt::CaseInsensitive))
            return file.left(file.size() - suffix.size());
    }
    return file;
}

std::optional<QString> destination(const QString& applicationsFolder, const QString& app) {
    const QString file = QFileInfo(app).fileName();
    if (file.isEmpty() || isHidden(file) || file.contains(QLatin1Char('/')) || file.contains(QChar(0)))
        return std::nullopt;
    return QDir(applicationsFolder).filePath(file);
}

std::optional<QString> copyIntoApplications(const QString& source, const QString& destination) {
    const QFileInfo target(destination);
    const QString folderPath = target.absolutePath();
    const QByteArray name = QFile::encodeName(target.fileName());
    const QFileInfo from(source);
    const QByteArray sourceName = QFile::encodeName(from.fileName());
    if (name.isEmpty() || name.startsWith('.') || sourceName.isEmpty())
        return sentenceFor({ENOENT, {}});
    // The user's own Applications folder is made on first use.
    if (::mkdir(QFile::encodeName(folderPath).constData(), 0755) != 0 && errno != EEXIST)
        return sentenceFor({errno, {}});
    const Descriptor folder(::open(QFile::encodeName(folderPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return sentenceFor({errno, {}});
    QByteArray tempTemplate = QFile::encodeName(QDir(folderPath).filePath(QStringLiteral(".talvorn-install-XXXXXX")));
    if (!::mkdtemp(tempTemplate.data()))
        return sentenceFor({errno, {}});
    const QByteArray tempName = QFile::encodeName(QFileInfo(QFile::decodeName(tempTemplate)).fileName());
    const auto removeTemp = [&] { removeTree(tempTemplate); };
    const Descriptor temp = Descriptor::openFolderAt(folder.get(), tempName.constData());
    const Descriptor sourceFolder(::open(QFile::encodeName(from.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::optional<CopyError> error;
    if (temp.get() < 0 || sourceFolder.get() < 0)
        error = failed(errno);
    else
        error = copyEntry(sourceFolder.get(), sourceName.constData(), temp.get(), 0);
    if (!error) {
        // The staged copy under the destination's own name, so the exchange only has to swap.
        const QByteArray staged = tempName + '/' + sourceName;
        const QByteArray renamed = tempName + '/' + name;
        if (sourceName != name && ::renameat(folder.get(), staged.constData(), folder.get(), renamed.constData()) != 0)
            error = failed(errno);
        struct stat existing {};
        const bool installed = ::fstatat(folder.get(), name.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
        if (!error) {
            const int code = installed ? exchange(folder.get(), renamed.constData(), name.constData(), temp.get(), "previous")
                                       : moveInto(folder.get(), renamed.constData(), name.constData());
            if (code != 0)
                error = failed(code);
        }
    }
    removeTemp();
    if (error)
        return sentenceFor(*error);
    return std::nullopt;
}

std::optional<QString> imageFile(const QString& volume, const QString& root) {
    const platform::MountTable table = platform::MountTable::read(root);
    const QString point = QDir::cleanPath(volume);
    const auto mount = std::ranges::find_if(table.entries(), [&](const platform::MountEntry& entry) {
        return entry.mountPoint == point;
    });
    if (mount == table.entries().end())
        return std::nullopt;
    const QDir sys(QDir(root).filePath(QStringLiteral("sys")));
    QString device = QFileInfo(sys.filePath(QStringLiteral("dev/block/%1:%2").arg(mount->major).arg(mount->minor))).canonicalFilePath();
    if (device.isEmpty())
        return std::nullopt;
    // A partition of a partitioned image: its loop device is the folder above.
    if (QFileInfo::exists(QDir(device).filePath(QStringLiteral("partition"))))
        device = QFileInfo(device).absolutePath();
    QByteArray backing = readSmall(QDir(device).filePath(QStringLiteral("loop/backing_file")), 4097);
    while (backing.endsWith('\n'))
        backing.chop(1);
    if (backing.isEmpty() || backing.size() > 4096 || !backing.startsWith('/') || backing.contains('\0'))
        return std::nullopt;
    const QString path = QFile::decodeName(backing);
    struct stat info {};
    // The kernel marks a file removed since it was attached with " (deleted)"; whatever stands at
    // the name now is another file.
    if (path.endsWith(QLatin1String(" (deleted)")) || ::lstat(backing.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return path;
}

QList<qint64> runningCopyPids(const QString& destination, qint64 ownPid, const QString& procRoot) {
    const QString target = QDir::cleanPath(destination);
    QStringList targets{target};
    const QString resolvedFolder = QFileInfo(QFileInfo(target).absolutePath()).canonicalFilePath();
    if (!resolvedFolder.isEmpty())
        targets.push_back(QDir(resolvedFolder).filePath(QFileInfo(target).fileName()));
    const auto isCopy = [&](const QString& path) {
        return std::ranges::any_of(targets, [&](const QString& t) {
            return path == t || path.startsWith(t + QLatin1Char('/'));
        });
    };
    // Only an AppImage's copies are looked for in the environments.
    const bool appImage = hasAppImageName(QFileInfo(target).fileName());
    QList<qint64> pids;
    const QDir proc(procRoot);
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number || pid <= 0 || pid == ownPid)
            continue;
        const QString exe = QFileInfo(proc.filePath(entry + QStringLiteral("/exe"))).symLinkTarget();
        bool running = !exe.isEmpty() && isCopy(exe);
        if (!running && appImage) {
            // An AppImage runs from its own mount; the runtime names the file it came from.
            const QByteArray environment = readSmall(proc.filePath(entry + QStringLiteral("/environ")), 256 * 1024);
            for (const QByteArray& variable : environment.split('\0')) {
                if (variable.startsWith("APPIMAGE=")) {
                    const QString image = QDir::cleanPath(QFile::decodeName(variable.mid(9)));
                    running = std::ranges::any_of(targets, [&](const QString& t) { return image == t; });
                    break;
                }
            }
        }
        if (running)
            pids.push_back(pid);
    }
    std::ranges::sort(pids);
    return pids;
}

std::optional<QString> program(const QString& installed) {
    struct stat info {};
    if (::lstat(QFile::encodeName(installed).constData(), &info) != 0)
        return std::nullopt;
    if (S_ISREG(info.st_mode))
        return hasAppImageName(QFileInfo(installed).fileName()) ? std::optional(installed) : std::nullopt;
    const std::optional<AppInfo> appInfo = AppInfo::read(installed);
    if (!S_ISDIR(info.st_mode) || !appInfo)
        return std::nullopt;
    return QDir(installed).filePath(appInfo->executable);
}

} // namespace talvorn::DiskImageInstall
