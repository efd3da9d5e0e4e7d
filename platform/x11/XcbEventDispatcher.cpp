#include "platform/x11/XcbEventDispatcher.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QObject>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
// xkb.h names a structure field `explicit`, which C++ reserves.
#define explicit explicit_
#include <xcb/xinput.h>
#include <xcb/xkb.h>
#undef explicit

#include <cstdlib>
#include <deque>
#include <map>

namespace talvorn::platform {

namespace {

Q_LOGGING_CATEGORY(lcX11, "talvorn.X11")

struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T> using XcbPointer = std::unique_ptr<T, FreeDeleter>;

bool isMainThread() {
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Every XKB event type: changing a selection names them all, so what nobody asks for any more is
// cleared in the same request.
constexpr quint16 allXkbEvents = 0x0fff;
constexpr quint16 allMapParts = 0x00ff;

// How many of the dispatchers' own callbacks (notifier, timers, the loop's aboutToBlock) are running.
// A dispatcher whose last owner lets go inside one of them must not delete the object that is
// delivering. Main thread only, like the dispatchers.
int runningCallbacks = 0;

// Declared before the callback's own strong reference, so it is counted until that reference goes.
struct CallbackScope {
    CallbackScope() { ++runningCallbacks; }
    ~CallbackScope() { --runningCallbacks; }
    CallbackScope(const CallbackScope&) = delete;
    CallbackScope& operator=(const CallbackScope&) = delete;
};

} // namespace

XcbEventDispatcher::Filter XcbEventDispatcher::Filter::core(quint8 responseType, quint32 rootEventMask) {
    return Filter{responseType, std::nullopt, XCB_WINDOW_NONE, rootEventMask};
}

XcbEventDispatcher::Filter XcbEventDispatcher::Filter::xkb(quint8 xkbType) {
    return Filter{0, xkbType, XCB_WINDOW_NONE, 0};
}

XcbEventDispatcher::Filter XcbEventDispatcher::Filter::propertyChange(xcb_window_t window) {
    return Filter{XCB_PROPERTY_NOTIFY, std::nullopt, window, XCB_EVENT_MASK_PROPERTY_CHANGE};
}

struct XcbEventDispatcher::Private {
    struct Record {
        Subscriber subscriber;
    };

    std::map<quint64, Record> subscribers;
    quint64 nextId = 1;
    // What this connection has selected on each window, so a change sends only what differs.
    std::map<xcb_window_t, quint32> selectedMasks;
    bool xkb = false;
    quint8 xkbFirstEvent = 0;
    quint16 xkbSelected = 0;

    std::deque<XcbPointer<xcb_generic_event_t>> queue;
    bool delivering = false;
    bool drainScheduled = false;
    bool lossHandled = false;
    // Parent of the notifier and of every queued call, so nothing reaches a dispatcher that is gone.
    std::unique_ptr<QObject> context = std::make_unique<QObject>();
    QSocketNotifier* notifier = nullptr;

