#include "platform/input/KeyListenerXcb.h"

#include "platform/input/InjectionLedger.h"
#include "platform/input/XcbWindowFacts.h"
#include "platform/x11/XcbConnection.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <atomic>
#include <clocale>
#include <condition_variable>
#include <map>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <xcb/xinput.h>
// xkb.h names a structure field `explicit`, which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

namespace talvorn::platform {

using xcbfacts::own;

namespace {

template <typename T, void (*Unref)(T*)>
struct Unreffer {
    void operator()(T* p) const { Unref(p); }
};
using Context = std::unique_ptr<xkb_context, Unreffer<xkb_context, xkb_context_unref>>;
using Keymap = std::unique_ptr<xkb_keymap, Unreffer<xkb_keymap, xkb_keymap_unref>>;
using State = std::unique_ptr<xkb_state, Unreffer<xkb_state, xkb_state_unref>>;
using ComposeTable = std::unique_ptr<xkb_compose_table, Unreffer<xkb_compose_table, xkb_compose_table_unref>>;
using ComposeState = std::unique_ptr<xkb_compose_state, Unreffer<xkb_compose_state, xkb_compose_state_unref>>;

const QString unsupportedX11 = QStringLiteral(
    "Typing shortcuts and emoji typing need an X11 session; under Wayland TALVORN cannot read what you "
    "type in other applications.");

ObservedKey::Key classify(xkb_keysym_t symbol) {
    using Key = ObservedKey::Key;
    switch (symbol) {
    case XKB_KEY_BackSpace: return Key::backspace;
    case XKB_KEY_Return: return Key::returnKey;
    case XKB_KEY_KP_Enter: return Key::keypadEnter;
    case XKB_KEY_Tab: case XKB_KEY_ISO_Left_Tab: case XKB_KEY_KP_Tab: return Key::tab;
    case XKB_KEY_Escape: return Key::escape;
    case XKB_KEY_Left: case XKB_KEY_KP_Left: return Key::left;
    case XKB_KEY_Right: case XKB_KEY_KP_Right: return Key::right;
    case XKB_KEY_Up: case XKB_KEY_KP_Up: return Key::up;
    case XKB_KEY_Down: case XKB_KEY_KP_Down: return Key::down;
    case XKB_KEY_Home: case XKB_KEY_KP_Home: return Key::home;
    case XKB_KEY_End: case XKB_KEY_KP_End: return Key::end;
    case XKB_KEY_Prior: case XKB_KEY_KP_Prior: return Key::pageUp;
    case XKB_KEY_Next: case XKB_KEY_KP_Next: return Key::pageDown;
    case XKB_KEY_Delete: case XKB_KEY_KP_Delete: return Key::forwardDelete;
    default: break;
    }
    if ((symbol >= XKB_KEY_Shift_L && symbol <= XKB_KEY_Hyper_R) || (symbol >= XKB_KEY_ISO_Lock && symbol <= XKB_KEY_ISO_Last_Group_Lock)
        || symbol == XKB_KEY_Mode_switch || symbol == XKB_KEY_Num_Lock || symbol == XKB_KEY_Caps_Lock)
        return Key::modifier;
    if ((symbol >= XKB_KEY_dead_grave && symbol <= XKB_KEY_dead_greek) || symbol == XKB_KEY_Multi_key)
        return Key::character;
    return Key::other;
}

// The key's first-level symbol in the current layout: its character in upper case, or the symbol's
// own name for keys that type nothing printable.
QString baseName(xkb_keymap* keymap, xkb_state* state, xkb_keycode_t keyCode) {
    const xkb_keysym_t* symbols = nullptr;
    const xkb_layout_index_t layout = xkb_state_key_get_layout(state, keyCode);
    if (layout == XKB_LAYOUT_INVALID
        || xkb_keymap_key_get_syms_by_level(keymap, keyCode, layout, 0, &symbols) < 1 || !symbols)
        return {};
    const char32_t character = xkb_keysym_to_utf32(symbols[0]);
    if (character > 0x20 && character != 0x7f)
        return QString::fromUcs4(&character, 1).toUpper();
    char name[64];
    const int length = xkb_keysym_get_name(symbols[0], name, sizeof name);
    return length > 0 ? QString::fromLatin1(name, std::min<int>(length, int(sizeof name) - 1)) : QString();
}

bool isNavigation(xkb_keysym_t symbol) {
    switch (symbol) {
    case XKB_KEY_Return: case XKB_KEY_KP_Enter: case XKB_KEY_Tab: case XKB_KEY_ISO_Left_Tab:
    case XKB_KEY_Up: case XKB_KEY_Down: case XKB_KEY_KP_Up: case XKB_KEY_KP_Down: case XKB_KEY_Escape:
        return true;
    default:
        return false;
    }
}

} // namespace

struct KeyListenerXcb::Shared : std::enable_shared_from_this<KeyListenerXcb::Shared> {
    std::shared_ptr<InjectionLedger> ledger;
    QString display;

