#pragma once

#include "platform/x11/XcbConnection.h"

#include <QString>
#include <QtGlobal>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace talvorn::platform {

// The one X connection that every backend reading events or making short requests shares, with one
// socket notifier on the main thread that hands each event to the subscriptions that asked for its
// kind. Backends that must be able to block (the clipboard, the typed-key listener) open their own.
//
// Main thread only: create it, subscribe, release subscriptions and deliver events there. Any backend
// .cpp may make plain requests through get(): events that a request's round trip reads along with its
// reply are delivered from the event loop, before it next waits (or at once after drainSoon()).
//
// A lost connection is handled once: the notifier stops, the loss is logged, and every subscription's
// onConnectionLost runs once. xcb never recovers a connection, so from then on isLost() stays true and
// the backends report that they are not available.
//
// Internal to the X11 backends, like XcbConnection: only .cpp files include this header.
class XcbEventDispatcher final : public std::enable_shared_from_this<XcbEventDispatcher> {
public:
    // Which events a subscription receives, and what it needs selected on the server for them.
    struct Filter {
        // Core events of this type (the response type without the sent-event bit), unless xkbType is set.
        quint8 responseType = 0;
        // An XKB event of this type (XCB_XKB_NEW_KEYBOARD_NOTIFY, XCB_XKB_MAP_NOTIFY …) instead.
        std::optional<quint8> xkbType;
        // With XCB_PROPERTY_NOTIFY: only that window's notifications; XCB_WINDOW_NONE: any window.
        xcb_window_t window = XCB_WINDOW_NONE;
        // Event-mask bits this subscription needs selected on `window` (the root when none). The
        // dispatcher selects the union of what every live subscription asks for on each window.
        quint32 eventMask = 0;

        static Filter core(quint8 responseType, quint32 rootEventMask = 0);
        static Filter xkb(quint8 xkbType);
        // PropertyNotify of `window`, selecting PropertyChange on it.
        static Filter propertyChange(xcb_window_t window);
    };

    using EventHandler = std::function<void(const xcb_generic_event_t& event)>;

    struct Subscriber {
        std::vector<Filter> filters;
        // Called once per matching event, on the main thread. It may release its own subscription.
        EventHandler onEvent;
        // Called once when the connection is lost, on the main thread.
        std::function<void()> onConnectionLost;
    };

    // An owned subscription: destroying it stops the delivery and withdraws its event-mask bits.
    // It may outlive the dispatcher (it then holds nothing).
    class Subscription final {
    public:
        Subscription(std::weak_ptr<XcbEventDispatcher> dispatcher, quint64 id);
        ~Subscription();
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;

    private:
        std::weak_ptr<XcbEventDispatcher> m_dispatcher;
        quint64 m_id;
    };

    // What the server said to this connection's use of the keyboard extension: asked for once.
    struct KeyboardExtension {
        bool present = false;
        quint8 firstEvent = 0;
        bool detectableAutoRepeat = false;
    };

    // What the server said to this connection's announcement of XInput 2.2. The global input and the
    // pointer devices share the connection and must announce the same version: a server refuses a
    // client's second, different announcement.
    struct InputExtension {
        bool present = false; // the extension is there and answered the announcement
        quint8 opcode = 0;
        quint16 major = 0;
        quint16 minor = 0;
    };

    // Connects to `displayName` (empty: $DISPLAY). Main thread, after QCoreApplication exists.
    static std::expected<std::shared_ptr<XcbEventDispatcher>, XcbConnection::Failure>
    open(const QString& displayName = {});
    // Asks the server for the keyboard extension on `connection`. Any thread, before the connection is
    // shared: its round trips can then be made while the main thread does other work.
    static KeyboardExtension negotiateKeyboard(const XcbConnection& connection);
    // The same for XInput; any thread, before the connection is shared.
    static InputExtension negotiateInput(const XcbConnection& connection);
    // `negotiated` and `input` are what negotiateKeyboard and negotiateInput answered for this
    // connection: the keyboard is asked for here without it, XInput when input() is first called.
    static std::shared_ptr<XcbEventDispatcher> create(XcbConnection connection,
                                                      std::optional<KeyboardExtension> negotiated = {},
                                                      std::optional<InputExtension> input = {});
    ~XcbEventDispatcher();

    XcbEventDispatcher(const XcbEventDispatcher&) = delete;
    XcbEventDispatcher& operator=(const XcbEventDispatcher&) = delete;

    const XcbConnection& connection() const { return m_connection; }
    xcb_connection_t* get() const { return m_connection.get(); }
    xcb_window_t root() const { return m_connection.root(); }
    // True once the server is gone or broke the connection; never false again.
    bool isLost() const;

    // Whether the server reports a key's release only when it really goes up (XKB detectable
    // auto-repeat, asked for once for this connection); without it a held key's auto-repeat comes as
    // release/press pairs with equal timestamps.
    bool hasDetectableAutoRepeat() const { return m_detectableAutoRepeat; }

    // XInput as announced for this connection, asked for once. Main thread.
    const InputExtension& input();

    std::unique_ptr<Subscription> subscribe(Subscriber subscriber);

    // Delivers, from the event loop's next turn, events that requests made outside a handler have read
    // into xcb's queue.
    void drainSoon();
    // Delivers now what the server has sent already (one read of the socket, no round trip), for a
    // backend that answers from what events told it: no event sent before the question is missed.
    // False, delivering nothing, inside another event's handler or once the connection is lost. Main
    // thread.
    bool deliverArrived();
    // The event delivered after the one being handled now, reading what the server has sent already;
    // null when there is none yet. For telling auto-repeat's release/press pairs apart.
    const xcb_generic_event_t* peekNextEvent();

    struct Private;

private:
    explicit XcbEventDispatcher(XcbConnection connection);
    void start(const KeyboardExtension& keyboard);
    void unsubscribe(quint64 id);

    XcbConnection m_connection;
    bool m_detectableAutoRepeat = false;
    std::optional<InputExtension> m_input;
    // Declared last: it stops watching the descriptor before the connection closes it.
    std::unique_ptr<Private> m_private;
};

} // namespace talvorn::platform