    void read(const XcbEventDispatcher& x, bool fromSocket);
    void drain(XcbEventDispatcher& x, bool fromSocket);
    void deliver(const xcb_generic_event_t& event);
    bool matches(const Filter& filter, const xcb_generic_event_t& event) const;
    void updateSelections(XcbEventDispatcher& x);
    void handleLoss(const XcbEventDispatcher& x);
};

void XcbEventDispatcher::Private::read(const XcbEventDispatcher& x, bool fromSocket) {
    // One read of the socket at most, then what xcb has queued: a client flooding the server cannot
    // keep a pass going forever.
    xcb_connection_t* c = x.get();
    xcb_generic_event_t* event = fromSocket ? xcb_poll_for_event(c) : xcb_poll_for_queued_event(c);
    while (event) {
        queue.emplace_back(event);
        event = xcb_poll_for_queued_event(c);
    }
}

void XcbEventDispatcher::Private::drain(XcbEventDispatcher& x, bool fromSocket) {
    if (lossHandled)
        return;
    const auto keepAlive = x.shared_from_this();
    read(x, fromSocket);
    // A handler that runs a nested event loop comes back here; the outer pass delivers what was read,
    // in order.
    if (!delivering) {
        delivering = true;
        while (!queue.empty()) {
            const XcbPointer<xcb_generic_event_t> event = std::move(queue.front());
            queue.pop_front();
            deliver(*event);
            // A handler's own round trips read events into xcb's queue.
            if (queue.empty() && !lossHandled)
                read(x, false);
        }
        delivering = false;
    }
    // Checked after reading: a server that went away shows as end of file on the socket.
    if (x.isLost())
        handleLoss(x);
}

bool XcbEventDispatcher::Private::matches(const Filter& filter, const xcb_generic_event_t& event) const {
    const quint8 type = event.response_type & 0x7f;
    if (filter.xkbType)
        return xkb && type == xkbFirstEvent && event.pad0 == *filter.xkbType;
    if (type != filter.responseType)
        return false;
    if (type == XCB_PROPERTY_NOTIFY && filter.window != XCB_WINDOW_NONE)
        return reinterpret_cast<const xcb_property_notify_event_t&>(event).window == filter.window;
    return true;
}

void XcbEventDispatcher::Private::deliver(const xcb_generic_event_t& event) {
    std::vector<quint64> receivers;
    for (const auto& [id, record] : subscribers) {
        for (const Filter& filter : record.subscriber.filters) {
            if (matches(filter, event)) {
                receivers.push_back(id);
                break;
            }
        }
    }
    // A handler may release any subscription, its own included.
    for (const quint64 id : receivers) {
        const auto record = subscribers.find(id);
        if (record == subscribers.end())
            continue;
        if (const EventHandler onEvent = record->second.subscriber.onEvent)
            onEvent(event);
    }
}

void XcbEventDispatcher::Private::updateSelections(XcbEventDispatcher& x) {
    if (x.isLost())
        return;
    xcb_connection_t* c = x.get();
    std::map<xcb_window_t, quint32> wanted;
    quint16 xkbWanted = 0;
    for (const auto& [id, record] : subscribers) {
        for (const Filter& filter : record.subscriber.filters) {
            if (filter.eventMask != 0)
                wanted[filter.window == XCB_WINDOW_NONE ? x.root() : filter.window] |= filter.eventMask;
            if (filter.xkbType && *filter.xkbType < 12)
                xkbWanted |= quint16(1u << *filter.xkbType);
        }
    }

    bool sent = false;
    std::map<xcb_window_t, quint32> windows = selectedMasks;
    windows.insert(wanted.begin(), wanted.end());
    for (const auto& [window, unused] : windows) {
        const auto want = wanted.find(window);
        const quint32 mask = want == wanted.end() ? 0 : want->second;
        const auto have = selectedMasks.find(window);
        if ((have == selectedMasks.end() ? 0 : have->second) == mask)
            continue;
        // The whole union every time: the server replaces this connection's mask on the window.
        xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &mask);
        sent = true;
        if (mask == 0)
            selectedMasks.erase(window);
        else
            selectedMasks[window] = mask;
    }

    if (xkb && xkbWanted != xkbSelected) {
        const xcb_xkb_select_events_details_t noDetails{};
        const quint16 map = (xkbWanted & XCB_XKB_EVENT_TYPE_MAP_NOTIFY) ? allMapParts : 0;
        // Every selected type takes all its details, so no per-type details follow.
        xcb_xkb_select_events_aux(c, XCB_XKB_ID_USE_CORE_KBD, allXkbEvents,
                                  quint16(allXkbEvents & ~xkbWanted), xkbWanted, allMapParts, map,
                                  &noDetails);
        xkbSelected = xkbWanted;
        sent = true;
    }

