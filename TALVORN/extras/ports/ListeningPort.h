#pragma once

#include "platform/sockets/ListeningSockets.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

namespace talvorn {

// One listening TCP socket of one process, or of no process that can be seen.
struct ListeningPort {
    qint64 port = 0;
    // The owner's pid and start time; 0 and 0 when no owner can be seen.
    qint32 processID = 0;
    quint64 launch = 0;
    // The owner's command name; empty when there is none.
    QString process;
    // "*" for every interface, else the literal local address, without brackets.
    QString address;
    // Owned by another user or by nobody we can see, or run by the system: no Open, no Stop.
    bool isPartOfSystem = false;

    friend bool operator==(const ListeningPort&, const ListeningPort&) = default;

    // "<pid>:<port>:<address>".
    QString id() const;
    // http://localhost:<port>.
    std::optional<QUrl> localURL() const;
    bool hasOwner() const { return processID > 0; }
};

// The rows of a scan: one per process and port (a process's first address wins, IPv4 before IPv6),
// one per port and address for sockets without a visible owner, sorted by port and then pid.
QList<ListeningPort> listeningPortsFrom(const QList<platform::OwnedSocket>& sockets, quint32 userId);
// Whether a process belongs to the system rather than to the user: another user's socket, in the
// system's services or one of the user's own services, or run from the system's own program folders.
bool isPartOfSystem(quint32 socketUid, quint32 userId, const platform::SocketOwner& owner);
// Reachable only from this computer: the loopback network 127.0.0.0/8, ::1, IPv4 loopback mapped into
// IPv6, and "localhost".
bool isThisComputerOnly(const QString& address);

// lsof's field output ("-F pcn": "p" pid, "c" command, "n" address:port lines) as rows, sorted by port
// and then pid; the first address of a process and port wins. No row is part of the system.
QList<ListeningPort> parseListeningPorts(const QString& text);

} // namespace talvorn