    // Handlers, and the thread's life: guarded by `mutex`. Delivery holds `deliveryMutex`, so that a
    // handle's destruction waits for a handler that runs.
    std::mutex mutex;
    std::mutex deliveryMutex;
    std::map<quint64, Handler> handlers;
    quint64 nextId = 0;
    std::thread thread;
    int wake = -1;
    std::atomic<bool> stopping = false;
    std::atomic<bool> wantCapture = false;

    // Thread-only state.
    std::optional<XcbConnection> connection;
    uint8_t xinputOpcode = 0;
    uint8_t xkbFirstEvent = 0;
    int32_t keyboard = -1;
    int xtestKeyboard = -1;
    Context context;
    Keymap keymap;
    State state;
    ComposeTable composeTable;
    ComposeState compose;
    xcb_atom_t activeAtom = XCB_ATOM_NONE;
    xcb_window_t activeWindow = 0;
    bool activeIsOurs = false;
    bool captured = false;
    QSet<quint32> capturedKeys;

    xcb_connection_t* c() const { return connection->get(); }

    std::expected<void, QString> setUp();
    void loadKeymap();
    void run();
    void handle(const xcb_generic_event_t* event);
    void rawKey(quint32 keyCode, int sourceid);
    void coreKey(quint32 keyCode);
    ObservedKey readKey(quint32 keyCode, bool feedCompose);
    void focusChanged();
    void applyCapture();
    void deliver(const ObservedKey& key);
    void stopThread();
};

namespace {

class XcbListening final : public KeyListener::Listening {
public:
    XcbListening(std::weak_ptr<KeyListenerXcb::Shared> shared, quint64 id)
        : m_shared(std::move(shared)), m_id(id) {}
    ~XcbListening() override;

private:
    std::weak_ptr<KeyListenerXcb::Shared> m_shared;
    quint64 m_id;
};

} // namespace

std::expected<void, QString> KeyListenerXcb::Shared::setUp() {
    auto opened = XcbConnection::open(display);
    if (!opened)
        return std::unexpected(QStringLiteral("TALVORN can't read typed keys because the X server does not answer."));
    connection.emplace(std::move(*opened));
    const xcb_query_extension_reply_t* xinput = xcb_get_extension_data(c(), &xcb_input_id);
    if (!xinput || !xinput->present)
        return std::unexpected(QStringLiteral("TALVORN can't read typed keys because the X server has no XInput 2 extension."));
    xinputOpcode = xinput->major_opcode;
    // From 2.1 on the server sends raw events whoever grabs the keyboard: the keys typed while an
    // expansion holds them are read as they are pressed, not first when they are typed again after it.
    const auto version = own(xcb_input_xi_query_version_reply(c(), xcb_input_xi_query_version(c(), 2, 2), nullptr));
    if (!version || version->major_version < 2)
        return std::unexpected(QStringLiteral("TALVORN can't read typed keys because the X server has no XInput 2 extension."));

    uint8_t xkbEvent = 0;
    if (!xkb_x11_setup_xkb_extension(c(), XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &xkbEvent, nullptr))
        return std::unexpected(QStringLiteral("TALVORN can't read typed keys because the X server has no keyboard extension."));
    xkbFirstEvent = xkbEvent;
    keyboard = xkb_x11_get_core_keyboard_device_id(c());
    context.reset(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    loadKeymap();
    if (!keymap || !state)
        return std::unexpected(QStringLiteral("TALVORN can't read the keyboard layout from the X server."));
    const char* locale = std::getenv("LC_ALL");
    if (!locale || !*locale)
        locale = std::getenv("LC_CTYPE");
    if (!locale || !*locale)
        locale = std::getenv("LANG");
    if (!locale || !*locale)
        locale = "C";
    composeTable.reset(xkb_compose_table_new_from_locale(context.get(), locale, XKB_COMPOSE_COMPILE_NO_FLAGS));
    if (composeTable)
        compose.reset(xkb_compose_state_new(composeTable.get(), XKB_COMPOSE_STATE_NO_FLAGS));

    const uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY | XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
    const uint16_t mapParts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS | XCB_XKB_MAP_PART_MODIFIER_MAP
                              | XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS | XCB_XKB_MAP_PART_KEY_ACTIONS
                              | XCB_XKB_MAP_PART_VIRTUAL_MODS | XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
    xcb_xkb_select_events_details_t details{};
    details.affectNewKeyboard = XCB_XKB_NKN_DETAIL_KEYCODES;
    details.newKeyboardDetails = XCB_XKB_NKN_DETAIL_KEYCODES;
    details.affectState = XCB_XKB_STATE_PART_MODIFIER_BASE | XCB_XKB_STATE_PART_MODIFIER_LATCH | XCB_XKB_STATE_PART_MODIFIER_LOCK
                          | XCB_XKB_STATE_PART_GROUP_BASE | XCB_XKB_STATE_PART_GROUP_LATCH | XCB_XKB_STATE_PART_GROUP_LOCK;
    details.stateDetails = details.affectState;
    xcb_xkb_select_events_aux(c(), uint16_t(keyboard), events, 0, 0, mapParts, mapParts, &details);

    // The XTest keyboard, whose raw events may be ours.
    if (const auto devices = own(xcb_input_xi_query_device_reply(c(), xcb_input_xi_query_device(c(), XCB_INPUT_DEVICE_ALL), nullptr))) {
        for (auto it = xcb_input_xi_query_device_infos_iterator(devices.get()); it.rem; xcb_input_xi_device_info_next(&it)) {
            const QByteArray name(xcb_input_xi_device_info_name(it.data), xcb_input_xi_device_info_name_length(it.data));
            if (name == "Virtual core XTEST keyboard")
                xtestKeyboard = it.data->deviceid;
        }
    }

    struct {
        xcb_input_event_mask_t head;
        uint32_t mask;
    } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
           XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS};
    const auto selected = xcb_request_check(c(), xcb_input_xi_select_events_checked(c(), connection->root(), 1, &mask.head));
    if (selected) {
        free(selected);
        return std::unexpected(QStringLiteral("The X server refused to report typed keys to TALVORN."));
    }
    const uint32_t rootEvents = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c(), connection->root(), XCB_CW_EVENT_MASK, &rootEvents);
    activeAtom = xcbfacts::atom(c(), "_NET_ACTIVE_WINDOW");
    activeWindow = xcbfacts::activeWindow(c(), connection->root(), activeAtom);
    activeIsOurs = xcbfacts::windowPid(c(), activeWindow) == quint32(getpid());
    xcb_flush(c());
    return {};
}