    if (sent) {
        // Waits for the server, so whatever happens after subscribe() returns is reported.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        x.drainSoon();
    }
}

void XcbEventDispatcher::Private::handleLoss(const XcbEventDispatcher& x) {
    if (lossHandled)
        return;
    lossHandled = true;
    // The socket stays at end of file until the connection is closed: watching it would spin.
    if (notifier)
        notifier->setEnabled(false);
    queue.clear();
    qCWarning(lcX11).noquote()
        << QStringLiteral("The connection to the X server was lost (xcb error %1); global shortcuts, "
                          "window watching and the keyboard state are not available until TALVORN "
                          "starts again.")
               .arg(xcb_connection_has_error(x.get()));
    std::vector<quint64> ids;
    for (const auto& [id, record] : subscribers)
        ids.push_back(id);
    for (const quint64 id : ids) {
        const auto record = subscribers.find(id);
        if (record == subscribers.end())
            continue;
        if (const auto onLost = record->second.subscriber.onConnectionLost)
            onLost();
    }
}

XcbEventDispatcher::Subscription::Subscription(std::weak_ptr<XcbEventDispatcher> dispatcher, quint64 id)
    : m_dispatcher(std::move(dispatcher))
    , m_id(id) {}

XcbEventDispatcher::Subscription::~Subscription() {
    if (const auto dispatcher = m_dispatcher.lock())
        dispatcher->unsubscribe(m_id);
}

XcbEventDispatcher::XcbEventDispatcher(XcbConnection connection)
    : m_connection(std::move(connection))
    , m_private(std::make_unique<Private>()) {}

XcbEventDispatcher::~XcbEventDispatcher() {
    // The notifier stops watching before the connection's descriptor closes. When it (or a timer of the
    // context) is delivering right now, it goes with the event loop's next turn.
    if (m_private->notifier)
        m_private->notifier->setEnabled(false);
    if (runningCallbacks > 0)
        m_private->context.release()->deleteLater();
}

std::expected<std::shared_ptr<XcbEventDispatcher>, XcbConnection::Failure>
XcbEventDispatcher::open(const QString& displayName) {
    auto connection = XcbConnection::open(displayName);
    if (!connection)
        return std::unexpected(connection.error());
    return create(*std::move(connection));
}

XcbEventDispatcher::KeyboardExtension XcbEventDispatcher::negotiateKeyboard(const XcbConnection& connection) {
    xcb_connection_t* c = connection.get();
    KeyboardExtension keyboard;
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_xkb_id);
    if (!extension || !extension->present)
        return keyboard;
    const XcbPointer<xcb_xkb_use_extension_reply_t> use(xcb_xkb_use_extension_reply(
        c, xcb_xkb_use_extension(c, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr));
    if (!use || !use->supported)
        return keyboard;
    keyboard.present = true;
    keyboard.firstEvent = extension->first_event;
    // Per connection: the hot keys are the only subscribers of key events, and none of them wants
    // auto-repeat's release/press pairs.
    const XcbPointer<xcb_xkb_per_client_flags_reply_t> flags(xcb_xkb_per_client_flags_reply(
        c,
        xcb_xkb_per_client_flags(c, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                                 XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0),
        nullptr));
    keyboard.detectableAutoRepeat = flags && (flags->value & XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT);
    return keyboard;
}

XcbEventDispatcher::InputExtension XcbEventDispatcher::negotiateInput(const XcbConnection& connection) {
    xcb_connection_t* c = connection.get();
    InputExtension input;
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_input_id);
    if (!extension || !extension->present)
        return input;
    const XcbPointer<xcb_input_xi_query_version_reply_t> version(
        xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr));
    if (!version)
        return input;
    input.present = true;
    input.opcode = extension->major_opcode;
    input.major = version->major_version;
    input.minor = version->minor_version;
    return input;
}

std::shared_ptr<XcbEventDispatcher> XcbEventDispatcher::create(XcbConnection connection,
                                                               std::optional<KeyboardExtension> negotiated,
                                                               std::optional<InputExtension> input) {
    Q_ASSERT(isMainThread());
    const KeyboardExtension keyboard = negotiated ? *negotiated : negotiateKeyboard(connection);
    std::shared_ptr<XcbEventDispatcher> dispatcher(new XcbEventDispatcher(std::move(connection)));
    dispatcher->m_input = input;
    dispatcher->start(keyboard);
    return dispatcher;
}

