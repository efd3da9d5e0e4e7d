#include "platform/sockets/ListeningSocketsLinux.h"

#include "platform/files/FileDescriptor.h"

#include "platform/sysstats/KernelFile.h"
#include "platform/sysstats/ProcessReadsLinux.h"

#include <QFile>
#include <QHash>
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace talvorn::platform {

namespace {

constexpr int listenState = 10; // TCP_LISTEN in the kernel's numbering

using Descriptor = FileDescriptor;

PlatformError scanError(int error) {
    return PlatformError{QStringLiteral("TALVORN couldn't ask the system for its listening ports (%1).")
                             .arg(QString::fromLocal8Bit(std::strerror(error)))};
}

std::expected<void, PlatformError> dump(int family, QList<ListeningSocket>& into) {
    Descriptor socket(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (socket.get() < 0)
        return std::unexpected(scanError(errno));
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message{};
    message.header.nlmsg_len = sizeof(message);
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    message.header.nlmsg_seq = 1;
    message.request.sdiag_family = quint8(family);
    message.request.sdiag_protocol = IPPROTO_TCP;
    message.request.idiag_states = 1u << listenState;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(socket.get(), &message, sizeof(message), 0, reinterpret_cast<sockaddr*>(&kernel),
                 sizeof(kernel)) < 0)
        return std::unexpected(scanError(errno));
    // The kernel answers in buffers of a page or so; 32 KiB holds several, and a dump never stalls.
    QByteArray buffer(32 * 1024, Qt::Uninitialized);
    for (int rounds = 0; rounds < 100000; ++rounds) {
        pollfd wait{socket.get(), POLLIN, 0};
        const int ready = ::poll(&wait, 1, 2000);
        if (ready == 0)
            return std::unexpected(PlatformError{QStringLiteral(
                "TALVORN couldn't ask the system for its listening ports: it didn't answer.")});
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(scanError(errno));
        }
        const ssize_t length = ::recv(socket.get(), buffer.data(), size_t(buffer.size()), 0);
        if (length < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(scanError(errno));
        }
        std::expected<bool, PlatformError> done =
            ListeningSocketsLinux::parseReply(QByteArrayView(buffer.constData(), length), into);
        if (!done)
            return std::unexpected(done.error());
        if (*done)
            return {};
    }
    return std::unexpected(scanError(EOVERFLOW));
}

// The start time and name in <root>/proc/<pid>/stat, read afresh.
std::optional<ProcessReadsLinux::Stat> statOf(const QString& root, qint32 pid) {
    QFile file(root + QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    return ProcessReadsLinux::stat(file.read(64 * 1024));
}

struct LinuxDirent64 {
    quint64 d_ino;
    qint64 d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[1];
};

// Calls `each` with the name of every entry of an open folder but "." and "..", reading the folder in
// `buffer`-sized batches; false when it could not be read to its end.
template <typename Each> bool forEachEntry(int folder, std::vector<char>& buffer, Each&& each) {
    for (;;) {
        const long length = ::syscall(SYS_getdents64, folder, buffer.data(), buffer.size());
        if (length == 0)
            return true;
        if (length < 0)
            return false;
        for (long offset = 0; offset < length;) {
            const auto* entry = reinterpret_cast<const LinuxDirent64*>(buffer.data() + offset);
            if (entry->d_reclen == 0)
                return false;
            offset += entry->d_reclen;
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                continue;
            each(name);
        }
    }
}

// A positive decimal number that is the whole of `text`.
std::optional<qint64> wholeNumber(const char* text) {
    if (*text < '0' || *text > '9')
        return std::nullopt;
    qint64 value = 0;
    for (; *text; ++text) {
        if (*text < '0' || *text > '9' || value > (qint64(1) << 40))
            return std::nullopt;
        value = value * 10 + (*text - '0');
    }
    return value;
}

// The socket inode a descriptor link names ("socket:[123]"); none for anything else.
std::optional<quint64> socketOfLink(int folder, const char* path) {
    char target[48];
    const ssize_t length = ::readlinkat(folder, path, target, sizeof(target) - 1);
    if (length <= 9 || std::memcmp(target, "socket:[", 8) != 0 || target[length - 1] != ']')
        return std::nullopt;
    target[length - 1] = '\0';
    const std::optional<qint64> inode = wholeNumber(target + 8);
    return inode ? std::optional(quint64(*inode)) : std::nullopt;
}

// A holder as the rows show it; none when it ended meanwhile.
std::optional<SocketOwner> ownerOf(int proc, qint32 pid, QByteArray& buffer) {
    char path[48];
    std::snprintf(path, sizeof path, "%d/stat", int(pid));
    const std::optional<QByteArrayView> line = KernelFile::readAt(proc, path, buffer, 4096);
    const std::optional<ProcessReadsLinux::Stat> parsed =
        line ? ProcessReadsLinux::stat(*line) : std::nullopt;
    if (!parsed)
        return std::nullopt;
    SocketOwner owner;
    owner.pid = pid;
    owner.launch = parsed->launch;
    owner.name = parsed->name;
    char executable[4096];
    std::snprintf(path, sizeof path, "%d/exe", int(pid));
    if (const ssize_t length = ::readlinkat(proc, path, executable, sizeof(executable) - 1); length > 0) {
        owner.executable = QString::fromLocal8Bit(executable, length);
        // An executable replaced by an upgrade while running.
        if (owner.executable.endsWith(QStringLiteral(" (deleted)")))
            owner.executable.chop(10);
    }
    std::snprintf(path, sizeof path, "%d/cgroup", int(pid));
    if (const std::optional<QByteArrayView> cgroup = KernelFile::readAt(proc, path, buffer, 64 * 1024)) {
        // The unified hierarchy's line, "0::/path".
        for (qsizetype start = 0; start < cgroup->size();) {
            qsizetype end = cgroup->indexOf('\n', start);
            if (end < 0)
                end = cgroup->size();
            if (const QByteArrayView entry = cgroup->sliced(start, end - start); entry.startsWith("0::"))
                owner.cgroup = QString::fromUtf8(entry.sliced(3));
            start = end + 1;
        }
    }
    return owner;
}

// One process's descriptor that holds a listening socket.
struct Held {
    qint32 pid = 0;
    int descriptor = -1;
};

} // namespace

struct ListeningSocketsLinux::Cache {
    std::mutex turn;
    // What the last scan found: each socket's holders, the sockets whose holder it could not see
    // (another user's, a process that keeps its descriptors closed to us), and every process then
    // running, in pid order.
    QHash<quint64, std::vector<Held>> holders;
    QSet<quint64> unseen;
    std::vector<qint32> processes;
    bool scanned = false;
    // The pid the kernel handed out last when the last scan listed /proc: while it stands, no process
    // has started since and the listing can be skipped.
    std::optional<qint64> lastPid;
    Walk last;
    // Reused from scan to scan.
    std::vector<char> entries = std::vector<char>(32 * 1024);
    std::vector<qint32> listed;
    QByteArray file;
};

namespace {

// The last field of /proc/loadavg: the pid most recently handed out in this pid namespace (threads
// included). None when it cannot be read.
std::optional<qint64> lastAllocatedPid(int proc) {
    Descriptor file(::openat(proc, "loadavg", O_RDONLY | O_CLOEXEC));
    if (file.get() < 0)
        return std::nullopt;
    char text[128];
    const ssize_t length = ::read(file.get(), text, sizeof text - 1);
    if (length <= 0)
        return std::nullopt;
    std::string_view line(text, size_t(length));
    while (!line.empty() && (line.back() == '\n' || line.back() == ' '))
        line.remove_suffix(1);
    const size_t space = line.rfind(' ');
    if (space == std::string_view::npos)
        return std::nullopt;
    qint64 pid = 0;
    const std::string_view field = line.substr(space + 1);
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), pid);
    if (error != std::errc() || end != field.data() + field.size())
        return std::nullopt;
    return pid;
}