void KeyListenerXcb::Shared::loadKeymap() {
    keymap.reset(xkb_x11_keymap_new_from_device(context.get(), c(), keyboard, XKB_KEYMAP_COMPILE_NO_FLAGS));
    state.reset(keymap ? xkb_x11_state_new_from_device(keymap.get(), c(), keyboard) : nullptr);
}

void KeyListenerXcb::Shared::run() {
    pthread_setname_np(pthread_self(), "TALV-typing");
    const int fd = xcb_get_file_descriptor(c());
    while (!stopping) {
        applyCapture();
        while (auto* event = xcb_poll_for_event(c())) {
            handle(event);
            free(event);
        }
        if (xcb_connection_has_error(c()))
            break;
        pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            break;
        if (fds[1].revents & POLLIN) {
            uint64_t value;
            [[maybe_unused]] const auto read = ::read(wake, &value, sizeof value);
        }
    }
    // The server releases our grabs with the connection.
    compose.reset();
    connection.reset();
}

void KeyListenerXcb::Shared::handle(const xcb_generic_event_t* event) {
    const uint8_t type = event->response_type & 0x7f;
    if (type == XCB_GE_GENERIC) {
        const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
        if (generic->extension != xinputOpcode)
            return;
        if (generic->event_type == XCB_INPUT_RAW_KEY_PRESS) {
            const auto* raw = reinterpret_cast<const xcb_input_raw_key_press_event_t*>(event);
            rawKey(raw->detail, raw->sourceid);
        } else if (generic->event_type == XCB_INPUT_RAW_BUTTON_PRESS) {
            const auto* raw = reinterpret_cast<const xcb_input_raw_button_press_event_t*>(event);
            // Buttons 4 to 7 scroll; only a click can move the caret.
            if (raw->detail == 1 || raw->detail == 3) {
                ObservedKey key;
                key.kind = ObservedKey::Kind::pointerPress;
                key.window = activeWindow;
                key.ownApplication = activeIsOurs;
                deliver(key);
            }
        }
        return;
    }
    if (type == xkbFirstEvent) {
        const auto* state_ = reinterpret_cast<const xcb_xkb_state_notify_event_t*>(event);
        switch (state_->xkbType) {
        case XCB_XKB_STATE_NOTIFY:
            if (state)
                xkb_state_update_mask(state.get(), state_->baseMods, state_->latchedMods, state_->lockedMods,
                                      xkb_layout_index_t(state_->baseGroup), xkb_layout_index_t(state_->latchedGroup),
                                      state_->lockedGroup);
            break;
        case XCB_XKB_NEW_KEYBOARD_NOTIFY:
        case XCB_XKB_MAP_NOTIFY:
            loadKeymap();
            if (captured) {
                // The grabbed key codes may have moved.
                captured = false;
                xcb_ungrab_key(c(), XCB_GRAB_ANY, connection->root(), XCB_MOD_MASK_ANY);
                capturedKeys.clear();
            }
            break;
        default:
            break;
        }
        return;
    }
    if (type == XCB_PROPERTY_NOTIFY) {
        const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (property->atom == activeAtom && property->window == connection->root())
            focusChanged();
        return;
    }
    if (type == XCB_KEY_PRESS) {
        coreKey(reinterpret_cast<const xcb_key_press_event_t*>(event)->detail);
        return;
    }
}

