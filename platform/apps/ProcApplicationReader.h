#pragma once

#include "platform/apps/ApplicationIdentityFacts.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <chrono>
#include <optional>

namespace talvorn::platform {

// Reads what /proc tells about which application a process is: the sandbox or launch unit it runs in
// (from its cgroup and, for Flatpak, the sandbox's /.flatpak-info), its executable and its first
// arguments. The root folder is a parameter so tests read fixture trees. Any thread.
class ProcApplicationReader final {
public:
    explicit ProcApplicationReader(QString root = QStringLiteral("/"));

    // Nothing when the process is gone (its folder has no cgroup and no executable to read, or it has
    // exited and waits to be reaped: its cgroup would still name the terminal it ran in).
    std::optional<ApplicationIdentityFacts> read(qint64 pid) const;
    // The desktop entry the process, or what it descends from, was started from, as GIO's launchers
    // tell every process they start and that process passes on to what it runs (its environment's
    // GIO_LAUNCHED_DESKTOP_FILE): it outlives the program that was started, in the copiers it ran.
    // Nothing for a process that is gone or tells none. Untrusted, as every fact here.
    std::optional<QString> launchedDesktopFile(qint64 pid) const;
    // Whether the process runs (a zombie does not).
    bool isLive(qint64 pid) const;
    // Whether the process runs on only to end: the kernel is taking it down (its memory, and with it
    // its executable, may be let go already, its descriptors next).
    bool isExiting(qint64 pid) const;
    // Waits until one of these processes has ended (is a zombie or gone), at most `within`: true when
    // one has. Woken by the kernel when one ends (pidfd); a fixture tree's stat is looked at instead.
    bool waitForAnyToEnd(const QList<qint64>& pids, std::chrono::milliseconds within) const;
    // For a process that is gone: the live process that carries on its process group, else its
    // session (the lowest pid of them, the first forked); nothing when none does.
    std::optional<qint64> survivorOf(qint64 pid) const;
    // Which live processes of this user hold each of these sockets open (by inode, as their fd links
    // name them: "socket:[1234]"). A socket only processes of other users hold has none.
    QHash<quint64, QList<qint64>> socketHolders(const QSet<quint64>& inodes) const;
    // The state, parent, process group and session out of a <pid>/stat content; nothing when malformed.
    struct Stat {
        char state = '?';
        qint64 group = 0;
        qint64 session = 0;
        // The kernel's process flags, 0 when the content stops before them.
        quint64 flags = 0;
        qint64 parent = 0;
        // When it started, in clock ticks since boot; 0 when the content stops before it.
        quint64 startTime = 0;
        // The name it runs under (the kernel's "comm": its executable's, cut to 15 bytes, unless it
        // set another itself).
        QString command = {};
    };
    // What the process's stat tells now; nothing when it is gone. `evenEnded`: also for one that has
    // ended and waits to be reaped, whose stat still names its parent, group and session.
    std::optional<Stat> stat(qint64 pid, bool evenEnded = false) const;
    // The live processes of a process group, lowest pid first.
    QList<qint64> groupMembers(qint64 group) const;

    // A hold on a running process by a pidfd: while it still runs, what was read under its pid was its
    // own and not that of a later process given the same pid. On a fixture tree, or a kernel without
    // pidfds, it runs while /proc says so.
    class Hold {
    public:
        Hold(Hold&& other) noexcept;
        Hold& operator=(Hold&&) = delete;
        ~Hold();
        bool stillRuns() const;

    private:
        friend class ProcApplicationReader;
        Hold(const ProcApplicationReader& reader, qint64 pid, int fd)
            : m_reader(&reader), m_pid(pid), m_fd(fd) {}
        const ProcApplicationReader* m_reader;
        qint64 m_pid;
        int m_fd;
    };
    // Nothing when the process is gone.
    std::optional<Hold> hold(qint64 pid) const;
    // The kernel's flag of a process that has begun to exit.
    static constexpr quint64 exitingFlag = 0x4;
    static std::optional<Stat> parseStat(const QByteArray& stat);

    // Fills the Flatpak, Snap and launch-unit facts from a <pid>/cgroup content.
    static void readCgroup(const QByteArray& cgroup, ApplicationIdentityFacts& facts);
    // name= of the [Application] group of a sandbox's .flatpak-info.
    static std::optional<QString> flatpakIdFromInfo(const QByteArray& info);

    // How many leading arguments of a command line are kept: enough to find an interpreter's script.
    static constexpr int commandLineArguments = 8;

private:
    QString m_proc;
};

} // namespace talvorn::platform