int pidfdSignal(int pidfd, int signal) {
    return int(::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0));
}

// Whether the pidfd's process exits within `limit`.
bool exitsWithin(int pidfd, std::chrono::milliseconds limit) {
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    const auto elapsed = [&start] {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        return std::chrono::milliseconds((now.tv_sec - start.tv_sec) * 1000 +
                                         (now.tv_nsec - start.tv_nsec) / 1000000);
    };
    for (;;) {
        const auto left = limit - elapsed();
        if (left.count() < 0)
            return false;
        pollfd wait{pidfd, POLLIN, 0};
        const int ready = ::poll(&wait, 1, int(left.count()));
        if (ready > 0)
            return true;
        if (ready == 0)
            return false;
        if (errno != EINTR)
            return false;
    }
}

} // namespace

ListeningSocketsLinux::ListeningSocketsLinux(QString root)
    : m_root(std::move(root))
    , m_cache(std::make_unique<Cache>()) {
    while (m_root.endsWith(QLatin1Char('/')))
        m_root.chop(1);
}

ListeningSocketsLinux::~ListeningSocketsLinux() = default;

quint32 ListeningSocketsLinux::userId() const {
    return quint32(::getuid());
}

QString ListeningSocketsLinux::addressText(int family, QByteArrayView bytes) {
    char text[INET6_ADDRSTRLEN] = {};
    if (family == AF_INET && bytes.size() >= 4) {
        if (std::memcmp(bytes.data(), "\0\0\0\0", 4) == 0)
            return QStringLiteral("*");
        ::inet_ntop(AF_INET, bytes.data(), text, sizeof(text));
        return QString::fromLatin1(text);
    }
    if (family == AF_INET6 && bytes.size() >= 16) {
        static constexpr char any[16] = {};
        static constexpr unsigned char mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
        if (std::memcmp(bytes.data(), any, 16) == 0)
            return QStringLiteral("*");
        if (std::memcmp(bytes.data(), mapped, 12) == 0)
            return addressText(AF_INET, bytes.sliced(12, 4));
        ::inet_ntop(AF_INET6, bytes.data(), text, sizeof(text));
        return QString::fromLatin1(text);
    }
    return {};
}

