#include "platform/hotkeys/FrameKeyGrabs.h"

#include "platform/x11/XcbEventDispatcher.h"

#include <QObject>
#include <QTimer>
#include <X11/keysym.h>
#include <cstdlib>
#include <vector>

namespace talvorn::platform {

namespace {

struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

} // namespace

struct FrameKeyGrabs::State {
    explicit State(std::shared_ptr<XcbEventDispatcher> x)
        : x(std::move(x)) {}

    std::shared_ptr<XcbEventDispatcher> x;
    std::unique_ptr<XcbEventDispatcher::Subscription> subscription;
    std::set<std::pair<xcb_keycode_t, quint16>> keys;
    std::set<xcb_window_t> windows;
    bool listed = false;
    xcb_window_t backstop = XCB_WINDOW_NONE;
    // The modifier keys already probed, with the modifiers held beside them, and the shortcuts'
    // modifiers they were probed for, to probe again for a new window manager.
    std::set<std::pair<xcb_keycode_t, quint16>> probed;
    std::set<quint16> masks;
    xcb_atom_t managerCheck = XCB_ATOM_NONE;
    bool probeScheduled = false;
    // Receives the delayed probe; gone with the state, so a late one finds nothing.
    std::unique_ptr<QObject> context = std::make_unique<QObject>();

    bool usable() const { return x && !x->isLost(); }
    void start();
    void grabOn(xcb_window_t window, xcb_keycode_t keycode, quint16 modifiers);
    void ungrabOn(xcb_window_t window, xcb_keycode_t keycode, quint16 modifiers);
    void handle(const xcb_generic_event_t& event);
    void layBackstop();
    void lowerBackstop();
    // Whether another client grabs one of the modifier keys of `modifiers`, pressed last, for itself.
    bool modifierKeyHeldElsewhere(xcb_key_symbols_t* symbols, quint16 modifiers);
    void scheduleProbe();
};

void FrameKeyGrabs::State::layBackstop() {
    if (backstop != XCB_WINDOW_NONE || !usable())
        return;
    xcb_connection_t* c = x->get();
    const xcb_window_t root = x->root();
    const Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, root), nullptr));
    if (!geometry)
        return;
    backstop = xcb_generate_id(c);
    // Override-redirect: no window manager frames or lists it; it selects no events, so whatever the
    // pointer does over it goes on to the root.
    const quint32 overrideRedirect = 1;
    xcb_create_window(c, 0, backstop, root, 0, 0, geometry->width, geometry->height, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
    static constexpr char className[] = "talvorn-shortcuts\0TALVORN";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, backstop, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        sizeof(className) - 1, className);
    lowerBackstop();
    xcb_map_window(c, backstop);
    xcb_flush(c);
}

void FrameKeyGrabs::State::lowerBackstop() {
    const quint32 below = XCB_STACK_MODE_BELOW;
    xcb_configure_window(x->get(), backstop, XCB_CONFIG_WINDOW_STACK_MODE, &below);
}

void FrameKeyGrabs::State::grabOn(xcb_window_t window, xcb_keycode_t keycode, quint16 modifiers) {
    // A frame that is gone (BadWindow) or whose key another client holds there (BadAccess) is no
    // failure of the shortcut: its root grab decides. The answer is dropped without a round trip.
    const xcb_void_cookie_t cookie =
        xcb_grab_key_checked(x->get(), 1, window, modifiers, keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    xcb_discard_reply(x->get(), cookie.sequence);
}

void FrameKeyGrabs::State::ungrabOn(xcb_window_t window, xcb_keycode_t keycode, quint16 modifiers) {
    const xcb_void_cookie_t cookie = xcb_ungrab_key_checked(x->get(), keycode, window, modifiers);
    xcb_discard_reply(x->get(), cookie.sequence);
}

void FrameKeyGrabs::State::start() {
    if (listed || !usable())
        return;
    listed = true;
    xcb_connection_t* c = x->get();
    const xcb_window_t root = x->root();
    static constexpr char checkName[] = "_NET_SUPPORTING_WM_CHECK";
    const Reply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof(checkName) - 1, checkName), nullptr));
    managerCheck = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
    // Selected before the tree is read, so a window mapped in between is reported, not missed.
    subscription = x->subscribe(XcbEventDispatcher::Subscriber{
        .filters = {XcbEventDispatcher::Filter::core(XCB_MAP_NOTIFY, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY),
                    XcbEventDispatcher::Filter::core(XCB_REPARENT_NOTIFY, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY),
                    XcbEventDispatcher::Filter::core(XCB_DESTROY_NOTIFY, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY),
                    XcbEventDispatcher::Filter::core(XCB_CONFIGURE_NOTIFY,
                                                     XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_STRUCTURE_NOTIFY),
                    XcbEventDispatcher::Filter::propertyChange(root)},
        .onEvent = [this](const xcb_generic_event_t& event) { handle(event); },
        .onConnectionLost = [this] { windows.clear(); },
    });
    const Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
    if (!tree)
        return;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    std::vector<xcb_get_window_attributes_cookie_t> cookies;
    cookies.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        cookies.push_back(xcb_get_window_attributes(c, children[i]));
    for (int i = 0; i < count; ++i) {
        const Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, cookies[std::size_t(i)], nullptr));
        // Only a mapped window can hold the focus; one mapped later is reported by its MapNotify. Frames
        // may be override-redirect (icewm's are: no one redirects the manager's own windows).
        if (attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED &&
            attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT)
            windows.insert(children[i]);
    }
    x->drainSoon();
}

