/*
 * Turns one activation call into a run of X requests that depend on their order: a property read
 * proves the target exists, a timestamp is settled, the startup id and user time are written, and
 * the request to the root window goes last so that the window manager finds the properties in
 * place. The connection, its helper window and the atoms are built together on the first call and
 * reused. A later call that finds the connection broken drops them and builds new ones. Failures
 * come back as a PlatformError, and the next call can try again.
 */
#include "platform/instances/WindowActivationXcb.h"

#include "platform/x11/XcbConnection.h"

#include <QGuiApplication>
#include <cstdlib>
#include <cstring>

namespace talvorn::platform {

namespace {

// xcb hands out replies, errors and events as malloc blocks that the caller must release with
// free, not delete.
struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T> using XcbPointer = std::unique_ptr<T, FreeDeleter>;

PlatformError brokenConnection() {
    return {QStringLiteral("The connection to the X server broke, so TALVORN could not bring its window forward.")};
}

// The startup-notification protocol carries a message in 20-byte pieces of format 8.
constexpr std::size_t messagePiece = 20;

} // namespace

// Atom numbers belong to the server, so they are kept beside the connection they came from and
// looked up again with each new one.
struct WindowActivationXcb::Connection {
    XcbConnection x;
    // Ours, unmapped: its property changes tell the server time, and it sends the startup messages.
    xcb_window_t helper;
    xcb_atom_t activeWindow;
    xcb_atom_t userTime;
    xcb_atom_t userTimeWindow;
    xcb_atom_t startupIdAtom;
    xcb_atom_t utf8String;
    xcb_atom_t startupInfoBegin;
    xcb_atom_t startupInfo;
    xcb_atom_t timeProbe;

    xcb_connection_t* get() const { return x.get(); }

    // Reads one 32-bit item of a property. A window without the property still gives a reply, with
    // type None, so the result is empty while `windowExists` becomes true. An error or a missing
    // reply makes it false, which covers both a vanished window and a broken connection; the
    // caller tells these apart with hasError().
    std::optional<quint32> windowProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                                          bool* windowExists = nullptr) const {
        xcb_generic_error_t* error = nullptr;
        const XcbPointer<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            get(), xcb_get_property(get(), 0, window, property, type, 0, 1), &error));
        if (windowExists)
            *windowExists = error == nullptr && reply != nullptr;
        std::free(error);
        // Type, format and length are checked before the cast below, because a property of another
        // type comes back without a usable value.
        if (!reply || reply->type != type || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
            return std::nullopt;
        return *static_cast<const quint32*>(xcb_get_property_value(reply.get()));
    }

    // The server's time now: the time stamp of a property change on our own window.
    std::optional<quint32> serverTime() const {
        // Appending zero bytes leaves the property as it was, yet the server still reports a
        // change with its time. The report arrives because the helper was created with the
        // property-change mask. The flush must come before the wait, or the request could sit in
        // the buffer while the loop blocks.
        xcb_change_property(get(), XCB_PROP_MODE_APPEND, helper, timeProbe, XCB_ATOM_INTEGER, 8, 0, nullptr);
        xcb_flush(get());
        for (;;) {
            const XcbPointer<xcb_generic_event_t> event(xcb_wait_for_event(get()));
            // A null event means the connection failed, so the loop can't wait forever on a dead
            // server.
            if (!event)
                return std::nullopt;
            if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                continue;
            const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
            if (change->window == helper && change->atom == timeProbe)
                return change->time;
        }
    }

    // The first piece has the "begin" type and the later ones the plain type. For the id
    // "abc_TIME5" the message is 11 + 9 + 1 = 21 bytes: 20 go in the first event, and the second
    // carries just the NUL. The zeroed event pads a short last piece.
    void sendStartupMessage(const QByteArray& message) const {
        for (qsizetype offset = 0; offset < message.size(); offset += qsizetype(messagePiece)) {
            xcb_client_message_event_t event{};
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 8;
            event.window = helper;
            event.type = offset == 0 ? startupInfoBegin : startupInfo;
            std::memcpy(event.data.data8, message.constData() + offset,
                        std::min<std::size_t>(messagePiece, std::size_t(message.size() - offset)));
            // The property-change mask on the root window selects the receivers: clients that
            // listen there for property changes.
            xcb_send_event(get(), 0, x.root(), XCB_EVENT_MASK_PROPERTY_CHANGE,
                           reinterpret_cast<const char*>(&event));
        }
    }
};

WindowActivationXcb::WindowActivationXcb(QString displayName)
    : m_displayName(std::move(displayName)) {}

// Defined here because the unique_ptr member needs the complete Connection type. The helper is
// destroyed by request only while the connection still works.
WindowActivationXcb::~WindowActivationXcb() {
    if (m_x && !m_x->x.hasError())
        xcb_destroy_window(m_x->get(), m_x->helper);
}

std::optional<quint32> WindowActivationXcb::startupTimestamp(const QString& startupId) {
    // The last "_TIME" counts, so "a_TIME1_TIME25" gives 25.
    const qsizetype at = startupId.lastIndexOf(QLatin1String("_TIME"));
    if (at < 0)
        return std::nullopt;
    const QStringView digits = QStringView(startupId).mid(at + 5);
    // Ten digits are enough for 4294967295, the largest X time, and keep the conversion far from
    // overflow. The check below 128 refuses digits of other scripts, which isDigit() accepts.
    if (digits.isEmpty() || digits.size() > 10 ||
        !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit() && c.unicode() < 128; }))
        return std::nullopt;
    const qulonglong value = digits.toULongLong();
    // Zero means CurrentTime in X and not a real moment. Ten digits can still exceed 32 bits:
    // 4294967296 is refused here and not wrapped to 0.
    if (value == 0 || value > 0xffffffffULL)
        return std::nullopt;
    return quint32(value);
}

