#include "platform/hotkeys/HotKeysXcb.h"

#include "platform/hotkeys/HotKeyMessages.h"
#include "platform/hotkeys/VirtualKeyTable.h"
#include "platform/x11/XcbConnection.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <X11/keysym.h>
#include <xcb/xcb_keysyms.h>
// xkb.h names a structure field `explicit`, which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <cstdlib>
#include <deque>
#include <map>
#include <vector>

namespace talvorn::platform {

namespace {

// Waits until the server has handled every request sent so far. A flush only hands the ungrab to the
// socket; another client's grab read by the server before it would still be refused, so whoever
// releases a key must know the server has let go of it before saying so.
void waitForServer(xcb_connection_t* connection) {
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

struct KeySymbolsDeleter {
    void operator()(xcb_key_symbols_t* symbols) const { xcb_key_symbols_free(symbols); }
};
struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T> using XcbPointer = std::unique_ptr<T, FreeDeleter>;

constexpr quint8 badAccess = 10;
// The modifier bits of a key event's state; the pointer-button bits above them never matter here.
constexpr quint16 modifierBits = 0xff;

bool isMainThread() {
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

PlatformError connectionLost() {
    return {QStringLiteral("The connection to the X server was lost, so global shortcuts no longer work; "
                           "restart TALVORN.")};
}

quint16 xModifierMask(quint32 modifiers) {
    quint16 mask = 0;
    if (modifiers & HotKeyCombination::command)
        mask |= XCB_MOD_MASK_4;
    if (modifiers & HotKeyCombination::option)
        mask |= XCB_MOD_MASK_1;
    if (modifiers & HotKeyCombination::control)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & HotKeyCombination::shift)
        mask |= XCB_MOD_MASK_SHIFT;
    return mask;
}

struct Registration {
    xcb_keycode_t keycode = 0;
    quint16 modifierMask = 0;
    // The lock-state variants actually grabbed, to give back exactly those.
    std::vector<quint16> variants;
    std::function<void()> onPressed;
    std::function<void()> onReleased;
};

} // namespace

struct HotKeysXcb::State : std::enable_shared_from_this<State> {
    explicit State(XcbConnection connection)
        : connection(std::move(connection)) {}
    ~State() {
        // The notifier may be the sender that is delivering right now; it must stop watching before
        // the connection's descriptor closes.
        if (notifier) {
            notifier->setEnabled(false);
            notifier.release()->deleteLater();
        }
    }

    XcbConnection connection;
    std::unique_ptr<xcb_key_symbols_t, KeySymbolsDeleter> keySymbols;
    quint16 numLockMask = 0;
    bool detectableAutoRepeat = false;
    bool lost = false;
    std::unique_ptr<QSocketNotifier> notifier;
    std::map<quint64, Registration> registrations;
    // Held keys by keycode, so a release is delivered whatever modifiers went up before it.
    std::map<xcb_keycode_t, quint64> held;
    quint64 nextId = 1;
    std::deque<XcbPointer<xcb_generic_event_t>> pending;
    bool draining = false;
    bool drainScheduled = false;

    void refreshNumLockMask();
    void enableDetectableAutoRepeat();
    std::vector<quint16> lockVariants() const;
    void readEvents();
    void drain();
    void scheduleDrain();
    void handle(const xcb_generic_event_t& event);
    void release(quint64 id);
    void markLost();
};

namespace {

class HotKeyGrabXcb final : public HotKeyGrab {
public:
    HotKeyGrabXcb(std::weak_ptr<HotKeysXcb::State> state, quint64 id)
        : m_state(std::move(state))
        , m_id(id) {}
    ~HotKeyGrabXcb() override {
        if (const auto state = m_state.lock())
            state->release(m_id);
    }

private:
    std::weak_ptr<HotKeysXcb::State> m_state;
    quint64 m_id;
};

} // namespace

void HotKeysXcb::State::refreshNumLockMask() {
    numLockMask = 0;
    const XcbPointer<xcb_keycode_t> numLockCodes(xcb_key_symbols_get_keycode(keySymbols.get(), XK_Num_Lock));
    const XcbPointer<xcb_get_modifier_mapping_reply_t> mapping(xcb_get_modifier_mapping_reply(
        connection.get(), xcb_get_modifier_mapping(connection.get()), nullptr));
    if (!numLockCodes || !mapping)
        return;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mapping.get());
    const int perModifier = mapping->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < perModifier; ++i) {
            const xcb_keycode_t code = codes[modifier * perModifier + i];
            if (code == 0)
                continue;
            for (const xcb_keycode_t* numLock = numLockCodes.get(); *numLock != XCB_NO_SYMBOL; ++numLock) {
                if (*numLock == code) {
                    numLockMask = quint16(1u << modifier);
                    return;
                }
            }
        }
    }
}