ObservedKey KeyListenerXcb::Shared::readKey(quint32 keyCode, bool feedCompose) {
    ObservedKey key;
    key.window = activeWindow;
    key.ownApplication = activeIsOurs;
    if (!state)
        return key;
    const xkb_keysym_t symbol = xkb_state_key_get_one_sym(state.get(), keyCode);
    key.key = classify(symbol);
    const auto active = [this](const char* name) {
        return xkb_state_mod_name_is_active(state.get(), name, XKB_STATE_MODS_EFFECTIVE) > 0;
    };
    // Level 3 (AltGr) is its own modifier in every layout that has it, never Alt's: it stays out.
    key.modifiers.setFlag(KeyModifier::control, active(XKB_MOD_NAME_CTRL));
    key.modifiers.setFlag(KeyModifier::alt, active(XKB_MOD_NAME_ALT));
    key.modifiers.setFlag(KeyModifier::shift, active(XKB_MOD_NAME_SHIFT));
    key.modifiers.setFlag(KeyModifier::super, active(XKB_MOD_NAME_LOGO));
    key.shortcutModifiers = key.modifiers.testAnyFlags(KeyModifier::control | KeyModifier::alt | KeyModifier::super);
    if (key.key == ObservedKey::Key::modifier)
        return key;
    if (key.shortcutModifiers)
        key.name = baseName(keymap.get(), state.get(), keyCode);
    if (key.shortcutModifiers || (key.key != ObservedKey::Key::other && key.key != ObservedKey::Key::character)) {
        if (compose)
            xkb_compose_state_reset(compose.get());
        return key;
    }
    QByteArray utf8;
    bool composed = false;
    if (compose && feedCompose && xkb_compose_state_feed(compose.get(), symbol) == XKB_COMPOSE_FEED_ACCEPTED) {
        switch (xkb_compose_state_get_status(compose.get())) {
        case XKB_COMPOSE_COMPOSING:
            key.key = ObservedKey::Key::character;
            key.composing = true;
            return key;
        case XKB_COMPOSE_COMPOSED: {
            char buffer[64];
            const int length = xkb_compose_state_get_utf8(compose.get(), buffer, sizeof buffer);
            utf8 = QByteArray(buffer, std::min<int>(length, int(sizeof buffer) - 1));
            xkb_compose_state_reset(compose.get());
            composed = true;
            break;
        }
        case XKB_COMPOSE_CANCELLED:
            xkb_compose_state_reset(compose.get());
            key.key = ObservedKey::Key::other;
            return key;
        case XKB_COMPOSE_NOTHING:
            break;
        }
    }
    if (!composed) {
        char buffer[64];
        const int length = xkb_state_key_get_utf8(state.get(), keyCode, buffer, sizeof buffer);
        utf8 = QByteArray(buffer, std::min<int>(length, int(sizeof buffer) - 1));
    }
    key.text = QString::fromUtf8(utf8);
    if (!key.text.isEmpty())
        key.key = ObservedKey::Key::character;
    return key;
}