std::expected<bool, PlatformError> ListeningSocketsLinux::parseReply(QByteArrayView reply,
                                                                     QList<ListeningSocket>& into) {
    const auto malformed = [] {
        return std::unexpected(PlatformError{QStringLiteral(
            "TALVORN couldn't read the system's list of listening ports: the answer was malformed.")});
    };
    qsizetype offset = 0;
    while (offset < reply.size()) {
        if (reply.size() - offset < qsizetype(sizeof(nlmsghdr)))
            return malformed();
        nlmsghdr header;
        std::memcpy(&header, reply.data() + offset, sizeof(header));
        if (header.nlmsg_len < sizeof(nlmsghdr) || qsizetype(header.nlmsg_len) > reply.size() - offset)
            return malformed();
        const char* payload = reply.data() + offset + NLMSG_HDRLEN;
        const qsizetype payloadLength = qsizetype(header.nlmsg_len) - qsizetype(NLMSG_HDRLEN);
        if (header.nlmsg_type == NLMSG_DONE)
            return true;
        if (header.nlmsg_type == NLMSG_ERROR) {
            int error = EPROTO;
            if (payloadLength >= qsizetype(sizeof(int)))
                std::memcpy(&error, payload, sizeof(int));
            // The kernel sends a negated errno; any other number is no errno to negate or name.
            if (error < 0 && error > -4096)
                error = -error;
            else if (error <= 0 || error >= 4096)
                error = EPROTO;
            return std::unexpected(scanError(error));
        }
        if (header.nlmsg_type == SOCK_DIAG_BY_FAMILY) {
            if (payloadLength < qsizetype(sizeof(inet_diag_msg)))
                return malformed();
            inet_diag_msg message;
            std::memcpy(&message, payload, sizeof(message));
            if (message.idiag_state == listenState &&
                (message.idiag_family == AF_INET || message.idiag_family == AF_INET6)) {
                ListeningSocket socket;
                socket.address = addressText(
                    message.idiag_family, QByteArrayView(reinterpret_cast<const char*>(message.id.idiag_src),
                                                         message.idiag_family == AF_INET ? 4 : 16));
                socket.port = ntohs(message.id.idiag_sport);
                socket.uid = message.idiag_uid;
                socket.inode = message.idiag_inode;
                into.append(socket);
            }
        }
        const qsizetype step = qsizetype(NLMSG_ALIGN(header.nlmsg_len));
        if (step <= 0)
            return malformed();
        offset += step;
    }
    return false;
}

