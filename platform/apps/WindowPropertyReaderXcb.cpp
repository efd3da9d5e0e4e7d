#include "platform/apps/WindowPropertyReaderXcb.h"

#include "platform/apps/UnixSocketTable.h"
#include "platform/x11/XcbClientProcess.h"

#include <QSysInfo>
#include <sys/stat.h>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace talvorn::platform {

namespace {

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

struct Property {
    xcb_atom_t type = XCB_ATOM_NONE;
    quint8 format = 0;
    QByteArray bytes;
};

std::optional<Property> readProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property) {
    if (property == XCB_ATOM_NONE)
        return std::nullopt;
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0,
                                                WindowPropertyReaderXcb::maxPropertyBytes / 4),
                               nullptr),
        &std::free);
    if (!reply || reply->type == XCB_ATOM_NONE)
        return std::nullopt;
    Property value;
    value.type = reply->type;
    value.format = reply->format;
    // The value's length in bytes (xcb counts it from the format already).
    value.bytes = QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                             xcb_get_property_value_length(reply.get()));
    return value;
}

} // namespace

WindowPropertyReaderXcb::WindowPropertyReaderXcb(xcb_connection_t* connection)
    : m_connection(connection) {}

quint32 WindowPropertyReaderXcb::atom(const QString& name) const {
    {
        const std::lock_guard lock(m_mutex);
        if (const auto it = m_atoms.constFind(name); it != m_atoms.cend())
            return *it;
    }
    // Only an atom some client made already: asking must not create one, and a property whose atom
    // does not exist is on no window.
    const QByteArray latin = name.toLatin1();
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(m_connection,
                              xcb_intern_atom(m_connection, 1, quint16(latin.size()), latin.constData()),
                              nullptr),
        &std::free);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    if (value != XCB_ATOM_NONE) {
        const std::lock_guard lock(m_mutex);
        m_atoms.insert(name, value);
    }
    return value;
}

std::optional<QString> WindowPropertyReaderXcb::stringProperty(quint32 window, const QString& name) const {
    const std::optional<Property> property = readProperty(m_connection, window, atom(name));
    if (!property || property->format != 8)
        return std::nullopt;
    QByteArray bytes = property->bytes;
    // Some clients count a terminating NUL into the value.
    while (bytes.endsWith('\0'))
        bytes.chop(1);
    if (property->type == XCB_ATOM_STRING)
        return QString::fromLatin1(bytes);
    if (property->type == atom(QStringLiteral("UTF8_STRING")))
        return QString::fromUtf8(bytes);
    return std::nullopt;
}

std::optional<WindowPropertyReader::WindowClass> WindowPropertyReaderXcb::wmClass(quint32 window) const {
    const std::optional<Property> property = readProperty(m_connection, window, XCB_ATOM_WM_CLASS);
    if (!property || property->format != 8)
        return std::nullopt;
    // Two NUL-terminated strings: the instance, then the class.
    const QList<QByteArray> parts = property->bytes.split('\0');
    WindowClass windowClass;
    windowClass.instance = QString::fromLatin1(parts.value(0));
    windowClass.className = QString::fromLatin1(parts.value(1));
    if (windowClass.instance.isEmpty() && windowClass.className.isEmpty())
        return std::nullopt;
    return windowClass;
}

std::optional<qint64> WindowPropertyReaderXcb::pid(quint32 window) const {
    if (hasClientProcesses(m_connection))
        return serverSidePid(window);
    return declaredPid(window);
}

std::optional<qint64> WindowPropertyReaderXcb::serverSidePid(quint32 window) const {
    // The server names the client by the id range the window was made in, which outlives the window:
    // asked together with the window's existence, in one round trip.
    const xcb_get_geometry_cookie_t exists = xcb_get_geometry(m_connection, window);
    const xcb_res_query_client_ids_cookie_t ids = requestClientProcess(m_connection, window);
    const Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(m_connection, exists, nullptr),
                                                   &std::free);
    const Reply<xcb_res_query_client_ids_reply_t> reply(
        xcb_res_query_client_ids_reply(m_connection, ids, nullptr), &std::free);
    if (!geometry || !reply)
        return std::nullopt;
    return clientProcessIn(reply.get());
}

std::optional<qint64> WindowPropertyReaderXcb::declaredPid(quint32 window) const {
    // A pid from another machine names some unrelated process here.
    const std::optional<QString> machine = stringProperty(window, QStringLiteral("WM_CLIENT_MACHINE"));
    if (machine && *machine != QSysInfo::machineHostName())
        return std::nullopt;
    const std::optional<Property> property =
        readProperty(m_connection, window, atom(QStringLiteral("_NET_WM_PID")));
    if (!property || property->type != XCB_ATOM_CARDINAL || property->format != 32 ||
        property->bytes.size() < 4)
        return std::nullopt;
    quint32 pid = 0;
    std::memcpy(&pid, property->bytes.constData(), sizeof pid);
    return pid > 0 ? std::optional<qint64>(pid) : std::nullopt;
}

std::optional<WindowPropertyReader::ClientConnections> WindowPropertyReaderXcb::clientConnections() const {
    if (!hasClientProcesses(m_connection))
        return std::nullopt;
    struct stat own {};
    if (::fstat(xcb_get_file_descriptor(m_connection), &own) != 0 || !S_ISSOCK(own.st_mode))
        return std::nullopt;
    // The sockets before the clients: a client that connects in between is then a process without a
    // connection, which names nothing, rather than a connection no process accounts for.
    const std::optional<QList<UnixSocket>> sockets = UnixSocketTable::read();
    if (!sockets)
        return std::nullopt;
    const std::optional<QSet<quint64>> ends = UnixSocketTable::clientEnds(*sockets, quint64(own.st_ino));
    if (!ends)
        return std::nullopt;
    // No client named: every client's process.
    const xcb_res_client_id_spec_t every{XCB_NONE, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    const Reply<xcb_res_query_client_ids_reply_t> reply(
        xcb_res_query_client_ids_reply(m_connection, xcb_res_query_client_ids(m_connection, 1, &every), nullptr),
        &std::free);
    if (!reply)
        return std::nullopt;
    ClientConnections connections;
    connections.clientEnds = *ends;
    for (auto value = xcb_res_query_client_ids_ids_iterator(reply.get()); value.rem > 0;
         xcb_res_client_id_value_next(&value)) {
        if ((value.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) != 0 && value.data->length == 4)
            connections.processes.append(qint64(*xcb_res_client_id_value_value(value.data)));
    }
    return connections;
}

std::optional<QSet<quint64>> WindowPropertyReaderXcb::openEnds(const QSet<quint64>& ends) const {
    // A socket every holder let go of leaves the kernel's table at once; the server's end of its
    // connection stays until the server reads the close.
    const std::optional<QList<UnixSocket>> sockets = UnixSocketTable::read();
    if (!sockets)
        return std::nullopt;
    QSet<quint64> open;
    for (const UnixSocket& socket : *sockets)
        if (ends.contains(socket.inode))
            open.insert(socket.inode);
    return open;
}

} // namespace talvorn::platform