void KeyListenerXcb::Shared::rawKey(quint32 keyCode, int sourceid) {
    const InjectionMark mark = sourceid == xtestKeyboard ? ledger->claim(keyCode) : InjectionMark::none;
    if (captured && capturedKeys.contains(keyCode) && mark == InjectionMark::none && state) {
        const bool shortcut = xkb_state_mod_name_is_active(state.get(), XKB_MOD_NAME_CTRL, XKB_STATE_MODS_EFFECTIVE) > 0
                              || xkb_state_mod_name_is_active(state.get(), XKB_MOD_NAME_ALT, XKB_STATE_MODS_EFFECTIVE) > 0
                              || xkb_state_mod_name_is_active(state.get(), XKB_MOD_NAME_LOGO, XKB_STATE_MODS_EFFECTIVE) > 0;
        // Without Control, Alt or Super the grab takes the key: its core press follows.
        if (!shortcut)
            return;
    }
    ObservedKey key = readKey(keyCode, mark == InjectionMark::none);
    key.mark = mark;
    deliver(key);
}

void KeyListenerXcb::Shared::coreKey(quint32 keyCode) {
    ObservedKey key = readKey(keyCode, false);
    key.captured = true;
    deliver(key);
}

void KeyListenerXcb::Shared::focusChanged() {
    const xcb_window_t window = xcbfacts::activeWindow(c(), connection->root(), activeAtom);
    if (window == activeWindow)
        return;
    activeWindow = window;
    activeIsOurs = xcbfacts::windowPid(c(), window) == quint32(getpid());
    if (compose)
        xkb_compose_state_reset(compose.get());
    ObservedKey key;
    key.kind = ObservedKey::Kind::focusChange;
    key.window = window;
    key.ownApplication = activeIsOurs;
    deliver(key);
}

