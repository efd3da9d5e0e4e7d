/*
 * Exchanges small files with the terminal wrapper through one private folder, for one open session
 * at a time. open() checks the folder, clears it and writes the session file; after that
 * collectReports() takes reports in, acknowledge() answers them and discard() drops an
 * invocation's files. These calls and updateSession() compare their session with m_session, the
 * one piece of changing state, so a late call for an ended session has no effect. The folder is
 * opened afresh for each operation instead of being held open. Files are written under a temporary
 * name and renamed, so a reader of the final name does not meet half a file.
 */
#include "TALVORN/automation/taskbridge/TaskCommandInbox.h"

#include "platform/files/FileDescriptor.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn {

namespace {

const QByteArray sessionName = QByteArrayLiteral("session");

using Descriptor = platform::FileDescriptor;

QString directoryFailure() {
    return errorDescription(TaskCommandError::directory);
}

// `what` completes the sentence as a past participle, such as "listed" or "cleaned"; `error` is an
// errno value, which must be read before another call can change it.
QString systemFailure(const char* what, int error) {
    return QStringLiteral("The terminal connection folder could not be %1 (%2).")
        .arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(error)));
}

// The folder itself, a final link not followed, and only when it is this user's private directory.
std::expected<int, QString> openPrivateFolder(const QString& path) {
    // On success the caller owns the returned descriptor and has to close it, directly or through
    // a Descriptor.
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::unexpected(directoryFailure());
    // The checks use the open descriptor, not the path, so they describe the very folder later
    // calls work in. The mask 077 covers all group and other bits: mode 0700 gives 0 and passes,
    // while 0750 leaves 050 and is refused.
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid() ||
        (status.st_mode & 077) != 0) {
        ::close(fd);
        return std::unexpected(directoryFailure());
    }
    return fd;
}

// Every entry's name; nothing when the folder cannot be read.
std::optional<QList<QByteArray>> listNames(int folder) {
    // closedir() also closes the descriptor it was given, so the listing works on a duplicate and
    // the caller's stays open. A duplicate shares its read position with the original, hence the
    // rewind before reading.
    const int copy = ::dup(folder);
    if (copy < 0)
        return std::nullopt;
    DIR* listing = ::fdopendir(copy);
    if (!listing) {
        ::close(copy);
        return std::nullopt;
    }
    ::rewinddir(listing);
    QList<QByteArray> names;
    // readdir() returns null both at the end and on an error, and only errno tells them apart. It
    // is cleared before every call so that a value left by other work is not taken for a failed
    // read.
    errno = 0;
    while (dirent* entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.push_back(name);
        errno = 0;
    }
    const bool failed = errno != 0;
    ::closedir(listing);
    if (failed)
        return std::nullopt;
    return names;
}

bool isUuidText(const QByteArray& text) {
    return taskIdFromText(QString::fromLatin1(text)).has_value();
}

QByteArray uuidName(const QUuid& id, const char* extension) {
    return taskIdText(id).toLatin1() + extension;
}

} // namespace

TaskCommandInbox::TaskCommandInbox(QString directory)
    : m_directory(std::move(directory)) {}

// Only the verdict matters here, so the descriptor is closed again at once; later operations
// repeat the check when they open the folder themselves.
std::expected<void, QString> TaskCommandInbox::validateDirectory() const {
    auto fd = openPrivateFolder(m_directory);
    if (!fd)
        return std::unexpected(fd.error());
    ::close(*fd);
    return {};
}

