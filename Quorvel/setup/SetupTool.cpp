#include "Quorvel/setup/SetupTool.h"

#include <QFile>
#include <QProcess>
#include <QUuid>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {

namespace {

const QString helperFolder = QStringLiteral("/usr/libexec/talvorn");
const QString helperName = QStringLiteral("Quorvel");
const QString unitFolder = QStringLiteral("/etc/systemd/system");
const QString configFolder = QStringLiteral("/etc/talvorn");
const QStringList units{QStringLiteral("quorvel.socket"), QStringLiteral("quorvel.service")};

QByteArray resource(const QString& name) {
    QFile file(QStringLiteral(":/quorvel-setup/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reads the whole source through one descriptor opened without following a symbolic link, after fstat
// said it is a regular file of an acceptable size: the file checked is the file copied.
std::optional<QByteArray> readSource(const QString& source) {
    const int fd = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0 ||
        status.st_size > SetupTool::largestHelper) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray bytes(qsizetype(status.st_size), '\0');
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    ::close(fd);
    if (got != bytes.size())
        return std::nullopt;
    return bytes;
}

} // namespace

SetupTool::SetupTool(QString prefix)
    : m_prefix(std::move(prefix)) {}

SetupTool::Status SetupTool::run(const QStringList& arguments, bool underPkexec) {
    QStringList rest = arguments;
    QString prefix;
    if (rest.size() >= 2 && rest.first() == QLatin1String("--prefix")) {
        // Only a test may move the tool's paths: as root through pkexec they are fixed.
        if (underPkexec || !rest.at(1).startsWith(QLatin1Char('/')))
            return Status::usage;
        prefix = rest.at(1);
        rest = rest.mid(2);
    }
    SetupTool tool(prefix);
    if (rest.size() == 2 && rest.first() == QLatin1String("install"))
        return tool.install(rest.at(1));
    if (rest.size() == 2 && rest.first() == QLatin1String("repair")) {
        const Status removed = tool.remove();
        return removed == Status::done ? tool.install(rest.at(1)) : removed;
    }
    if (rest.size() == 1 && rest.first() == QLatin1String("remove"))
        return tool.remove();
    return Status::usage;
}

int SetupTool::openFolder(const QString& folder) const {
    QString built = m_prefix;
    for (const QString& part : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        built += QLatin1Char('/') + part;
        ::mkdir(QFile::encodeName(built).constData(), 0755);
    }
    const int fd = ::open(QFile::encodeName(path(folder)).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat status {};
    // Nobody but the owner may add or swap entries where the root helper and its units live.
    if (::fstat(fd, &status) != 0 || status.st_uid != ::geteuid() || (status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool SetupTool::replaceFile(const QString& folder, const QString& name, const QByteArray& bytes, unsigned mode) const {
    const int directory = openFolder(folder);
    if (directory < 0)
        return false;
    const QByteArray temporary = QFile::encodeName(QLatin1Char('.') + name + QLatin1Char('.') +
                                                   QUuid::createUuid().toString(QUuid::WithoutBraces));
    const int fd = ::openat(directory, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        ::close(directory);
        return false;
    }
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += n;
    }
    const bool done = written == bytes.size() && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0 &&
                      ::renameat(directory, temporary.constData(), directory, QFile::encodeName(name).constData()) == 0 &&
                      ::fsync(directory) == 0;
    ::close(fd);
    if (!done)
        ::unlinkat(directory, temporary.constData(), 0);
    ::close(directory);
    return done;
}

bool SetupTool::systemctl(const QStringList& arguments) const {
    return QProcess::execute(path(QStringLiteral("/usr/bin/systemctl")), arguments) == 0;
}

SetupTool::Status SetupTool::install(const QString& source) {
    const auto helper = readSource(source);
    if (!helper)
        return Status::sourceRefused;
    if (!replaceFile(helperFolder, helperName, *helper, 0755))
        return Status::copyFailed;
    for (const QString& unit : units)
        if (!replaceFile(unitFolder, unit, resource(unit), 0644))
            return Status::copyFailed;
    // The list of allowed clients is the administrator's once it exists; a first install gets the default.
    const int config = openFolder(configFolder);
    if (config < 0)
        return Status::copyFailed;
    const int file = ::openat(config, "quorvel.conf", O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    ::close(config);
    if (file >= 0) {
        const QByteArray defaults = resource(QStringLiteral("quorvel.conf"));
        const bool written = ::write(file, defaults.constData(), size_t(defaults.size())) == defaults.size() &&
                             ::fsync(file) == 0;
        ::close(file);
        if (!written)
            return Status::copyFailed;
    } else if (errno != EEXIST) {
        return Status::copyFailed;
    }
    if (!systemctl({QStringLiteral("daemon-reload")}) ||
        !systemctl(QStringList{QStringLiteral("enable"), QStringLiteral("--now")} + units))
        return Status::serviceFailed;
    return Status::done;
}

SetupTool::Status SetupTool::remove() {
    // Units that are not installed cannot be disabled; that is no failure of a removal.
    const bool installed = QFile::exists(path(unitFolder + QStringLiteral("/quorvel.service")));
    if (installed && !systemctl(QStringList{QStringLiteral("disable"), QStringLiteral("--now")} + units))
        return Status::serviceFailed;
    for (const QString& unit : units)
        if (::unlink(QFile::encodeName(path(unitFolder + QLatin1Char('/') + unit)).constData()) != 0 && errno != ENOENT)
            return Status::copyFailed;
    if (::unlink(QFile::encodeName(path(helperFolder + QLatin1Char('/') + helperName)).constData()) != 0 &&
        errno != ENOENT)
        return Status::copyFailed;
    if (installed && !systemctl({QStringLiteral("daemon-reload")}))
        return Status::serviceFailed;
    return Status::done;
}

} // namespace quorvel