void KeyListenerXcb::Shared::applyCapture() {
    const bool wanted = wantCapture;
    if (wanted == captured || !keymap)
        return;
    const xcb_window_t root = connection->root();
    if (!wanted) {
        for (const quint32 code : std::as_const(capturedKeys))
            xcb_ungrab_key(c(), xcb_keycode_t(code), root, XCB_MOD_MASK_ANY);
        capturedKeys.clear();
        captured = false;
        xcb_flush(c());
        return;
    }
    for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap.get()); code <= xkb_keymap_max_keycode(keymap.get()) && code < 256; ++code) {
        const xkb_keysym_t* symbols = nullptr;
        const int count = xkb_keymap_key_get_syms_by_level(keymap.get(), code, 0, 0, &symbols);
        if (count > 0 && isNavigation(symbols[0]))
            capturedKeys.insert(code);
    }
    // Every combination of Shift, Caps Lock and Num Lock, but never Control, Alt or Super: a
    // modified key stays the application's. AnyModifier would fail whole where the window manager
    // binds one combination already.
    static constexpr uint16_t modifiers[] = {
        0, XCB_MOD_MASK_SHIFT, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2,
        XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_LOCK, XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_2,
        XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
    for (const quint32 code : std::as_const(capturedKeys))
        for (const uint16_t modifier : modifiers)
            xcb_grab_key(c(), 0, root, modifier, xcb_keycode_t(code), XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    captured = true;
    xcb_flush(c());
}

void KeyListenerXcb::Shared::deliver(const ObservedKey& key) {
    std::lock_guard delivery(deliveryMutex);
    std::vector<Handler> current;
    {
        std::lock_guard lock(mutex);
        for (const auto& [id, handler] : handlers)
            current.push_back(handler);
    }
    for (const Handler& handler : current)
        handler(key);
}

void KeyListenerXcb::Shared::stopThread() {
    if (!thread.joinable())
        return;
    stopping = true;
    const uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wake, &one, sizeof one);
    thread.join();
    ::close(wake);
    wake = -1;
    captured = false;
    capturedKeys.clear();
}

XcbListening::~XcbListening() {
    const auto shared = m_shared.lock();
    if (!shared)
        return;
    bool last = false;
    {
        std::lock_guard delivery(shared->deliveryMutex);
        std::lock_guard lock(shared->mutex);
        shared->handlers.erase(m_id);
        last = shared->handlers.empty();
    }
    if (last) {
        std::lock_guard lock(shared->mutex);
        shared->wantCapture = false;
        shared->stopThread();
    }
}

KeyListenerXcb::KeyListenerXcb(std::shared_ptr<InjectionLedger> ledger, QString display)
    : m_shared(std::make_shared<Shared>()) {
    m_shared->ledger = std::move(ledger);
    m_shared->display = std::move(display);
}

KeyListenerXcb::~KeyListenerXcb() {
    std::lock_guard lock(m_shared->mutex);
    m_shared->handlers.clear();
    m_shared->stopThread();
}

QString KeyListenerXcb::unsupportedReason() const {
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland")
        return unsupportedX11;
    return {};
}

std::expected<std::unique_ptr<KeyListener::Listening>, PlatformError> KeyListenerXcb::listen(Handler handler) {
    if (const QString reason = unsupportedReason(); !reason.isEmpty())
        return std::unexpected(PlatformError{reason});
    std::lock_guard lock(m_shared->mutex);
    if (!m_shared->thread.joinable()) {
        m_shared->stopping = false;
        if (auto ready = m_shared->setUp(); !ready) {
            m_shared->connection.reset();
            return std::unexpected(PlatformError{ready.error()});
        }
        m_shared->wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        // Set up on the caller's thread, so listen() returns only once keys are selected; the thread
        // owns the connection from here on.
        m_shared->thread = std::thread([shared = m_shared.get()] { shared->run(); });
    }
    const quint64 id = m_shared->nextId++;
    m_shared->handlers.emplace(id, std::move(handler));
    return std::make_unique<XcbListening>(m_shared, id);
}

void KeyListenerXcb::captureNavigationKeys(bool on) {
    m_shared->wantCapture = on;
    if (m_shared->wake >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(m_shared->wake, &one, sizeof one);
    }
}

} // namespace talvorn::platform