ListeningSocketsLinux::Walk ListeningSocketsLinux::lastWalk() const {
    std::lock_guard lock(m_cache->turn);
    return m_cache->last;
}

std::expected<QList<OwnedSocket>, PlatformError> ListeningSocketsLinux::scan() {
    QList<ListeningSocket> sockets;
    for (const int family : {AF_INET, AF_INET6})
        if (std::expected<void, PlatformError> done = dump(family, sockets); !done)
            return std::unexpected(done.error());
    QSet<quint64> inodes;
    inodes.reserve(sockets.size());
    for (const ListeningSocket& socket : std::as_const(sockets))
        inodes.insert(socket.inode);

    Cache& cache = *m_cache;
    std::lock_guard lock(cache.turn);
    Walk walk;
    QHash<quint64, QList<SocketOwner>> byInode;
    const auto answer = [&] {
        QList<OwnedSocket> result;
        result.reserve(sockets.size());
        for (const ListeningSocket& socket : std::as_const(sockets))
            result.append({socket, byInode.value(socket.inode)});
        return result;
    };
    const QByteArray procPath = QFile::encodeName(m_root + QStringLiteral("/proc"));
    Descriptor proc(::open(procPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Listing /proc is most of a later scan's cost on a machine with thousands of processes; when no
    // pid was handed out since the last listing, no process can have started, and the kept list
    // stands (a process gone since fails its link and is read as moved).
    const std::optional<qint64> lastPid = proc.get() < 0 ? std::nullopt : lastAllocatedPid(proc.get());
    const bool unchanged = cache.scanned && lastPid && cache.lastPid == lastPid;
    cache.listed.clear();
    if (unchanged) {
        cache.listed = cache.processes;
    } else if (proc.get() < 0 || !forEachEntry(proc.get(), cache.entries, [&](const char* name) {
                   if (const std::optional<qint64> pid = wholeNumber(name);
                       pid && *pid <= std::numeric_limits<qint32>::max())
                       cache.listed.push_back(qint32(*pid));
               })) {
        cache.scanned = false;
        return answer();
    }
    std::sort(cache.listed.begin(), cache.listed.end());
    walk.listingSkipped = unchanged;
    const bool everyone = ::geteuid() == 0;
    const uid_t user = ::getuid();
    char path[64];
    // Another user's descriptors are closed to us: asking would cost a failed open per process.
    const auto mayLook = [&](qint32 pid) {
        if (everyone)
            return true;
        std::snprintf(path, sizeof path, "%d", int(pid));
        struct stat info {};
        return ::fstatat(proc.get(), path, &info, 0) == 0 && info.st_uid == user;
    };
    QHash<quint64, std::vector<Held>> found;
    const auto hold = [&found](quint64 inode, qint32 pid, int descriptor) {
        std::vector<Held>& holders = found[inode];
        if (std::none_of(holders.begin(), holders.end(), [pid](const Held& held) { return held.pid == pid; }))
            holders.push_back({pid, descriptor});
    };
    // Every descriptor of one process; a kernel thread or a process gone meanwhile has none.
    const auto readProcess = [&](qint32 pid) {
        ++walk.processesRead;
        std::snprintf(path, sizeof path, "%d/fd", int(pid));
        Descriptor folder(::openat(proc.get(), path, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder.get() < 0)
            return;
        forEachEntry(folder.get(), cache.entries, [&](const char* name) {
            if (const std::optional<quint64> inode = socketOfLink(folder.get(), name);
                inode && inodes.contains(*inode))
                hold(*inode, pid, int(wholeNumber(name).value_or(-1)));
        });
    };
    const auto running = [&cache](qint32 pid) {
        return std::binary_search(cache.listed.begin(), cache.listed.end(), pid);
    };

    // A socket no earlier scan saw may be held by any process, old or new: only reading them all
    // finds every holder.
    bool everyProcess = !cache.scanned;
    for (const quint64 inode : std::as_const(inodes))
        if (!cache.holders.contains(inode) && !cache.unseen.contains(inode))
            everyProcess = true;
    if (!everyProcess) {
        // A kept holder still holds the socket when its descriptor still names it; one that moved it
        // (dup2, close) is read in full.
        std::vector<qint32> moved;
        for (auto it = cache.holders.cbegin(); it != cache.holders.cend(); ++it) {
            if (!inodes.contains(it.key()))
                continue;
            for (const Held& held : it.value()) {
                if (!running(held.pid))
                    continue;
                ++walk.linksConfirmed;
                std::snprintf(path, sizeof path, "%d/fd/%d", int(held.pid), held.descriptor);
                if (socketOfLink(proc.get(), path) == it.key())
                    hold(it.key(), held.pid, held.descriptor);
                else if (std::find(moved.begin(), moved.end(), held.pid) == moved.end())
                    moved.push_back(held.pid);
            }
        }
        for (const qint32 pid : moved)
            readProcess(pid);
        // Processes started since: a server's new workers inherit its socket.
        std::vector<qint32>::const_iterator before = cache.processes.cbegin();
        for (const qint32 pid : cache.listed) {
            before = std::lower_bound(before, cache.processes.cend(), pid);
            if ((before == cache.processes.cend() || *before != pid) && mayLook(pid))
                readProcess(pid);
        }
        // Every holder it had is gone, yet the socket still listens: held by a process we never read.
        for (const quint64 inode : std::as_const(inodes))
            if (!found.contains(inode) && !cache.unseen.contains(inode))
                everyProcess = true;
    }
    if (everyProcess) {
        found.clear();
        const bool skipped = walk.listingSkipped;
        walk = {};
        walk.listingSkipped = skipped;
        walk.everyProcess = true;
        for (const qint32 pid : cache.listed)
            if (mayLook(pid))
                readProcess(pid);
    }

    // Each holder's identity, name, executable and group, read afresh: a process may have run another
    // program or moved since.
    QHash<qint32, std::optional<SocketOwner>> owners;
    for (auto it = found.cbegin(); it != found.cend(); ++it) {
        for (const Held& held : it.value()) {
            auto known = owners.find(held.pid);
            if (known == owners.end())
                known = owners.insert(held.pid, ownerOf(proc.get(), held.pid, cache.file));
            if (*known)
                byInode[it.key()].append(**known);
        }
    }
    for (QList<SocketOwner>& list : byInode)
        std::sort(list.begin(), list.end(),
                  [](const SocketOwner& a, const SocketOwner& b) { return a.pid < b.pid; });

    cache.unseen.clear();
    for (const quint64 inode : std::as_const(inodes))
        if (!found.contains(inode))
            cache.unseen.insert(inode);
    cache.holders = std::move(found);
    std::swap(cache.processes, cache.listed);
    cache.lastPid = lastPid;
    cache.scanned = true;
    cache.last = walk;
    return answer();
}

StopOutcome ListeningSocketsLinux::stop(qint32 pid, quint64 launch) {
    if (pid < 2 || pid == ::getpid())
        return StopOutcome::refused;
    Descriptor pidfd(int(::syscall(SYS_pidfd_open, pid_t(pid), 0)));
    if (pidfd.get() < 0)
        return errno == EPERM ? StopOutcome::notPermitted : StopOutcome::alreadyGone;
    // Checked after the pidfd exists: if the pid was taken by a newcomer before the open, its start time
    // differs; if the process ends after it, the pidfd keeps pointing at it and reaches nobody else.
    std::optional<ProcessReadsLinux::Stat> parsed = statOf(m_root, pid);
    if (!parsed || parsed->launch != launch)
        return StopOutcome::alreadyGone;
    if (pidfdSignal(pidfd.get(), SIGTERM) != 0)
        return errno == EPERM ? StopOutcome::notPermitted : StopOutcome::alreadyGone;
    if (exitsWithin(pidfd.get(), quitWait))
        return StopOutcome::stopped;
    if (pidfdSignal(pidfd.get(), SIGKILL) != 0)
        return errno == ESRCH ? StopOutcome::stopped : StopOutcome::stillRunning;
    return exitsWithin(pidfd.get(), killWait) ? StopOutcome::stopped : StopOutcome::stillRunning;
}

} // namespace talvorn::platform