QByteArray WindowActivationXcb::removeMessage(const QString& startupId) {
    QByteArray id = startupId.toUtf8();
    if (id.contains(' ') || id.contains('"') || id.contains('\\')) {
        // Backslashes are doubled first; the other way round, those added before quotes would be
        // doubled too. The id a"b becomes "a\"b" with its outer quotes.
        id.replace('\\', "\\\\").replace('"', "\\\"");
        id = '"' + id + '"';
    }
    QByteArray message = QByteArrayLiteral("remove: ID=") + id;
    message.append('\0');
    return message;
}

std::expected<void, PlatformError> WindowActivationXcb::bringForward(quint64 window, const QString& startupId) {
    // A connection that has failed stays failed in xcb, so it is dropped here and the next block
    // opens another.
    if (m_x && m_x->x.hasError())
        m_x.reset();
    if (!m_x) {
        auto opened = XcbConnection::open(m_displayName);
        if (!opened)
            return std::unexpected(PlatformError{
                QStringLiteral("No X server answered, so TALVORN could not bring its window forward.")});
        xcb_connection_t* c = opened->get();
        const xcb_window_t helper = xcb_generate_id(c);
        // The values must follow the bit order of the mask: override-redirect first, then the
        // event mask.
        const uint32_t values[] = {1, XCB_EVENT_MASK_PROPERTY_CHANGE};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, helper, opened->root(), -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                          XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        auto connection = std::make_unique<Connection>(Connection{
            .x = *std::move(opened),
            .helper = helper,
            .activeWindow = 0,
            .userTime = 0,
            .userTimeWindow = 0,
            .startupIdAtom = 0,
            .utf8String = 0,
            .startupInfoBegin = 0,
            .startupInfo = 0,
            .timeProbe = 0,
        });
        // The atoms are filled in after construction because they are interned through the
        // connection that the struct now owns. m_x is set only after the last one.
        connection->activeWindow = connection->x.internAtom("_NET_ACTIVE_WINDOW");
        connection->userTime = connection->x.internAtom("_NET_WM_USER_TIME");
        connection->userTimeWindow = connection->x.internAtom("_NET_WM_USER_TIME_WINDOW");
        connection->startupIdAtom = connection->x.internAtom("_NET_STARTUP_ID");
        connection->utf8String = connection->x.internAtom("UTF8_STRING");
        connection->startupInfoBegin = connection->x.internAtom("_NET_STARTUP_INFO_BEGIN");
        connection->startupInfo = connection->x.internAtom("_NET_STARTUP_INFO");
        connection->timeProbe = connection->x.internAtom("_TALVORN_TIME_PROBE");
        m_x = std::move(connection);
    }
    const Connection& x = *m_x;
    xcb_connection_t* c = x.get();
    const auto target = xcb_window_t(window);

    // Qt may still hold the map request of a window it has just shown; the window manager should see it
    // before our request about that window.
    if (qGuiApp && QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (auto* native = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
            native && native->connection())
            xcb_flush(native->connection());
    }

    bool exists = false;
    // This read also serves as the existence test, made before anything is changed on the target.
    const auto userTimeWindow = x.windowProperty(target, x.userTimeWindow, XCB_ATOM_WINDOW, &exists);
    if (!exists)
        return std::unexpected(x.x.hasError() ? brokenConnection()
                                              : PlatformError{QStringLiteral(
                                                    "The window TALVORN was to bring forward no longer exists.")});
    const std::optional<quint32> stamp = startupTimestamp(startupId);
    // With "x_TIME1234" the time is 1234 and the server isn't asked. An id without a usable suffix
    // takes the server's time, but its startup sequence is still ended below.
    const std::optional<quint32> time = stamp ? stamp : x.serverTime();
    if (!time)
        return std::unexpected(brokenConnection());

    if (!startupId.isEmpty()) {
        const QByteArray id = startupId.toUtf8();
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, target, x.startupIdAtom, x.utf8String, 8,
                            uint32_t(id.size()), id.constData());
        x.sendStartupMessage(removeMessage(startupId));
    }
    // Window managers read the user time from the window it names when there is one (Qt keeps one).
    const xcb_window_t userTimeTarget = userTimeWindow && *userTimeWindow ? *userTimeWindow : target;
    const uint32_t timeValue = *time;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, userTimeTarget, x.userTime, XCB_ATOM_CARDINAL, 32, 1, &timeValue);

    // The currently active window goes along in the request's third field, or none when the root
    // window doesn't name one.
    const auto active = x.windowProperty(x.x.root(), x.activeWindow, XCB_ATOM_WINDOW);
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = target;
    event.type = x.activeWindow;
    event.data.data32[0] = 1; // source indication: an application
    event.data.data32[1] = timeValue;
    event.data.data32[2] = active.value_or(XCB_WINDOW_NONE);
    // The substructure masks on the root window are what a window manager listens with, so the
    // message reaches it and not the target's own client.
    xcb_send_event(c, 0, x.x.root(), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
    // Success means the requests left over a working connection; the window manager may still
    // decline them.
    if (x.x.hasError())
        return std::unexpected(brokenConnection());
    return {};
}

} // namespace talvorn::platform