const XcbEventDispatcher::InputExtension& XcbEventDispatcher::input() {
    Q_ASSERT(isMainThread());
    if (!m_input)
        m_input = isLost() ? InputExtension{} : negotiateInput(m_connection);
    return *m_input;
}

void XcbEventDispatcher::start(const KeyboardExtension& keyboard) {
    xcb_connection_t* c = m_connection.get();
    Private& p = *m_private;
    p.xkb = keyboard.present;
    p.xkbFirstEvent = keyboard.firstEvent;
    m_detectableAutoRepeat = keyboard.detectableAutoRepeat;

    p.notifier = new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read, p.context.get());
    const std::weak_ptr<XcbEventDispatcher> weak = weak_from_this();
    QObject::connect(p.notifier, &QSocketNotifier::activated, p.context.get(), [weak] {
        const CallbackScope scope;
        if (const auto dispatcher = weak.lock())
            dispatcher->m_private->drain(*dispatcher, true);
    });
    // A round trip made outside a handler (a property read, a grab) reads the events that arrived
    // before its reply into xcb's queue, and the descriptor does not become readable for them again.
    // Just before the loop waits they are handed on; the check itself costs no system call.
    if (QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance()) {
        QObject::connect(loop, &QAbstractEventDispatcher::aboutToBlock, p.context.get(), [weak] {
            const CallbackScope scope;
            const auto dispatcher = weak.lock();
            if (!dispatcher || dispatcher->m_private->lossHandled)
                return;
            Private& p = *dispatcher->m_private;
            while (xcb_generic_event_t* event = xcb_poll_for_queued_event(dispatcher->get()))
                p.queue.emplace_back(event);
            if (!p.queue.empty() || dispatcher->isLost())
                dispatcher->drainSoon();
        });
    }
}

bool XcbEventDispatcher::isLost() const {
    return m_connection.hasError();
}

std::unique_ptr<XcbEventDispatcher::Subscription> XcbEventDispatcher::subscribe(Subscriber subscriber) {
    Q_ASSERT(isMainThread());
    Private& p = *m_private;
    const quint64 id = p.nextId++;
    p.subscribers.emplace(id, Private::Record{std::move(subscriber)});
    p.updateSelections(*this);
    return std::make_unique<Subscription>(weak_from_this(), id);
}

void XcbEventDispatcher::unsubscribe(quint64 id) {
    Q_ASSERT(isMainThread());
    if (m_private->subscribers.erase(id) > 0)
        m_private->updateSelections(*this);
}

bool XcbEventDispatcher::deliverArrived() {
    Q_ASSERT(isMainThread());
    Private& p = *m_private;
    if (p.lossHandled || p.delivering)
        return false;
    p.drain(*this, true);
    return !p.lossHandled && !isLost();
}

void XcbEventDispatcher::drainSoon() {
    Private& p = *m_private;
    if (!isMainThread()) {
        // The caller holds the dispatcher alive, so its context is still there to receive the call.
        QMetaObject::invokeMethod(
            p.context.get(),
            [weak = weak_from_this()] {
                const CallbackScope scope;
                if (const auto dispatcher = weak.lock())
                    dispatcher->drainSoon();
            },
            Qt::QueuedConnection);
        return;
    }
    if (p.drainScheduled || p.lossHandled)
        return;
    p.drainScheduled = true;
    QTimer::singleShot(0, p.context.get(), [weak = weak_from_this()] {
        const CallbackScope scope;
        if (const auto dispatcher = weak.lock()) {
            dispatcher->m_private->drainScheduled = false;
            dispatcher->m_private->drain(*dispatcher, false);
        }
    });
}

const xcb_generic_event_t* XcbEventDispatcher::peekNextEvent() {
    Private& p = *m_private;
    if (p.queue.empty() && !p.lossHandled)
        p.read(*this, true);
    return p.queue.empty() ? nullptr : p.queue.front().get();
}

} // namespace talvorn::platform