std::expected<void, QString> TaskCommandInbox::open(const QUuid& session, bool includesWorkingFolder) {
    // cleanPath() drops a trailing slash, which would otherwise make the folder its own parent:
    // "/a/b/" becomes "/a/b", whose path is "/a". Only the parents are made by mkpath(); the last
    // folder is made below with its own mode.
    const QString parent = QFileInfo(QDir::cleanPath(m_directory)).path();
    if (!QDir().mkpath(parent))
        return std::unexpected(QStringLiteral("The folder %1 could not be created.").arg(parent));
    const QByteArray native = QFile::encodeName(m_directory);
    // EEXIST is also what mkdir() reports for a plain file or a link of that name, so an existing
    // entry is accepted only for the moment and judged by validateDirectory() next.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return std::unexpected(directoryFailure());
    // A folder that fails the check leaves the previous session in m_session and no file touched.
    if (auto checked = validateDirectory(); !checked)
        return checked;
    m_session = session;
    // Cleaning has to come before the write, because it removes the session file too.
    if (auto removed = removeInboxFiles(); !removed)
        return removed;
    // Two lines: the session's UUID, then 1 or 0 for the working-folder choice. updateSession()
    // writes the same form and both must stay alike.
    return writeAtomically(taskIdText(session).toLatin1() + '\n' + (includesWorkingFolder ? "1\n" : "0\n"),
                           QString::fromLatin1(sessionName));
}

std::expected<void, QString> TaskCommandInbox::updateSession(const QUuid& session,
                                                             bool includesWorkingFolder) {
    // A session that is no longer open counts as success without a write, so a late settings
    // change cannot overwrite the current session's file.
    if (!matches(session))
        return {};
    return writeAtomically(taskIdText(session).toLatin1() + '\n' + (includesWorkingFolder ? "1\n" : "0\n"),
                           QString::fromLatin1(sessionName));
}

void TaskCommandInbox::close(const std::optional<QUuid>& session) {
    if (m_session != session)
        return;
    // The session ends before the files go, so reports are no longer collected even when the
    // removal fails.
    m_session.reset();
    (void)removeInboxFiles();
}

