#include "platform/selection/SelectionReaderXcb.h"

#include "platform/x11/XcbClientProcess.h"
#include "platform/x11/XcbConnection.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QHashFunctions>
#include <QObject>
#include <QVariantMap>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <poll.h>
#include <unistd.h>
#include <xcb/xfixes.h>

namespace talvorn::platform {

namespace {

using Clock = std::chrono::steady_clock;

template <typename T> std::unique_ptr<T, decltype(&std::free)> own(T* pointer) {
    return {pointer, &std::free};
}

struct Conversion {
    xcb_connection_t* c;
    xcb_window_t requestor;
    xcb_atom_t property;
    Clock::time_point deadline;

    // The owner's answer for `target`, at most `limit` bytes of it; none when it refused, did not
    // answer in time, or offered more (INCR or a longer value).
    std::optional<QByteArray> convert(xcb_atom_t target, xcb_atom_t type, quint8 format, uint32_t limit) {
        xcb_delete_property(c, requestor, property);
        xcb_convert_selection(c, requestor, XCB_ATOM_PRIMARY, target, property, XCB_CURRENT_TIME);
        xcb_flush(c);
        if (!awaitNotify(target))
            return std::nullopt;
        const auto reply = own(xcb_get_property_reply(
            c, xcb_get_property(c, 1, requestor, property, XCB_GET_PROPERTY_TYPE_ANY, 0, limit / 4 + 1), nullptr));
        if (!reply || reply->type != type || reply->format != format || reply->bytes_after > 0)
            return std::nullopt;
        const int length = xcb_get_property_value_length(reply.get());
        if (length < 0 || uint32_t(length) > limit)
            return std::nullopt;
        return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
    }

    bool awaitNotify(xcb_atom_t target) {
        const int fd = xcb_get_file_descriptor(c);
        while (true) {
            while (auto* raw = xcb_poll_for_event(c)) {
                const auto event = own(raw);
                if ((event->response_type & 0x7f) != XCB_SELECTION_NOTIFY)
                    continue;
                const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event.get());
                if (notify->requestor == requestor)
                    return notify->property != XCB_ATOM_NONE && notify->target == target;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0 || xcb_connection_has_error(c))
                return false;
            pollfd descriptor{fd, POLLIN, 0};
            poll(&descriptor, 1, int(left));
        }
    }
};

xcb_window_t activeWindow(const XcbConnection& x) {
    const xcb_atom_t active = x.existingAtom("_NET_ACTIVE_WINDOW");
    if (active == XCB_ATOM_NONE)
        return XCB_WINDOW_NONE;
    const auto reply = own(xcb_get_property_reply(
        x.get(), xcb_get_property(x.get(), 0, x.root(), active, XCB_ATOM_WINDOW, 0, 1), nullptr));
    if (!reply || reply->type != XCB_ATOM_WINDOW || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 4)
        return XCB_WINDOW_NONE;
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
}

// PRIMARY's owner, when the process in front made it: one that some other client still holds (a
// password manager's, minutes ago) is never read here, nor one of our own.
struct FrontOwner {
    xcb_window_t window = XCB_WINDOW_NONE;
    qint64 process = 0;
};

std::optional<FrontOwner> frontOwner(const XcbConnection& x, qint64 ownProcess) {
    xcb_connection_t* c = x.get();
    const xcb_window_t active = activeWindow(x);
    const auto owner = own(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, XCB_ATOM_PRIMARY), nullptr));
    if (active == XCB_WINDOW_NONE || !owner || owner->owner == XCB_WINDOW_NONE)
        return std::nullopt;
    const std::optional<qint64> activeProcess = clientProcess(c, active);
    const std::optional<qint64> ownerProcess = clientProcess(c, owner->owner);
    if (!activeProcess || !ownerProcess || *activeProcess != *ownerProcess || *ownerProcess == ownProcess)
        return std::nullopt;
    return FrontOwner{owner->owner, *ownerProcess};
}

Conversion conversionOn(const XcbConnection& x) {
    xcb_connection_t* c = x.get();
    const xcb_window_t requestor = xcb_generate_id(c);
    xcb_create_window(c, 0, requestor, x.root(), 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0,
                      nullptr);
    return Conversion{c, requestor, x.internAtom("TALVORN_SELECTION"),
                      Clock::now() + std::chrono::milliseconds(2 * SelectionReaderXcb::stepMilliseconds)};
}

