#pragma once

#include "platform/PlatformError.h"

#include <QList>
#include <QString>
#include <QtGlobal>
#include <expected>
#include <optional>

namespace talvorn::platform {

// One TCP socket listening on this computer, with the process that holds it when that can be seen.
struct ListeningSocket {
    // "*" for every interface, else the literal local address ("127.0.0.1", "::1"); an IPv4 address
    // mapped into IPv6 is written as the IPv4 one.
    QString address;
    quint16 port = 0;
    // Who opened the socket.
    quint32 uid = 0;
    quint64 inode = 0;
    friend bool operator==(const ListeningSocket&, const ListeningSocket&) = default;
};

// A process that holds a listening socket, as the scan saw it.
struct SocketOwner {
    qint32 pid = 0;
    // The start time, in clock ticks since boot: with the pid, the process's identity.
    quint64 launch = 0;
    QString name;
    // The executable, where it can be read.
    QString executable;
    // The control group path ("/user.slice/…/app-firefox-12.scope").
    QString cgroup;
    friend bool operator==(const SocketOwner&, const SocketOwner&) = default;
};

// A socket with every process that holds it (a forked server's workers share one); none when no
// process of ours holds it.
struct OwnedSocket {
    ListeningSocket socket;
    QList<SocketOwner> owners;
    friend bool operator==(const OwnedSocket&, const OwnedSocket&) = default;
};

// How asking a process to quit ended.
enum class StopOutcome {
    stopped,       // it exited (a process that had exited and not yet been reaped counts)
    stillRunning,  // it survived the request and the forced end
    notPermitted,  // it belongs to another user or the system
    alreadyGone,   // it had ended, or the pid now belongs to another process, before any signal
    refused,       // the system's first process, or TALVORN itself: never asked
};

// The listening TCP sockets of this computer and the stopping of their owners. Blocking calls: a
// worker thread, never the main thread.
class ListeningSockets {
public:
    virtual ~ListeningSockets() = default;

    // IPv4 sockets first, then IPv6, in the kernel's order. Fails with a sentence when the kernel
    // could not be asked.
    virtual std::expected<QList<OwnedSocket>, PlatformError> scan() = 0;
    // Asks the process with this identity to quit, ends it three seconds later if it is still there,
    // and says how that went. A signal only ever reaches the process of that identity: a pid that was
    // taken by a newcomer meanwhile is reported gone and the newcomer is left alone.
    virtual StopOutcome stop(qint32 pid, quint64 launch) = 0;
    // The user this program runs as.
    virtual quint32 userId() const = 0;
};

} // namespace talvorn::platform
