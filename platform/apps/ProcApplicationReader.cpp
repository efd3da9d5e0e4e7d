/*
 * Gathers from a proc tree what can tell which application a process belongs to, and answers
 * questions about process life, groups, sessions and sockets. Identity facts come from the control
 * group, executable link, sandbox info and command line; the life questions rest on parseStat()
 * or, on the real /proc, on pidfds. Processes can end between any two reads, so the methods treat
 * a vanished file as an ordinary outcome. Nothing is cached here: each call reads the tree again.
 */
#include "platform/apps/ProcApplicationReader.h"

#include "platform/files/SmallFileReading.h"
#include "platform/instances/ProcProcessTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <climits>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <utility>
#include <unistd.h>

namespace talvorn::platform {

namespace {

constexpr qsizetype maxFileBytes = 64 * 1024;

// What a desktop id can be made of; anything else read from another program is not an id.
bool isPlausibleId(const QString& id) {
    // One to 255 characters, of which the first may not be a dot. A slash is not in the set, so a
    // path does not pass as an id.
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9_+-][A-Za-z0-9._+-]{0,254}$"));
    return form.match(id).hasMatch();
}

std::optional<QString> snapIdFromUnit(const QByteArray& unit) {
    QByteArray body;
    if (unit.endsWith(".scope"))
        body = unit.chopped(6);
    else if (unit.endsWith(".service"))
        body = unit.chopped(8);
    else
        return std::nullopt;
    // snap.<snap>.<app>.<uuid>.scope (snapd before 2.47: snap.<snap>.<app>-<uuid>.scope), or
    // snap.<snap>.<app>.service for a daemon; hooks run as snap.<snap>.hook.<hook>.
    const QList<QByteArray> parts = body.split('.');
    if (parts.size() < 3 || parts[0] != "snap" || parts[1].isEmpty() || parts[2] == "hook")
        return std::nullopt;
    // In the older form the uuid is still attached to the third part, as it contains no dots; in
    // the newer one it is a part of its own and is ignored. Both "snap.tool.viewer-<uuid>.scope"
    // and "snap.tool.viewer.<uuid>.scope" give "tool_viewer".
    static const QRegularExpression uuid(
        QStringLiteral("-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    QString app = QString::fromUtf8(parts[2]);
    app.remove(uuid);
    const QString id = QString::fromUtf8(parts[1]) + QLatin1Char('_') + app;
    if (app.isEmpty() || !isPlausibleId(id))
        return std::nullopt;
    return id;
}

} // namespace

ProcApplicationReader::ProcApplicationReader(QString root)
    : m_proc(QDir::cleanPath(root + QStringLiteral("/proc"))) {}

std::optional<ApplicationIdentityFacts> ProcApplicationReader::read(qint64 pid) const {
    if (pid <= 0)
        return std::nullopt;
    // A process that has ended but is not yet reaped keeps its folder, so the folder's presence
    // alone would not do.
    if (!isLive(pid))
        return std::nullopt;
    const QString folder = m_proc + QLatin1Char('/') + QString::number(pid);
    ApplicationIdentityFacts facts;
    const std::optional<QByteArray> cgroup = readSmallFile(folder + QStringLiteral("/cgroup"), maxFileBytes);
    if (auto executable = readLinkTarget(folder + QStringLiteral("/exe"))) {
        // The kernel marks a file replaced since the start, as an update does.
        static const QString deleted = QStringLiteral(" (deleted)");
        if (executable->endsWith(deleted))
            executable->chop(deleted.size());
        facts.executable = *executable;
    }
    // Either source is enough to go on; only when both fail is there nothing to report.
    if (!cgroup && facts.executable.isEmpty())
        return std::nullopt;
    if (cgroup)
        readCgroup(*cgroup, facts);
    // The unit name read from the control group takes precedence. This file is looked up through
    // the process's own root, where Flatpak places it inside the sandbox.
    if (!facts.flatpakId) {
        if (const auto info = readSmallFile(folder + QStringLiteral("/root/.flatpak-info"), maxFileBytes))
            facts.flatpakId = flatpakIdFromInfo(*info);
    }
    // A command line that cannot be read leaves the list empty and keeps the other facts; one that
    // reads as empty discards them all.
    if (const auto commandLine = readSmallFile(folder + QStringLiteral("/cmdline"), maxFileBytes)) {
        // A process gives its memory up as it ends, before it is told ended: its command line then
        // reads empty while its executable may still have been read. A script's interpreter caught so
        // would pass for a bare shell; nothing it tells is sure.
        if (commandLine->isEmpty())
            return std::nullopt;
        for (const QByteArray& argument : commandLine->split('\0')) {
            if (facts.commandLine.size() == commandLineArguments)
                break;
            facts.commandLine.append(QFile::decodeName(argument));
        }
        // The content ends with a NUL, which leaves one empty piece behind.
        if (!facts.commandLine.isEmpty() && facts.commandLine.back().isEmpty())
            facts.commandLine.removeLast();
    }
    return facts;
}

// The environment is the one the process was started with. Children inherit it, so the variable
// may name the application that launched this process rather than the process itself.
std::optional<QString> ProcApplicationReader::launchedDesktopFile(qint64 pid) const {
    if (pid <= 0)
        return std::nullopt;
    // The "=" belongs to the key, so GIO_LAUNCHED_DESKTOP_FILE_PID does not match.
    static const QByteArray key = QByteArrayLiteral("GIO_LAUNCHED_DESKTOP_FILE=");
    const auto environment = readSmallFile(m_proc + QLatin1Char('/') + QString::number(pid) + QStringLiteral("/environ"),
                                           4 * maxFileBytes);
    if (!environment)
        return std::nullopt;
    for (const QByteArray& variable : environment->split('\0'))
        if (variable.startsWith(key) && variable.size() > key.size())
            return QFile::decodeName(variable.mid(key.size()));
    return std::nullopt;
}

std::optional<ProcApplicationReader::Stat> ProcApplicationReader::parseStat(const QByteArray& stat) {
    // "pid (comm) state ppid pgrp session …": the command may hold spaces and parentheses itself.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    // Splitting after the last ')' makes the state fields[0], so field n of the whole line,
    // counted from 1, is fields[n - 3]: the flags, field 9, are at 6 and the start time, field 22,
    // at 19. "42 (a) b) S 1 42 40" gives command "a) b", state S, parent 1, group 42 and session
    // 40.
    const QList<QByteArray> fields = stat.mid(close + 1).simplified().split(' ');
    if (fields.size() < 4 || fields[0].size() != 1)
        return std::nullopt;
    bool groupOk = false, sessionOk = false;
    Stat parsed{fields[0].at(0), fields[2].toLongLong(&groupOk), fields[3].toLongLong(&sessionOk)};
    // Group and session must be numbers, as callers compare them with pids. The parent, flags and
    // start time are less strict: text that is no number becomes 0.
    if (!groupOk || !sessionOk)
        return std::nullopt;
    if (const qsizetype open = stat.indexOf('('); open >= 0 && open < close)
        parsed.command = QString::fromUtf8(stat.mid(open + 1, close - open - 1));
    // "… session tty_nr tpgid flags …"
    if (fields.size() > 6)
        parsed.flags = fields[6].toULongLong();
    parsed.parent = fields[1].toLongLong();
    // "… flags minflt cminflt majflt cmajflt utime stime cutime cstime priority nice num_threads
    // itrealvalue starttime …"
    if (fields.size() > 19)
        parsed.startTime = fields[19].toULongLong();
    return parsed;
}

std::optional<ProcApplicationReader::Stat> ProcApplicationReader::stat(qint64 pid, bool evenEnded) const {
    if (pid <= 0)
        return std::nullopt;
    const auto content = readSmallFile(m_proc + QLatin1Char('/') + QString::number(pid) + QStringLiteral("/stat"), 4096);
    const auto parsed = content ? parseStat(*content) : std::nullopt;
    // 'Z' is a process that has ended but is not reaped and 'X' one being removed; both count as
    // gone unless evenEnded is set.
    if (!parsed || (!evenEnded && (parsed->state == 'Z' || parsed->state == 'X')))
        return std::nullopt;
    return parsed;
}

// Lists the live processes of a group in ascending pid order. The walk is no snapshot: a process
// started or ended meanwhile may be missed or still listed. Groups 0 and 1 give an empty list, as
// does any negative number.
QList<qint64> ProcApplicationReader::groupMembers(qint64 group) const {
    QList<qint64> members;
    if (group <= 1)
        return members;
    for (const QString& entry : QDir(m_proc).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        if (const auto parsed = stat(pid); parsed && parsed->group == group)
            members.append(pid);
    }
    // The folder listing is ordered as text, with "1000" before "999".
    std::sort(members.begin(), members.end());
    return members;
}

// The source is left with -1, so only one of the two destructors closes the descriptor.
ProcApplicationReader::Hold::Hold(Hold&& other) noexcept
    : m_reader(other.m_reader)
    , m_pid(other.m_pid)
    , m_fd(std::exchange(other.m_fd, -1)) {}

ProcApplicationReader::Hold::~Hold() {
    if (m_fd >= 0)
        ::close(m_fd);
}

// A pidfd stays tied to one process even if its number is given to another. Without one, isLive()
// can tell only whether some process has that number now.
bool ProcApplicationReader::Hold::stillRuns() const {
    if (m_fd < 0)
        return m_reader->isLive(m_pid);
    // A pidfd reads ready once its process has ended, whether or not it has been reaped.
    pollfd watched{m_fd, POLLIN, 0};
    // The zero timeout makes this a query, not a wait: 0 means the process has not ended. An error
    // other than an interruption counts as no longer running.
    int ready = 0;
    do
        ready = ::poll(&watched, 1, 0);
    while (ready < 0 && errno == EINTR);
    return ready == 0;
}

std::optional<ProcApplicationReader::Hold> ProcApplicationReader::hold(qint64 pid) const {
    if (pid <= 0)
        return std::nullopt;
    int fd = -1;
    // A pidfd asks the kernel about its own processes, so it makes sense only for the real /proc.
    // ESRCH settles that the process is gone; after any other failure the Hold works without a
    // descriptor.
    if (m_proc == QLatin1String("/proc")) {
        fd = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
        if (fd < 0 && errno == ESRCH)
            return std::nullopt;
    }
    Hold held(*this, pid, fd);
    // A pidfd can also be opened for a process that has ended but is unreaped, so a successful
    // open does not prove that it runs.
    if (!held.stillRuns())
        return std::nullopt;
    return held;
}

bool ProcApplicationReader::isLive(qint64 pid) const {
    if (pid <= 0)
        return false;
    const QString folder = m_proc + QLatin1Char('/') + QString::number(pid);
    const auto stat = readSmallFile(folder + QStringLiteral("/stat"), 4096);
    // A fixture tree may leave stat out: then the folder tells.
    if (!stat)
        return QFileInfo(folder).isDir();
    const auto parsed = parseStat(*stat);
    // A stat that cannot be parsed counts as live; only a clearly read 'Z' or 'X' says otherwise.
    return !parsed || (parsed->state != 'Z' && parsed->state != 'X');
}

bool ProcApplicationReader::isExiting(qint64 pid) const {
    if (pid <= 0)
        return false;
    const auto stat = readSmallFile(m_proc + QLatin1Char('/') + QString::number(pid) + QStringLiteral("/stat"), 4096);
    const auto parsed = stat ? parseStat(*stat) : std::nullopt;
    // Here doubt gives the opposite answer to isLive(): without a readable stat the process is not
    // reported as exiting. One that has already ended is not exiting either.
    return parsed && parsed->state != 'Z' && parsed->state != 'X' && (parsed->flags & exitingFlag) != 0;
}

// Returns true once at least one of the processes has ended, and false when the time runs out
// first or the list is empty. It blocks the calling thread for up to `within`.
bool ProcApplicationReader::waitForAnyToEnd(const QList<qint64>& pids, std::chrono::milliseconds within) const {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + within;
    const auto ended = [&] {
        return std::any_of(pids.cbegin(), pids.cend(), [&](qint64 pid) { return !isLive(pid); });
    };
    if (pids.isEmpty())
        return false;
    if (m_proc != QLatin1String("/proc")) {
        // A fixture tree tells no kernel about its processes.
        while (!ended()) {
            if (Clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    QList<pollfd> watched;
    bool gone = false;
    for (const qint64 pid : pids) {
        // ESRCH means this process is already gone, which answers the question without waiting. A
        // process whose descriptor cannot be opened for another reason is left unwatched.
        const int fd = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
        if (fd >= 0)
            watched.append(pollfd{fd, POLLIN, 0});
        else
            gone = gone || errno == ESRCH;
    }
    // A pidfd tells when its process has ended, whether or not its parent has reaped it yet.
    while (!gone && !watched.isEmpty()) {
        // The time left is worked out anew on each pass, so signals that interrupt poll() do not
        // lengthen the wait. Less than a millisecond truncates to 0 and ends it.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            break;
        const int ready = ::poll(watched.data(), nfds_t(watched.size()), int(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        gone = ready > 0;
        break;
    }
    for (const pollfd& fd : watched)
        ::close(fd.fd);
    // A kernel without pidfds: what /proc tells now.
    return gone || (watched.isEmpty() && ended());
}

// Finds a live process that `pid` left behind. A group or session carries the number of the
// process that founded it, so members still bear that number after the founder has ended.
std::optional<qint64> ProcApplicationReader::survivorOf(qint64 pid) const {
    if (pid <= 1)
        return std::nullopt;
    std::optional<qint64> inGroup, inSession;
    const QStringList entries = QDir(m_proc).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        const qint64 candidate = entry.toLongLong(&numeric);
        if (!numeric || candidate == pid)
            continue;
        const auto stat = readSmallFile(m_proc + QLatin1Char('/') + entry + QStringLiteral("/stat"), 4096);
        const auto parsed = stat ? parseStat(*stat) : std::nullopt;
        if (!parsed || parsed->state == 'Z' || parsed->state == 'X')
            continue;
        // A group member beats a session member, and the lowest pid wins within each. For 500, a
        // process 510 in session 500 only loses to 520 in group 500. A group member that is not
        // the lowest may land in inSession, which does no harm because inGroup is then set and is
        // returned.
        if (parsed->group == pid && (!inGroup || candidate < *inGroup))
            inGroup = candidate;
        else if (parsed->session == pid && (!inSession || candidate < *inSession))
            inSession = candidate;
    }
    return inGroup ? inGroup : inSession;
}

// Maps each wanted socket inode to the pids that hold it. An inode for which no holder is found
// has no key in the result.
QHash<quint64, QList<qint64>> ProcApplicationReader::socketHolders(const QSet<quint64>& inodes) const {
    QHash<quint64, QList<qint64>> holders;
    if (inodes.isEmpty())
        return holders;
    // Every descriptor of every process of this user is looked at: plain calls relative to open
    // folders, which take a few milliseconds where paths made anew for each took a hundred.
    DIR* proc = ::opendir(QFile::encodeName(m_proc).constData());
    if (!proc)
        return holders;
    const uid_t me = ::getuid();
    QList<quint64> held;
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long long pid = std::strtoll(entry->d_name, &end, 10);
        // Names such as "self" convert to 0, and one with characters after the digits leaves `end`
        // short of the terminator; both are skipped.
        if (pid <= 0 || *end != '\0')
            continue;
        // An open folder stays bound to this process: if it ends and its pid is reused, lookups
        // through the handle fail instead of showing the newcomer. O_CLOEXEC keeps the handle out
        // of programs started meanwhile by other threads.
        const int folder = ::openat(::dirfd(proc), entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0)
            continue;
        struct stat facts {};
        const int descriptors = ::fstat(folder, &facts) == 0 && facts.st_uid == me
                                    ? ::openat(folder, "fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                                    : -1;
        ::close(folder);
        // On success the stream owns the descriptor and closedir() releases it; on failure it is
        // still ours to close.
        DIR* fds = descriptors >= 0 ? ::fdopendir(descriptors) : nullptr;
        if (!fds) {
            if (descriptors >= 0)
                ::close(descriptors);
            continue;
        }
        held.clear();
        while (const dirent* fd = ::readdir(fds)) {
            if (fd->d_name[0] == '.')
                continue;
            // "socket:[1234]"
            char target[64];
            // readlinkat() adds no terminator, hence the byte kept free for one.
            const ssize_t length = ::readlinkat(::dirfd(fds), fd->d_name, target, sizeof target - 1);
            // "socket:[1]", the shortest possible target, has 10 characters. The length test also
            // catches the -1 of a failed read.
            if (length < 10 || std::memcmp(target, "socket:[", 8) != 0)
                continue;
            target[length] = '\0';
            char* after = nullptr;
            const unsigned long long inode = std::strtoull(target + 8, &after, 10);
            if (*after == ']' && inodes.contains(inode))
                held.append(inode);
        }
        ::closedir(fds);
        // The stat file is read only for processes that hold a wanted socket, which spares a read
        // for all the others.
        if (held.isEmpty() || !isLive(pid))
            continue;
        for (const quint64 inode : held) {
            QList<qint64>& holding = holders[inode];
            // One process can hold the same socket through several descriptors but is listed once.
            if (!holding.contains(pid))
                holding.append(pid);
        }
    }
    ::closedir(proc);
    return holders;
}

void ProcApplicationReader::readCgroup(const QByteArray& cgroup, ApplicationIdentityFacts& facts) {
    if (auto id = ProcProcessTable::applicationIdFromCgroup(cgroup); id && isPlausibleId(*id))
        facts.launchedUnitId = *id;
    for (const QByteArray& line : cgroup.split('\n')) {
        // The path follows the second colon: in "0::/user.slice/app.slice/x.scope" the colons are
        // at 1 and 2. Named controllers, as in "4:memory:/x", fit the same rule.
        const qsizetype first = line.indexOf(':');
        const qsizetype second = first < 0 ? -1 : line.indexOf(':', first + 1);
        if (second < 0)
            continue;
        const QList<QByteArray> units = line.mid(second + 1).split('/');
        // The innermost unit stands last in the path, so going backwards prefers the one closest
        // to the process. The first id found is kept, across later lines too.
        for (auto unit = units.crbegin(); unit != units.crend(); ++unit) {
            // Flatpak starts each sandbox in app-flatpak-<id>-<number>.scope.
            if (!facts.flatpakId && unit->startsWith("app-flatpak-") && unit->endsWith(".scope")) {
                // The unit is wrapped as a control group line of its own, so the parser sees this
                // unit and not its neighbours.
                if (auto id = ProcProcessTable::applicationIdFromCgroup("0::/" + *unit);
                    id && isPlausibleId(*id))
                    facts.flatpakId = *id;
            }
            if (!facts.snapId)
                facts.snapId = snapIdFromUnit(*unit);
        }
    }
}

// Reads the key file line by line and considers only the [Application] section, since "name" may
// occur in others.
std::optional<QString> ProcApplicationReader::flatpakIdFromInfo(const QByteArray& info) {
    bool inApplication = false;
    for (const QByteArray& rawLine : info.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.startsWith('[')) {
            inApplication = line == "[Application]";
            continue;
        }
        if (!inApplication || !line.startsWith("name"))
            continue;
        const qsizetype equals = line.indexOf('=');
        // The prefix test above lets keys such as "namespace" through; comparing the whole key
        // sorts them out and allows spaces around "=".
        if (equals < 0 || line.left(equals).trimmed() != "name")
            continue;
        const QString id = QString::fromUtf8(line.mid(equals + 1).trimmed());
        // The first "name" decides: if its value is no plausible id, the search ends without one.
        return isPlausibleId(id) ? std::optional(id) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace talvorn::platform