void HotKeysXcb::State::enableDetectableAutoRepeat() {
    xcb_connection_t* c = connection.get();
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_xkb_id);
    if (!extension || !extension->present)
        return;
    const XcbPointer<xcb_xkb_use_extension_reply_t> use(xcb_xkb_use_extension_reply(
        c, xcb_xkb_use_extension(c, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr));
    if (!use || !use->supported)
        return;
    const XcbPointer<xcb_xkb_per_client_flags_reply_t> flags(xcb_xkb_per_client_flags_reply(
        c,
        xcb_xkb_per_client_flags(c, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                                 XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0),
        nullptr));
    detectableAutoRepeat = flags && (flags->value & XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT);
}

std::vector<quint16> HotKeysXcb::State::lockVariants() const {
    std::vector<quint16> variants{0, XCB_MOD_MASK_LOCK};
    if (numLockMask != 0 && numLockMask != XCB_MOD_MASK_LOCK) {
        variants.push_back(numLockMask);
        variants.push_back(quint16(numLockMask | XCB_MOD_MASK_LOCK));
    }
    return variants;
}

void HotKeysXcb::State::readEvents() {
    if (lost)
        return;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection.get()))
        pending.emplace_back(event);
    if (connection.hasError())
        markLost();
}

void HotKeysXcb::State::drain() {
    readEvents();
    // A callback that runs a nested event loop comes back here; the outer pass delivers what was read.
    if (draining)
        return;
    draining = true;
    const auto keepAlive = shared_from_this();
    while (!pending.empty()) {
        const XcbPointer<xcb_generic_event_t> event = std::move(pending.front());
        pending.pop_front();
        const quint8 type = event->response_type & 0x7f;
        if (type == XCB_KEY_RELEASE && !detectableAutoRepeat) {
            if (pending.empty())
                readEvents();
            // Auto-repeat without XKB's help: a release and a press of the same key at one instant.
            if (!pending.empty() && (pending.front()->response_type & 0x7f) == XCB_KEY_PRESS) {
                const auto* release = reinterpret_cast<const xcb_key_release_event_t*>(event.get());
                const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(pending.front().get());
                if (press->detail == release->detail && press->time == release->time) {
                    pending.pop_front();
                    continue;
                }
            }
        }
        handle(*event);
    }
    draining = false;
}

void HotKeysXcb::State::scheduleDrain() {
    // Round trips (such as checking a grab) move events into xcb's own queue without the descriptor
    // becoming readable again, so they are delivered from the event loop instead of waiting.
    if (drainScheduled || !notifier)
        return;
    drainScheduled = true;
    QTimer::singleShot(0, notifier.get(), [weak = weak_from_this()] {
        if (const auto state = weak.lock()) {
            state->drainScheduled = false;
            state->drain();
        }
    });
}

void HotKeysXcb::State::handle(const xcb_generic_event_t& event) {
    switch (event.response_type & 0x7f) {
    case XCB_KEY_PRESS: {
        const auto& press = reinterpret_cast<const xcb_key_press_event_t&>(event);
        if (held.contains(press.detail))
            return; // auto-repeat of a held key
        const quint16 mask = press.state & modifierBits & ~(XCB_MOD_MASK_LOCK | numLockMask);
        for (const auto& [id, registration] : registrations) {
            if (registration.keycode != press.detail || registration.modifierMask != mask)
                continue;
            held[press.detail] = id;
            // A copy: the callback may destroy its own grab.
            if (const auto onPressed = registration.onPressed)
                onPressed();
            return;
        }
        return;
    }
    case XCB_KEY_RELEASE: {
        const auto& release = reinterpret_cast<const xcb_key_release_event_t&>(event);
        const auto heldKey = held.find(release.detail);
        if (heldKey == held.end())
            return;
        const quint64 id = heldKey->second;
        held.erase(heldKey);
        const auto registration = registrations.find(id);
        if (registration == registrations.end())
            return;
        if (const auto onReleased = registration->second.onReleased)
            onReleased();
        return;
    }
    case XCB_MAPPING_NOTIFY:
        xcb_refresh_keyboard_mapping(keySymbols.get(),
                                     const_cast<xcb_mapping_notify_event_t*>(
                                         reinterpret_cast<const xcb_mapping_notify_event_t*>(&event)));
        refreshNumLockMask();
        return;
    default:
        return;
    }
}

void HotKeysXcb::State::release(quint64 id) {
    const auto registration = registrations.find(id);
    if (registration == registrations.end())
        return;
    if (!lost) {
        for (const quint16 variant : registration->second.variants)
            xcb_ungrab_key(connection.get(), registration->second.keycode, connection.root(),
                           quint16(registration->second.modifierMask | variant));
        waitForServer(connection.get());
        // Events read while waiting sit in xcb's queue, where the socket notifier cannot see them.
        scheduleDrain();
    }
    std::erase_if(held, [id](const auto& entry) { return entry.second == id; });
    registrations.erase(registration);
}

void HotKeysXcb::State::markLost() {
    if (lost)
        return;
    lost = true;
    held.clear();
    if (notifier)
        notifier->setEnabled(false);
}

