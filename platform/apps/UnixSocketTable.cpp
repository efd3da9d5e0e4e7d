/*
 * Asks the kernel over netlink for a dump of the AF_UNIX sockets and works out from such a list
 * which sockets are clients of one server. read() opens the netlink socket, dumpOn() sends the
 * request and gathers the parts of the answer, and parseRecord() turns one record into a
 * UnixSocket. A dump that fails midway gives nothing, not a partial list. clientEnds() asks the
 * kernel nothing, so its answer is as old as the list it is given.
 */
#include "platform/apps/UnixSocketTable.h"

#include <QHash>
#include <array>
#include <cerrno>
#include <cstring>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace talvorn::platform {

namespace {

// One socket's record of a dump; nothing for a malformed one.
std::optional<UnixSocket> parseRecord(const nlmsghdr* header) {
    // A shorter record would be read past its end below, and the count of attribute bytes would go
    // negative.
    if (header->nlmsg_len < NLMSG_LENGTH(sizeof(unix_diag_msg)))
        return std::nullopt;
    const auto* message = static_cast<const unix_diag_msg*>(NLMSG_DATA(header));
    UnixSocket socket;
    socket.inode = message->udiag_ino;
    // RTA_NEXT lowers this count with each step, and RTA_OK ends the loop once no whole attribute
    // fits in it.
    int left = int(header->nlmsg_len - NLMSG_LENGTH(sizeof(*message)));
    for (auto* attribute = reinterpret_cast<const rtattr*>(message + 1); RTA_OK(attribute, left);
         attribute = RTA_NEXT(attribute, left)) {
        const auto* data = static_cast<const char*>(RTA_DATA(attribute));
        const int size = int(RTA_PAYLOAD(attribute));
        if (attribute->rta_type == UNIX_DIAG_NAME)
            socket.name = QByteArray(data, size);
        else if (attribute->rta_type == UNIX_DIAG_PEER && size >= int(sizeof(quint32))) {
            quint32 peer = 0;
            std::memcpy(&peer, data, sizeof peer);
            socket.peer = peer;
        }
    }
    return socket;
}

// The dump on an open sock_diag socket.
std::optional<QList<UnixSocket>> dumpOn(int diag) {
    struct {
        nlmsghdr header;
        unix_diag_req request;
    } ask{};
    ask.header.nlmsg_len = sizeof ask;
    ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    ask.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    ask.request.sdiag_family = AF_UNIX;
    // One bit per socket state, all set: listening and unconnected sockets are listed too.
    ask.request.udiag_states = ~0U;
    ask.request.udiag_show = UDIAG_SHOW_NAME | UDIAG_SHOW_PEER;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(diag, &ask, sizeof ask, 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel)
        != ssize_t(sizeof ask))
        return std::nullopt;

    QList<UnixSocket> sockets;
    // The netlink headers are read in place, so the buffer needs their alignment.
    alignas(nlmsghdr) std::array<char, 32768> buffer{};
    // A dump comes in parts until its end is marked; a desktop has a few thousand sockets.
    constexpr int maximumParts = 4096;
    for (int part = 0; part < maximumParts; ++part) {
        const ssize_t got = ::recv(diag, buffer.data(), buffer.size(), 0);
        if (got < 0 && errno == EINTR)
            continue;
        // The receive timeout set in read() also ends here, and the sockets gathered so far are
        // dropped.
        if (got <= 0)
            return std::nullopt;
        int left = int(got);
        for (auto* header = reinterpret_cast<const nlmsghdr*>(buffer.data()); NLMSG_OK(header, left);
             header = NLMSG_NEXT(header, left)) {
            if (header->nlmsg_type == NLMSG_DONE)
                return sockets;
            if (header->nlmsg_type == NLMSG_ERROR)
                return std::nullopt;
            if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY)
                continue;
            if (auto socket = parseRecord(header))
                sockets.append(std::move(*socket));
        }
    }
    // The end mark did not come within the limit, so the list may lack sockets and is not handed
    // out.
    return std::nullopt;
}

} // namespace

std::optional<QList<UnixSocket>> UnixSocketTable::read() {
    const int diag = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (diag < 0)
        return std::nullopt;
    // The kernel answers at once; a dump that stalls is given up on rather than waited for.
    const timeval timeout{2, 0};
    ::setsockopt(diag, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::optional<QList<UnixSocket>> sockets = dumpOn(diag);
    ::close(diag);
    return sockets;
}

std::optional<QSet<quint64>> UnixSocketTable::clientEnds(const QList<UnixSocket>& sockets, quint64 ownEnd) {
    QHash<quint64, const UnixSocket*> byInode;
    byInode.reserve(sockets.size());
    for (const UnixSocket& socket : sockets)
        byInode.insert(socket.inode, &socket);
    const UnixSocket* own = byInode.value(ownEnd);
    const UnixSocket* server = own && own->peer ? byInode.value(own->peer) : nullptr;
    if (!server || server->name.isEmpty())
        return std::nullopt;
    const QByteArray address = server->name;
    // The other form of the address: a leading NUL is taken off or put on, so "\0/tmp/x" gives
    // "/tmp/x" and the reverse.
    const QByteArray twin = address.startsWith('\0') ? address.mid(1) : QByteArray(1, '\0') + address;
    QSet<quint64> clients;
    // With own end 10 joined to 11, and 11 and 13 both bound to the address, 13 having peer 12,
    // the result is {10, 12}. The listener carries the address too, but its peer is 0, so it adds
    // nothing.
    for (const UnixSocket& socket : sockets)
        if (socket.peer && (socket.name == address || socket.name == twin))
            clients.insert(socket.peer);
    return clients;
}

} // namespace talvorn::platform