std::optional<QByteArray> textOf(const XcbConnection& x, Conversion& conversion, int longest) {
    const xcb_atom_t utf8 = x.internAtom("UTF8_STRING");
    return conversion.convert(utf8, utf8, 8, uint32_t(longest) * 4);
}

} // namespace

// Follows logind on the system bus. The signals are taken from every session until our own
// session's path is known, then from it only: hiding a bar for another seat's lock costs nothing,
// missing our own lock would leave the bar over the locker.
class SelectionReaderXcb::LockWatch final : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    explicit LockWatch(std::function<void()> locked) : m_locked(std::move(locked)) {
        QDBusConnection bus = QDBusConnection::systemBus();
        if (!bus.isConnected())
            return;
        const QString service = QStringLiteral("org.freedesktop.login1");
        bus.connect(service, {}, QStringLiteral("org.freedesktop.login1.Session"), QStringLiteral("Lock"), this,
                    SLOT(lockSignalled()));
        bus.connect(service, {}, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"),
                    this, SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
        QDBusMessage find = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/login1"),
                                                           QStringLiteral("org.freedesktop.login1.Manager"),
                                                           QStringLiteral("GetSessionByPID"));
        find << quint32(getpid());
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(find), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
            const QDBusPendingReply<QDBusObjectPath> reply = *call;
            if (reply.isValid())
                m_session = reply.value().path();
            call->deleteLater();
        });
    }

private slots:
    void lockSignalled() {
        if (fromOurSession())
            m_locked();
    }
    void propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList&) {
        if (interface == QStringLiteral("org.freedesktop.login1.Session") && fromOurSession() &&
            changed.value(QStringLiteral("LockedHint")).toBool())
            m_locked();
    }

private:
    bool fromOurSession() const { return m_session.isEmpty() || (message().path() == m_session); }

    std::function<void()> m_locked;
    QString m_session;
};

// The server's record of each change of PRIMARY's owner, from XFixes events on a connection of its
// own. Events queue on the connection between reads and are taken at the next read; any thread.
class SelectionReaderXcb::OwnerWatch final {
public:
    static std::unique_ptr<OwnerWatch> open(const QString& displayName) {
        auto opened = XcbConnection::open(displayName);
        if (!opened)
            return nullptr;
        xcb_connection_t* c = opened->get();
        const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
        if (!xfixes || !xfixes->present)
            return nullptr;
        std::free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr));
        const xcb_window_t window = xcb_generate_id(c);
        xcb_create_window(c, 0, window, opened->root(), 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_xfixes_select_selection_input(c, window, XCB_ATOM_PRIMARY,
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        // A round trip, so that a selection taken once the reader exists is seen. One taken before
        // is told by no event: nothing is recorded for it and the owner's own answer stands in.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        if (xcb_connection_has_error(c))
            return nullptr;
        return std::unique_ptr<OwnerWatch>(new OwnerWatch(std::move(*opened), xfixes->first_event));
    }

    // When `owner` took PRIMARY by the server's clock; none when the watch saw no such change.
    std::optional<quint32> takenAt(xcb_window_t owner) {
        const std::scoped_lock lock(m_mutex);
        while (auto* raw = xcb_poll_for_event(m_x.get())) {
            const auto event = own(raw);
            if ((event->response_type & 0x7f) != m_firstEvent + XCB_XFIXES_SELECTION_NOTIFY)
                continue;
            const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event.get());
            m_owner = notify->owner;
            m_takenAt = notify->selection_timestamp;
        }
        if (m_owner == XCB_WINDOW_NONE || m_owner != owner)
            return std::nullopt;
        return m_takenAt;
    }

private:
    OwnerWatch(XcbConnection x, uint8_t firstEvent) : m_x(std::move(x)), m_firstEvent(firstEvent) {}

    std::mutex m_mutex;
    XcbConnection m_x;
    uint8_t m_firstEvent = 0;
    xcb_window_t m_owner = XCB_WINDOW_NONE;
    quint32 m_takenAt = 0;
};

SelectionReaderXcb::SelectionReaderXcb(QString displayName)
    : m_displayName(std::move(displayName))
    , m_ownerWatch(OwnerWatch::open(m_displayName)) {}