std::expected<QList<TaskCommandReport>, QString> TaskCommandInbox::collectReports(const QUuid& session) {
    if (!matches(session))
        return QList<TaskCommandReport>{};
    auto opened = openPrivateFolder(m_directory);
    if (!opened)
        return std::unexpected(opened.error());
    Descriptor folder(*opened);
    auto names = listNames(folder.get());
    if (!names)
        return std::unexpected(systemFailure("listed", errno));
    QList<QByteArray> reports;
    for (const QByteArray& name : *names) {
        if (name.endsWith(".report"))
            reports.push_back(name);
    }
    // Directory order is arbitrary; sorting makes the choice of the first reports below
    // repeatable.
    std::sort(reports.begin(), reports.end());
    // More than 128 pending reports fail the whole call with nothing read or removed. Exactly 128
    // pass: the first 32 are looked at now and the other 96 stay for later calls.
    if (reports.size() > maxPendingReports)
        return std::unexpected(directoryFailure());
    if (reports.size() > reportsPerCollect)
        reports.resize(reportsPerCollect);

    QList<TaskCommandReport> kept;
    for (const QByteArray& name : reports) {
        // ".report" is 7 characters long, so this leaves the part that must be a UUID. Other names
        // are skipped and stay in the folder.
        if (!isUuidText(name.chopped(7)))
            continue;
        // O_NONBLOCK keeps the open from waiting on a pipe that has no writer; the regular-file
        // test below then turns such an entry away.
        Descriptor file(
            ::openat(folder.get(), name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
        if (!file.valid())
            continue;
        struct stat status {};
        // These tests come before any byte is read. The size range 1 to 8192 also bounds the
        // buffer allocated next.
        if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid() ||
            (status.st_mode & 077) != 0 || status.st_nlink != 1 || status.st_size < 1 ||
            status.st_size > TaskCommandReport::maxBytes)
            continue;
        QByteArray bytes(qsizetype(status.st_size), Qt::Uninitialized);
        const ssize_t read = ::read(file.get(), bytes.data(), size_t(bytes.size()));
        // A short read means the file shrank or the read failed; the file is left in place and not
        // parsed.
        if (read != ssize_t(bytes.size()))
            continue;
        // Claim the name only while it still holds the file just read; a report renamed over it in
        // the meantime waits for the next pass.
        struct stat now {};
        if (::fstatat(folder.get(), name.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
            now.st_dev != status.st_dev || now.st_ino != status.st_ino)
            continue;
        ::unlinkat(folder.get(), name.constData(), 0);
        // The name is unlinked before parsing, so a malformed report does not come back on each
        // pass. A report of another session is dropped the same way.
        auto report = TaskCommandReport::parse(bytes, QString::fromLatin1(name));
        if (report && report->session == session)
            kept.push_back(*report);
    }
    return kept;
}

std::expected<void, QString> TaskCommandInbox::acknowledge(const QUuid& invocation, const QUuid& session,
                                                           const std::optional<QUuid>& task,
                                                           const QString& message) {
    if (!matches(session))
        return {};
    // The wrapper reads three lines; a message never adds a fourth.
    QString line = message;
    // Both kinds of line end become spaces, so "a\nb" is sent as "a b" and the answer keeps its
    // three lines.
    line.replace(u'\r', u' ').replace(u'\n', u' ');
    // Without a task the second line is the word "rejected", which cannot be mistaken for a UUID;
    // the message then carries the reason to show.
    const QByteArray answer = taskIdText(session).toLatin1() + '\n' +
                              (task ? taskIdText(*task).toLatin1() : QByteArrayLiteral("rejected")) + '\n' +
                              line.toUtf8() + '\n';
    return writeAtomically(answer, QString::fromLatin1(uuidName(invocation, ".ack")));
}

void TaskCommandInbox::discard(const QUuid& invocation, const QUuid& session) {
    if (!matches(session))
        return;
    // No safety check here, but still relative to the folder itself and never through a link to it.
    const QByteArray native = QFile::encodeName(m_directory);
    Descriptor folder(::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid())
        return;
    ::unlinkat(folder.get(), uuidName(invocation, ".report").constData(), 0);
    ::unlinkat(folder.get(), uuidName(invocation, ".ack").constData(), 0);
}

std::expected<void, QString> TaskCommandInbox::writeAtomically(const QByteArray& bytes,
                                                               const QString& name) const {
    auto opened = openPrivateFolder(m_directory);
    if (!opened)
        return std::unexpected(opened.error());
    Descriptor folder(*opened);
    const QByteArray temporary = uuidName(QUuid::createUuid(), ".tmp");
    // O_EXCL makes the open fail if the name already exists, so an existing file is not reused or
    // truncated.
    Descriptor file = Descriptor::openAt(folder.get(), temporary.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (!file.valid())
        return std::unexpected(directoryFailure());
    const ssize_t written = ::write(file.get(), bytes.constData(), size_t(bytes.size()));
    // The rename happens only after a complete write. A short write counts as failure, and the
    // temporary file is then removed while whatever `name` held before stays as it was.
    const bool placed =
        written == ssize_t(bytes.size()) && ::renameat(folder.get(), temporary.constData(), folder.get(),
                                                       QFile::encodeName(name).constData()) == 0;
    file.reset();
    if (!placed) {
        ::unlinkat(folder.get(), temporary.constData(), 0);
        return std::unexpected(directoryFailure());
    }
    return {};
}

std::expected<void, QString> TaskCommandInbox::removeInboxFiles() const {
    auto opened = openPrivateFolder(m_directory);
    if (!opened)
        return std::unexpected(opened.error());
    Descriptor folder(*opened);
    auto names = listNames(folder.get());
    if (!names)
        return std::unexpected(systemFailure("listed", errno));
    for (const QByteArray& name : *names) {
        bool ours = name == sessionName;
        if (!ours) {
            // The last dot splits the name, and it must not be the first character: ".tmp" has no
            // UUID before it and is kept.
            const qsizetype dot = name.lastIndexOf('.');
            if (dot > 0) {
                const QByteArray extension = name.mid(dot + 1);
                ours = (extension == "report" || extension == "ack" || extension == "tmp") &&
                       isUuidText(name.left(dot));
            }
        }
        // ENOENT means the entry vanished after the listing, which is the wanted result. Any other
        // error stops the loop, with earlier files already removed.
        if (ours && ::unlinkat(folder.get(), name.constData(), 0) != 0 && errno != ENOENT)
            return std::unexpected(systemFailure("cleaned", errno));
    }
    return {};
}

} // namespace talvorn
