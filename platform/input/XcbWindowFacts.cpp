#include "platform/input/XcbWindowFacts.h"

#include <array>
#include <cstring>

namespace talvorn::platform::xcbfacts {

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    const auto reply = own(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_window_t activeWindow(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t activeAtom) {
    if (activeAtom == XCB_ATOM_NONE)
        return 0;
    const auto reply = own(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, activeAtom, XCB_ATOM_WINDOW, 0, 1), nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return 0;
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
}

std::optional<quint32> windowPid(xcb_connection_t* connection, xcb_window_t window) {
    if (!window)
        return std::nullopt;
    static const xcb_atom_t pidAtom = atom(connection, "_NET_WM_PID");
    const auto reply = own(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return std::nullopt;
    return *static_cast<const quint32*>(xcb_get_property_value(reply.get()));
}

QString windowClass(xcb_connection_t* connection, xcb_window_t window) {
    if (!window)
        return {};
    const auto reply = own(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr));
    if (!reply || reply->format != 8)
        return {};
    const char* value = static_cast<const char*>(xcb_get_property_value(reply.get()));
    const int length = xcb_get_property_value_length(reply.get());
    // "instance\0class\0"
    const int instanceEnd = int(strnlen(value, size_t(length)));
    if (instanceEnd + 1 >= length)
        return QString::fromLatin1(value, instanceEnd);
    return QString::fromLatin1(value + instanceEnd + 1, int(strnlen(value + instanceEnd + 1, size_t(length - instanceEnd - 1))));
}

bool isTkWindow(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window) {
    if (!window)
        return false;
    const xcb_atom_t registry = atom(connection, "InterpRegistry");
    if (registry == XCB_ATOM_NONE)
        return false;
    const auto reply = own(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, registry, XCB_ATOM_STRING, 0, 16384), nullptr));
    if (!reply || reply->format != 8)
        return false;
    // A client's windows share the bits above the resource mask of the ids the server hands out.
    const uint32_t clientBits = ~xcb_get_setup(connection)->resource_id_mask;
    const QByteArray text(static_cast<const char*>(xcb_get_property_value(reply.get())),
                          xcb_get_property_value_length(reply.get()));
    // Tk 8.6 names it TK_APPLICATION; older ones InterpName.
    const std::array<xcb_atom_t, 2> names{atom(connection, "TK_APPLICATION"), atom(connection, "InterpName")};
    for (const QByteArray& line : text.split('\n')) {
        bool ok = false;
        const uint32_t comm = line.left(line.indexOf(' ')).trimmed().toUInt(&ok, 16);
        if (!ok || !comm || (comm & clientBits) != (window & clientBits))
            continue;
        // A Tk that died leaves its line behind, and the server hands its ids to the next client:
        // only a window that still names its application, as Tk's own send checks, is Tk's.
        for (const xcb_atom_t property : names) {
            const auto name = own(xcb_get_property_reply(
                connection, xcb_get_property(connection, 0, comm, property, XCB_ATOM_STRING, 0, 64), nullptr));
            if (name && name->format == 8 && xcb_get_property_value_length(name.get()) > 0)
                return true;
        }
    }
    return false;
}

} // namespace talvorn::platform::xcbfacts