HotKeysXcb::HotKeysXcb(std::shared_ptr<State> state)
    : m_state(std::move(state)) {}

HotKeysXcb::~HotKeysXcb() = default;

std::expected<std::unique_ptr<HotKeysXcb>, PlatformError> HotKeysXcb::connect(const QString& displayName) {
    Q_ASSERT(isMainThread());
    auto connection = XcbConnection::open(displayName);
    if (!connection && connection.error() == XcbConnection::Failure::noScreen)
        return std::unexpected(PlatformError{
            QStringLiteral("The X server offers no screen, so global shortcuts are not available.")});
    if (!connection)
        return std::unexpected(PlatformError{
            QStringLiteral(
                "TALVORN could not connect to the X server%1, so global shortcuts are not available.")
                .arg(displayName.isEmpty() ? QString() : QStringLiteral(" on display %1").arg(displayName))});
    auto state = std::make_shared<State>(*std::move(connection));
    state->keySymbols.reset(xcb_key_symbols_alloc(state->connection.get()));
    if (!state->keySymbols)
        return std::unexpected(PlatformError{
            QStringLiteral("TALVORN could not read the keyboard mapping of the X server, so global shortcuts "
                           "are not available.")});
    state->refreshNumLockMask();
    state->enableDetectableAutoRepeat();

    state->notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(state->connection.get()),
                                                        QSocketNotifier::Read);
    QObject::connect(state->notifier.get(), &QSocketNotifier::activated, state->notifier.get(),
                     [weak = std::weak_ptr<State>(state)] {
                         if (const auto alive = weak.lock())
                             alive->drain();
                     });
    return std::unique_ptr<HotKeysXcb>(new HotKeysXcb(std::move(state)));
}

bool HotKeysXcb::hasDetectableAutoRepeat() const {
    return m_state->detectableAutoRepeat;
}

std::expected<std::unique_ptr<HotKeyGrab>, PlatformError> HotKeysXcb::grab(HotKeyCombination combination,
                                                                           std::function<void()> onPressed,
                                                                           std::function<void()> onReleased) {
    Q_ASSERT(isMainThread());
    State& state = *m_state;
    if (state.lost)
        return std::unexpected(connectionLost());
    if (combination.modifiers & ~quint32(15))
        return std::unexpected(HotKeyMessages::unknownModifiers(combination));
    const auto key = VirtualKeyTable::find(combination.keyCode);
    if (!key)
        return std::unexpected(HotKeyMessages::unknownKey(combination));

    const XcbPointer<xcb_keycode_t> keycodes(
        xcb_key_symbols_get_keycode(state.keySymbols.get(), key->keysym));
    if (!keycodes || keycodes.get()[0] == XCB_NO_SYMBOL) {
        return std::unexpected(PlatformError{
            QStringLiteral(
                "The key %1 is not on the current keyboard layout, so %2 cannot be a global shortcut; "
                "choose another key.")
                .arg(QString::fromLatin1(key->name), HotKeyMessages::combinationText(combination))});
    }
    const xcb_keycode_t keycode = keycodes.get()[0];
    const quint16 mask = xModifierMask(combination.modifiers);
    for (const auto& [id, registration] : state.registrations) {
        if (registration.keycode == keycode && registration.modifierMask == mask)
            return std::unexpected(HotKeyMessages::takenInThisApplication(combination));
    }

    xcb_connection_t* c = state.connection.get();
    const std::vector<quint16> variants = state.lockVariants();
    std::vector<xcb_void_cookie_t> cookies;
    for (const quint16 variant : variants)
        cookies.push_back(xcb_grab_key_checked(c, 1, state.connection.root(), quint16(mask | variant),
                                               keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    std::vector<quint16> taken;
    std::optional<quint8> refusal;
    for (std::size_t i = 0; i < cookies.size(); ++i) {
        const XcbPointer<xcb_generic_error_t> error(xcb_request_check(c, cookies[i]));
        if (!error)
            taken.push_back(variants[i]);
        else if (!refusal || error->error_code == badAccess)
            refusal = error->error_code;
    }
    state.scheduleDrain();
    if (state.connection.hasError()) {
        state.markLost();
        return std::unexpected(connectionLost());
    }
    if (refusal) {
        for (const quint16 variant : taken)
            xcb_ungrab_key(c, keycode, state.connection.root(), quint16(mask | variant));
        waitForServer(c);
        state.scheduleDrain();
        if (*refusal == badAccess)
            return std::unexpected(HotKeyMessages::takenByAnotherApplication(combination));
        return std::unexpected(PlatformError{
            QStringLiteral("The X server refused the global shortcut %1 (error %2); choose another shortcut.")
                .arg(HotKeyMessages::combinationText(combination))
                .arg(*refusal)});
    }

    const quint64 id = state.nextId++;
    state.registrations.emplace(
        id, Registration{keycode, mask, std::move(taken), std::move(onPressed), std::move(onReleased)});
    return std::make_unique<HotKeyGrabXcb>(m_state, id);
}

} // namespace talvorn::platform
