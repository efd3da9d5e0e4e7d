#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QtGlobal>
#include <optional>

namespace talvorn::platform {

// The machine's local (AF_UNIX) sockets as the kernel lists them to anyone (sock_diag netlink), for
// telling which connection a socket is the other end of: what /proc/net/unix leaves out.
struct UnixSocket {
    quint64 inode = 0;
    // The connected socket's other end; 0 for a listening or unconnected one.
    quint64 peer = 0;
    // The bound address; an abstract one starts with a NUL byte. Empty for an unbound socket (a
    // client's end); the server's end of an accepted connection carries its listener's address.
    QByteArray name;
};

class UnixSocketTable final {
public:
    // Every local socket of this network namespace; nothing when the kernel does not answer (no
    // sock_diag support for local sockets).
    static std::optional<QList<UnixSocket>> read();

    // The client ends of every connection to the server that the connected socket `ownEnd` reaches,
    // by inode: the sockets whose other end carries the address of `ownEnd`'s other end, under either
    // of its forms (X servers listen on "@/tmp/.X11-unix/X0" and on the path "/tmp/.X11-unix/X0").
    // Nothing when `ownEnd` is not in the table or not connected to a bound socket.
    static std::optional<QSet<quint64>> clientEnds(const QList<UnixSocket>& sockets, quint64 ownEnd);
};

} // namespace talvorn::platform