SelectionReaderXcb::~SelectionReaderXcb() = default;

void SelectionReaderXcb::watchLock(std::function<void()> locked) {
    m_lockWatch = locked ? std::make_unique<LockWatch>(std::move(locked)) : nullptr;
}

bool SelectionReaderXcb::isSessionLocked() const {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage get = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1/session/auto"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.freedesktop.login1.Session") << QStringLiteral("LockedHint");
    const QDBusMessage reply = bus.call(get, QDBus::Block, stepMilliseconds);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    return reply.arguments().first().value<QDBusVariant>().variant().toBool();
}

std::optional<qint64> SelectionReaderXcb::activeWindowProcess(const QString& displayName) {
    auto opened = XcbConnection::open(displayName);
    if (!opened)
        return std::nullopt;
    const xcb_window_t active = activeWindow(*opened);
    if (active == XCB_WINDOW_NONE)
        return std::nullopt;
    return clientProcess(opened->get(), active);
}

void SelectionReaderXcb::notePress(const Request& request) {
    const std::scoped_lock pressing(m_pressMutex);
    {
        const std::scoped_lock lock(m_seenMutex);
        m_atPress.reset();
    }
    auto opened = XcbConnection::open(m_displayName);
    if (!opened)
        return;
    const std::optional<FrontOwner> front = frontOwner(*opened, request.ownProcess);
    if (!front)
        return;
    // The owner answers after it handled the press itself: the server hands it the press first.
    Conversion conversion = conversionOn(*opened);
    const std::optional<QByteArray> bytes = textOf(*opened, conversion, request.longest);
    const std::scoped_lock lock(m_seenMutex);
    m_atPress = AtPress{request.pressedAt, front->window, bytes ? std::optional<size_t>(qHash(*bytes)) : std::nullopt};
}

std::optional<SelectedText> SelectionReaderXcb::read(const Request& request) {
    auto opened = XcbConnection::open(m_displayName);
    if (!opened)
        return std::nullopt;
    const XcbConnection& x = *opened;
    const std::optional<FrontOwner> owner = frontOwner(x, request.ownProcess);
    if (!owner)
        return std::nullopt;
    Conversion conversion = conversionOn(x);

    // When the selection was taken: earlier than the press means the gesture selected nothing new
    // (a window dragged, a slider moved). The server's time when the watch saw the change, else the
    // owner's own answer.
    std::optional<quint32> taken = m_ownerWatch ? m_ownerWatch->takenAt(owner->window) : std::nullopt;
    if (!taken) {
        // Many owners (mlterm among them) offer no TIMESTAMP: then the time is not known, and the
        // selection counts as this gesture's.
        const auto stamp = conversion.convert(x.internAtom("TIMESTAMP"), XCB_ATOM_INTEGER, 32, 4);
        if (stamp && stamp->size() == 4) {
            quint32 answered = 0;
            std::memcpy(&answered, stamp->constData(), 4);
            taken = answered;
        }
    }
    const bool takenBefore =
        taken && request.pressedAt != 0 && static_cast<qint32>(*taken - request.pressedAt) < 0;

    const std::optional<QByteArray> bytes = textOf(x, conversion, request.longest);
    if (!bytes)
        return std::nullopt;
    if (takenBefore) {
        // An owner that keeps PRIMARY through later selections (Tk takes it once for all the drags
        // in a window) tells of them by what it held at the series' first press: nothing (its press
        // cleared the selection) or another text means this gesture selected it, even when it is the
        // text selected before. The same text stayed through the gesture: nothing new was selected.
        // Without a press noted for this gesture, the selection is an old one.
        const std::scoped_lock pressing(m_pressMutex);
        const std::scoped_lock lock(m_seenMutex);
        const bool selectedNow = request.seriesPressedAt != 0 && m_atPress &&
                                 m_atPress->pressedAt == request.seriesPressedAt && m_atPress->owner == owner->window &&
                                 m_atPress->digest != qHash(*bytes);
        if (!selectedNow)
            return std::nullopt;
    }
    QString text = QString::fromUtf8(*bytes);
    if (text.size() > request.longest * 2)
        return std::nullopt;
    return SelectedText{std::move(text), std::nullopt, owner->process, std::nullopt};
}

} // namespace talvorn::platform

#include "SelectionReaderXcb.moc"