void FrameKeyGrabs::State::handle(const xcb_generic_event_t& event) {
    const xcb_window_t root = x->root();
    switch (event.response_type & 0x7f) {
    case XCB_MAP_NOTIFY: {
        const auto& map = reinterpret_cast<const xcb_map_notify_event_t&>(event);
        if (map.event != root || map.window == backstop || !windows.insert(map.window).second)
            return;
        for (const auto& [keycode, modifiers] : keys)
            grabOn(map.window, keycode, modifiers);
        xcb_flush(x->get());
        return;
    }
    case XCB_REPARENT_NOTIFY: {
        // A client that its window manager takes into a frame: the frame holds the grabs from now on,
        // and a grab left on the client would take its keys after the shortcut is given up.
        const auto& reparent = reinterpret_cast<const xcb_reparent_notify_event_t&>(event);
        if (reparent.event != root || reparent.parent == root || !windows.erase(reparent.window))
            return;
        for (const auto& [keycode, modifiers] : keys)
            ungrabOn(reparent.window, keycode, modifiers);
        xcb_flush(x->get());
        return;
    }
    case XCB_PROPERTY_NOTIFY: {
        // Another window manager took over: it may hold a modifier key the last one left alone.
        if (reinterpret_cast<const xcb_property_notify_event_t&>(event).atom == managerCheck && !masks.empty())
            scheduleProbe();
        return;
    }
    case XCB_CONFIGURE_NOTIFY: {
        const auto& configure = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
        if (backstop == XCB_WINDOW_NONE)
            return;
        if (configure.window == root) {
            // The screen changed size (a monitor came or went): the backstop covers it again.
            const quint32 size[] = {configure.width, configure.height};
            xcb_configure_window(x->get(), backstop, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
            xcb_flush(x->get());
        } else if (configure.event == root && configure.window != backstop && !configure.override_redirect &&
                   configure.above_sibling == XCB_WINDOW_NONE) {
            // A managed window went to the very bottom (a desktop's icons): it must stay above the
            // backstop. Override-redirect ones are left where they go, another backstop among them:
            // two backstops putting themselves under each other would never stop.
            lowerBackstop();
            xcb_flush(x->get());
        }
        return;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto& destroy = reinterpret_cast<const xcb_destroy_notify_event_t&>(event);
        if (destroy.event == root)
            windows.erase(destroy.window);
        return;
    }
    default:
        return;
    }
}

FrameKeyGrabs::FrameKeyGrabs(std::shared_ptr<XcbEventDispatcher> x)
    : m_state(std::make_shared<State>(std::move(x))) {}

FrameKeyGrabs::~FrameKeyGrabs() {
    State& state = *m_state;
    state.subscription.reset();
    if (!state.usable())
        return;
    if (state.backstop != XCB_WINDOW_NONE)
        xcb_destroy_window(state.x->get(), state.backstop);
    for (const xcb_window_t window : state.windows) {
        for (const auto& [keycode, modifiers] : state.keys)
            state.ungrabOn(window, keycode, modifiers);
    }
    xcb_flush(state.x->get());
}

void FrameKeyGrabs::add(xcb_keycode_t keycode, quint16 modifiers) {
    State& state = *m_state;
    if (keycode == 0 || !state.usable())
        return;
    state.start();
    if (!state.keys.emplace(keycode, modifiers).second)
        return;
    for (const xcb_window_t window : state.windows)
        state.grabOn(window, keycode, modifiers);
    xcb_flush(state.x->get());
}

void FrameKeyGrabs::remove(xcb_keycode_t keycode, quint16 modifiers) {
    State& state = *m_state;
    if (!state.keys.erase({keycode, modifiers}) || !state.usable())
        return;
    for (const xcb_window_t window : state.windows)
        state.ungrabOn(window, keycode, modifiers);
    xcb_flush(state.x->get());
}

bool FrameKeyGrabs::State::modifierKeyHeldElsewhere(xcb_key_symbols_t* symbols, quint16 modifiers) {
    struct Modifier {
        quint16 bit;
        xcb_keysym_t keysyms[3];
    };
    static constexpr Modifier table[] = {
        {XCB_MOD_MASK_4, {XK_Super_L, XK_Super_R, XK_Hyper_L}},
        {XCB_MOD_MASK_1, {XK_Alt_L, XK_Alt_R, XK_Meta_L}},
        {XCB_MOD_MASK_CONTROL, {XK_Control_L, XK_Control_R, 0}},
        {XCB_MOD_MASK_SHIFT, {XK_Shift_L, XK_Shift_R, 0}},
    };
    xcb_connection_t* c = x->get();
    const xcb_window_t root = x->root();
    struct Probe {
        xcb_keycode_t keycode;
        quint16 others;
        xcb_void_cookie_t cookie;
    };
    std::vector<Probe> probes;
    for (const Modifier& modifier : table) {
        if (!(modifiers & modifier.bit))
            continue;
        const quint16 others = quint16(modifiers & ~modifier.bit);
        for (const xcb_keysym_t keysym : modifier.keysyms) {
            if (keysym == 0)
                continue;
            const Reply<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(symbols, keysym));
            for (const xcb_keycode_t* code = codes.get(); code && *code != XCB_NO_SYMBOL; ++code) {
                if (!probed.emplace(*code, others).second)
                    continue;
                // The modifier key pressed last, with the others down: a grab another client holds
                // there (at those modifiers, or at any) is refused to us.
                probes.push_back({*code, others,
                                  xcb_grab_key_checked(c, 1, root, others, *code, XCB_GRAB_MODE_ASYNC,
                                                       XCB_GRAB_MODE_ASYNC)});
            }
        }
    }
    bool held = false;
    for (const Probe& probe : probes) {
        const Reply<xcb_generic_error_t> error(xcb_request_check(c, probe.cookie));
        if (!error)
            xcb_ungrab_key(c, probe.keycode, root, probe.others);
        else if (error->error_code == 10)
            held = true;
    }
    xcb_flush(c);
    x->drainSoon();
    return held;
}

