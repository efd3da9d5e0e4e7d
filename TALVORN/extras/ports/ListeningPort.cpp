/*
 * Turns raw socket data into sorted rows of listening ports and marks those that belong to the
 * system. Two sources give the same row type: sockets already matched with their owners, where
 * each owner is classed by user, cgroup and program folder, and lsof text, read line by line. Both
 * paths remember the keys they have taken, keep the first row for a key and drop later ones, then
 * sort.
 */
#include "TALVORN/extras/ports/ListeningPort.h"

#include "platform/network/Addresses.h"

#include <QSet>
#include <algorithm>

namespace talvorn {

namespace {

// Rows without an owner share pid 0, so two of them on one port tie; the stable sort leaves those
// in scan order.
void sortRows(QList<ListeningPort>& rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const ListeningPort& a, const ListeningPort& b) {
        if (a.port != b.port)
            return a.port < b.port;
        return a.processID < b.processID;
    });
}

} // namespace

QString ListeningPort::id() const {
    return QStringLiteral("%1:%2:%3").arg(processID).arg(port).arg(address);
}

std::optional<QUrl> ListeningPort::localURL() const {
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("localhost"));
    // The port has 64 bits, so the range is checked before the cast to int: 70000 gives no URL.
    if (port < 0 || port > 65535)
        return std::nullopt;
    url.setPort(int(port));
    if (!url.isValid())
        return std::nullopt;
    return url;
}

bool isPartOfSystem(quint32 socketUid, quint32 userId, const platform::SocketOwner& owner) {
    // The socket's user decides first; cgroup and program folder matter only for the user's own
    // sockets.
    if (socketUid != userId)
        return true;
    const QString& cgroup = owner.cgroup;
    if (cgroup.startsWith(QStringLiteral("/system.slice/")) || cgroup.contains(QStringLiteral("/system.slice/")))
        return true;
    // A user service (pipewire, a sync daemon) runs in a ".service" group of the user's manager; apps the
    // desktop starts run in ".scope" groups.
    if (cgroup.contains(QStringLiteral("/user@")) && cgroup.section(QLatin1Char('/'), -1).endsWith(QStringLiteral(".service")))
        return true;
    for (const char* folder : {"/usr/sbin/", "/sbin/", "/usr/lib/systemd/"})
        if (owner.executable.startsWith(QLatin1String(folder)))
            return true;
    return false;
}

bool isThisComputerOnly(const QString& address) {
    return platform::isLoopbackAddress(address);
}

QList<ListeningPort> listeningPortsFrom(const QList<platform::OwnedSocket>& sockets, quint32 userId) {
    QList<ListeningPort> rows;
    QSet<QString> taken;
    for (const platform::OwnedSocket& owned : sockets) {
        const platform::ListeningSocket& socket = owned.socket;
        if (owned.owners.isEmpty()) {
            // With no pid to tell sockets apart, the address joins the key, so port 53 on two
            // addresses gives two rows.
            const QString key = QStringLiteral("-:%1:%2").arg(socket.port).arg(socket.address);
            if (taken.contains(key))
                continue;
            taken.insert(key);
            rows.append({socket.port, 0, 0, QString(), socket.address, true});
            continue;
        }
        for (const platform::SocketOwner& owner : owned.owners) {
            const QString key = QStringLiteral("%1:%2").arg(owner.pid).arg(socket.port);
            if (taken.contains(key))
                continue;
            taken.insert(key);
            rows.append({socket.port, owner.pid, owner.launch, owner.name, socket.address,
                         isPartOfSystem(socket.uid, userId, owner)});
        }
    }
    sortRows(rows);
    return rows;
}

QList<ListeningPort> parseListeningPorts(const QString& text) {
    QList<ListeningPort> rows;
    QSet<QString> taken;
    // These carry over from line to line, since one "p" line covers the "n" lines after it. A pid
    // that can't be read becomes 0, which skips its "n" lines.
    qint32 pid = 0;
    QString command;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QChar tag = line.front();
        const QString value = line.mid(1);
        if (tag == QLatin1Char('p')) {
            bool ok = false;
            pid = value.toInt(&ok);
            if (!ok)
                pid = 0;
            // A process without a "c" line must not inherit the name of the one before.
            command.clear();
        } else if (tag == QLatin1Char('c')) {
            command = value;
        } else if (tag == QLatin1Char('n') && pid > 0) {
            // The last colon splits off the port, because IPv6 addresses have colons too:
            // "[::1]:631" gives port 631 and, without brackets, "::1". A port of "*" is no number
            // and the line is skipped.
            const qsizetype colon = value.lastIndexOf(QLatin1Char(':'));
            if (colon < 0)
                continue;
            bool ok = false;
            const qint64 port = value.mid(colon + 1).toLongLong(&ok);
            if (!ok)
                continue;
            QString address = value.left(colon);
            if (address.startsWith(QLatin1Char('[')) && address.endsWith(QLatin1Char(']')) && address.size() >= 2)
                address = address.mid(1, address.size() - 2);
            const QString key = QStringLiteral("%1:%2").arg(pid).arg(port);
            if (taken.contains(key))
                continue;
            taken.insert(key);
            rows.append({port, pid, 0, command, address, false});
        }
    }
    sortRows(rows);
    return rows;
}

} // namespace talvorn