void FrameKeyGrabs::State::scheduleProbe() {
    if (probeScheduled || backstop != XCB_WINDOW_NONE)
        return;
    probeScheduled = true;
    // A window manager publishes itself before it has grabbed every key of its own.
    QTimer::singleShot(1500, context.get(), [this] {
        probeScheduled = false;
        if (!usable() || backstop != XCB_WINDOW_NONE)
            return;
        const std::unique_ptr<xcb_key_symbols_t, decltype(&xcb_key_symbols_free)> symbols(
            xcb_key_symbols_alloc(x->get()), &xcb_key_symbols_free);
        probed.clear();
        bool held = false;
        for (const quint16 mask : masks)
            held = modifierKeyHeldElsewhere(symbols.get(), mask) || held;
        if (held)
            layBackstop();
    });
}

void FrameKeyGrabs::checkModifierKeys(xcb_key_symbols_t* symbols, quint16 modifiers) {
    State& state = *m_state;
    if (!symbols || !state.usable())
        return;
    state.start();
    state.masks.insert(modifiers);
    if (state.backstop == XCB_WINDOW_NONE && state.modifierKeyHeldElsewhere(symbols, modifiers))
        state.layBackstop();
}

xcb_window_t FrameKeyGrabs::backstop() const {
    return m_state->backstop;
}

std::set<xcb_window_t> FrameKeyGrabs::windows() const {
    return m_state->windows;
}

} // namespace talvorn::platform
