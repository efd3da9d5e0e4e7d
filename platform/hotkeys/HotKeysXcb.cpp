#include "platform/hotkeys/HotKeysXcb.h"

#include "platform/hotkeys/FrameKeyGrabs.h"
#include "platform/hotkeys/HotKeyMessages.h"
#include "platform/hotkeys/VirtualKeyTable.h"
#include "platform/keyboard/KeyPosition.h"
#include "platform/x11/XcbEventDispatcher.h"
#include "platform/x11/XcbKeyGrabs.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QThread>
#include <QTimer>
#include <X11/keysym.h>
#include <xcb/xcb_keysyms.h>
#include <xkbcommon/xkbcommon.h>
// xkb.h names a structure field `explicit`, which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

namespace talvorn::platform {

namespace {

Q_LOGGING_CATEGORY(lcHotKeys, "talvorn.HotKeys")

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
constexpr std::chrono::milliseconds managerSettleTime{700};
// However long a hot key stays down after a keyboard hold ended, the keyboard comes back after this.
constexpr std::chrono::milliseconds keptKeyboardLimit{10'000};

xcb_atom_t internedAtom(xcb_connection_t* connection, const char* name) {
    const XcbPointer<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, quint16(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}
// The modifier bits of a key event's state; the pointer-button bits above them never matter here.
constexpr quint16 modifierBits = 0xff;

bool isMainThread() {
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

PlatformError connectionLost() {
    return {QStringLiteral("The connection to the X server was lost, so global shortcuts are not available "
                           "until TALVORN starts again.")};
}

struct Registration {
    // The key as the record names it; its key code follows the keyboard mapping.
    xcb_keysym_t keysym = 0;
    quint16 modifierMask = 0;
    // 0 while the current layout has no key for the keysym.
    xcb_keycode_t keycode = 0;
    // The lock-state variants actually grabbed, to give back exactly those.
    std::vector<quint16> variants;
    std::function<void()> onPressed;
    std::function<void()> onReleased;
};

// The values of `from` that are (or are not) in `other`, in the order of `from`.
std::vector<quint16> filtered(const std::vector<quint16>& from, const std::vector<quint16>& other,
                              bool inOther) {
    std::vector<quint16> result;
    for (const quint16 value : from) {
        if ((std::ranges::find(other, value) != other.end()) == inOther)
            result.push_back(value);
    }
    return result;
}

} // namespace

struct HotKeysXcb::State : std::enable_shared_from_this<State> {
    explicit State(std::shared_ptr<XcbEventDispatcher> x)
        : x(std::move(x))
        , frames(this->x) {}
    ~State() {
        if (keyboardKept.isActive())
            letKeptKeyboardGo();
    }

    std::shared_ptr<XcbEventDispatcher> x;
    std::unique_ptr<XcbEventDispatcher::Subscription> subscription;
    // Every grab held on the root is held on the top-level windows too.
    FrameKeyGrabs frames;
    std::unique_ptr<xcb_key_symbols_t, KeySymbolsDeleter> keySymbols;
    quint16 numLockMask = 0;
    bool lost = false;
    std::map<quint64, Registration> registrations;
    // Held keys by keycode, so a release is delivered whatever modifiers went up before it.
    std::map<xcb_keycode_t, quint64> held;
    quint64 nextId = 1;
    bool remapScheduled = false;
    xcb_atom_t managerCheck = XCB_ATOM_NONE;
    std::function<void()> onManagerReplaced;
    // Waits for the replaced manager to let go: it destroys its window before its connection (and
    // with it every grab it held) is gone, and the new one announces itself before it binds its keys.
    QTimer managerSettled;
    // Receives the merged remapping; gone with the state, so a queued remapping finds nothing.
    std::unique_ptr<QObject> context = std::make_unique<QObject>();
    // The keyboard of a hold that ended while a hot key was down, kept until the last such key is up,
    // as that key's own grab would have kept it: let go at once, the key's release would go to the
    // focused window, the key would stay held here for good, and its next press would be taken for a
    // repeat and dropped. Never beyond keptKeyboardLimit.
    QTimer keyboardKept;

    struct Taken {
        std::vector<quint16> variants;
        std::optional<quint8> refusal;
    };

    bool isLost() const { return lost || x->isLost(); }
    void readMapping();
    xcb_keycode_t keycodeOf(xcb_keysym_t keysym) const;
    Taken grabVariants(xcb_keycode_t keycode, quint16 mask, const std::vector<quint16>& variants);
    void ungrabVariants(xcb_keycode_t keycode, quint16 mask, const std::vector<quint16>& variants);
    void handle(const xcb_generic_event_t& event);
    void scheduleRemap();
    void remap();
    void release(quint64 id);
    void keepKeyboardUntilReleased();
    void letKeptKeyboardGo();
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

void HotKeysXcb::State::readMapping() {
    // xcb_key_symbols caches the core mapping; after an XKB change no core event says which keys moved,
    // so the whole table is read again.
    keySymbols.reset(xcb_key_symbols_alloc(x->get()));
    numLockMask = numLockModifier(x->get(), keySymbols.get());
}

xcb_keycode_t HotKeysXcb::State::keycodeOf(xcb_keysym_t keysym) const {
    return grabKeycode(keySymbols.get(), keysym);
}

HotKeysXcb::State::Taken HotKeysXcb::State::grabVariants(xcb_keycode_t keycode, quint16 mask,
                                                         const std::vector<quint16>& variants) {
    xcb_connection_t* c = x->get();
    std::vector<xcb_void_cookie_t> cookies;
    for (const quint16 variant : variants)
        cookies.push_back(xcb_grab_key_checked(c, 1, x->root(), quint16(mask | variant), keycode,
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    Taken taken;
    for (std::size_t i = 0; i < cookies.size(); ++i) {
        const XcbPointer<xcb_generic_error_t> error(xcb_request_check(c, cookies[i]));
        if (!error)
            taken.variants.push_back(variants[i]);
        else if (!taken.refusal || error->error_code == badAccess)
            taken.refusal = error->error_code;
    }
    for (const quint16 variant : taken.variants)
        frames.add(keycode, quint16(mask | variant));
    if (!taken.variants.empty())
        frames.checkModifierKeys(keySymbols.get(), mask);
    // The checks are round trips: events that came with their answers wait in xcb's queue.
    x->drainSoon();
    return taken;
}

void HotKeysXcb::State::ungrabVariants(xcb_keycode_t keycode, quint16 mask,
                                       const std::vector<quint16>& variants) {
    if (keycode == 0 || variants.empty())
        return;
    for (const quint16 variant : variants) {
        frames.remove(keycode, quint16(mask | variant));
        xcb_ungrab_key(x->get(), keycode, x->root(), quint16(mask | variant));
    }
    waitForServer(x->get());
    x->drainSoon();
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
        if (!x->hasDetectableAutoRepeat()) {
            // Auto-repeat without XKB's help: a release and a press of the same key at one instant. The
            // key stays held, so the press that follows is dropped as a repeat.
            const xcb_generic_event_t* next = x->peekNextEvent();
            if (next && (next->response_type & 0x7f) == XCB_KEY_PRESS) {
                const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(next);
                if (press->detail == release.detail && press->time == release.time)
                    return;
            }
        }
        const quint64 id = heldKey->second;
        held.erase(heldKey);
        if (held.empty() && keyboardKept.isActive())
            letKeptKeyboardGo();
        const auto registration = registrations.find(id);
        if (registration == registrations.end())
            return;
        if (const auto onReleased = registration->second.onReleased)
            onReleased();
        return;
    }
    case XCB_PROPERTY_NOTIFY:
        if (reinterpret_cast<const xcb_property_notify_event_t&>(event).atom == managerCheck && onManagerReplaced)
            managerSettled.start();
        return;
    case XCB_MAPPING_NOTIFY:
        if (reinterpret_cast<const xcb_mapping_notify_event_t&>(event).request != XCB_MAPPING_POINTER)
            scheduleRemap();
        return;
    default:
        // XKB's new-keyboard and map notifications: a layout was switched or loaded.
        scheduleRemap();
        return;
    }
}

void HotKeysXcb::State::scheduleRemap() {
    // A mapping tool sends a burst of changes; the keys are grabbed again once, on the last mapping.
    if (remapScheduled)
        return;
    remapScheduled = true;
    QTimer::singleShot(0, context.get(), [weak = weak_from_this()] {
        if (const auto state = weak.lock()) {
            state->remapScheduled = false;
            state->remap();
        }
    });
}

void HotKeysXcb::State::remap() {
    if (isLost())
        return;
    readMapping();
    const std::vector<quint16> variants = lockVariants(numLockMask);
    for (auto& [id, registration] : registrations) {
        const xcb_keycode_t keycode = keycodeOf(registration.keysym);
        const bool moved = keycode != registration.keycode;
        // A key that stayed keeps the variants it still needs, so it is never free in between.
        const std::vector<quint16> kept =
            moved ? std::vector<quint16>{} : filtered(registration.variants, variants, true);
        const std::vector<quint16> missing =
            keycode == 0 ? std::vector<quint16>{} : filtered(variants, kept, false);
        const std::vector<quint16> unneeded = filtered(registration.variants, kept, false);
        if (missing.empty() && unneeded.empty())
            continue;
        ungrabVariants(registration.keycode, registration.modifierMask, unneeded);
        Taken taken;
        if (!missing.empty())
            taken = grabVariants(keycode, registration.modifierMask, missing);
        registration.keycode = keycode;
        registration.variants = kept;
        registration.variants.insert(registration.variants.end(), taken.variants.begin(),
                                     taken.variants.end());
        if (keycode == 0)
            qCWarning(lcHotKeys) << "After a keyboard mapping change the key of keysym" << Qt::hex
                                 << registration.keysym << "is not on the layout; its shortcut waits for it.";
        else if (taken.refusal)
            qCWarning(lcHotKeys)
                << "After a keyboard mapping change the X server refused part of a grab on key code"
                << keycode << "(error" << *taken.refusal << ").";
    }
}

void HotKeysXcb::State::keepKeyboardUntilReleased() {
    keyboardKept.start(keptKeyboardLimit);
}

void HotKeysXcb::State::letKeptKeyboardGo() {
    keyboardKept.stop();
    if (isLost())
        return;
    xcb_ungrab_keyboard(x->get(), XCB_CURRENT_TIME);
    xcb_flush(x->get());
}

void HotKeysXcb::State::release(quint64 id) {
    const auto registration = registrations.find(id);
    if (registration == registrations.end())
        return;
    if (!isLost())
        ungrabVariants(registration->second.keycode, registration->second.modifierMask,
                       registration->second.variants);
    std::erase_if(held, [id](const auto& entry) { return entry.second == id; });
    registrations.erase(registration);
    if (held.empty() && keyboardKept.isActive())
        letKeptKeyboardGo();
}

HotKeysXcb::HotKeysXcb(std::shared_ptr<XcbEventDispatcher> x)
    : m_state(std::make_shared<State>(std::move(x))) {
    Q_ASSERT(isMainThread());
    State& state = *m_state;
    state.readMapping();
    state.managerCheck = state.x->isLost() ? xcb_atom_t(XCB_ATOM_NONE) : internedAtom(state.x->get(), "_NET_SUPPORTING_WM_CHECK");
    const std::weak_ptr<State> weak = m_state;
    state.keyboardKept.setSingleShot(true);
    QObject::connect(&state.keyboardKept, &QTimer::timeout, state.context.get(), [weak] {
        if (const auto alive = weak.lock())
            alive->letKeptKeyboardGo();
    });
    state.managerSettled.setSingleShot(true);
    state.managerSettled.setInterval(managerSettleTime);
    QObject::connect(&state.managerSettled, &QTimer::timeout, state.context.get(), [weak] {
        const auto alive = weak.lock();
        if (!alive || alive->isLost() || !alive->onManagerReplaced)
            return;
        // A copy: the function may replace itself.
        const auto replaced = alive->onManagerReplaced;
        replaced();
    });
    state.subscription = state.x->subscribe(XcbEventDispatcher::Subscriber{
        .filters = {XcbEventDispatcher::Filter::propertyChange(state.x->root()),
                    XcbEventDispatcher::Filter::core(XCB_KEY_PRESS),
                    XcbEventDispatcher::Filter::core(XCB_KEY_RELEASE),
                    XcbEventDispatcher::Filter::core(XCB_MAPPING_NOTIFY),
                    XcbEventDispatcher::Filter::xkb(XCB_XKB_NEW_KEYBOARD_NOTIFY),
                    XcbEventDispatcher::Filter::xkb(XCB_XKB_MAP_NOTIFY)},
        .onEvent =
            [weak](const xcb_generic_event_t& event) {
                if (const auto alive = weak.lock())
                    alive->handle(event);
            },
        .onConnectionLost =
            [weak] {
                if (const auto alive = weak.lock()) {
                    alive->lost = true;
                    alive->held.clear();
                }
            },
    });
}

HotKeysXcb::~HotKeysXcb() = default;

void HotKeysXcb::setOnWindowManagerReplaced(std::function<void()> replaced) {
    m_state->onManagerReplaced = std::move(replaced);
    if (!m_state->onManagerReplaced)
        m_state->managerSettled.stop();
}

bool HotKeysXcb::isSupported() const {
    return !m_state->isLost();
}

std::expected<std::unique_ptr<HotKeyGrab>, PlatformError> HotKeysXcb::grab(HotKeyCombination combination,
                                                                           std::function<void()> onPressed,
                                                                           std::function<void()> onReleased) {
    Q_ASSERT(isMainThread());
    State& state = *m_state;
    if (state.isLost())
        return std::unexpected(connectionLost());
    if (combination.modifiers & ~quint32(15))
        return std::unexpected(HotKeyMessages::unknownModifiers(combination));
    const auto key = VirtualKeyTable::find(combination.keyCode);
    if (!key)
        return std::unexpected(HotKeyMessages::unknownKey(combination));

    const xcb_keycode_t keycode = state.keycodeOf(key->keysym);
    if (keycode == 0) {
        return std::unexpected(PlatformError{
            QStringLiteral(
                "The key %1 is not on the current keyboard layout, so %2 cannot be a global shortcut; "
                "choose another key.")
                .arg(QString::fromLatin1(key->name), HotKeyMessages::combinationText(combination))});
    }
    const quint16 mask = xModifierMask(combination.modifiers);
    for (const auto& [id, registration] : state.registrations) {
        if (registration.keycode == keycode && registration.modifierMask == mask)
            return std::unexpected(HotKeyMessages::takenInThisApplication(combination));
    }

    State::Taken taken = state.grabVariants(keycode, mask, lockVariants(state.numLockMask));
    if (state.isLost())
        return std::unexpected(connectionLost());
    if (taken.refusal) {
        state.ungrabVariants(keycode, mask, taken.variants);
        if (*taken.refusal == badAccess)
            return std::unexpected(HotKeyMessages::takenByAnotherApplication(combination));
        return std::unexpected(PlatformError{
            QStringLiteral("The X server refused the global shortcut %1 (error %2); choose another shortcut.")
                .arg(HotKeyMessages::combinationText(combination))
                .arg(*taken.refusal)});
    }

    const quint64 id = state.nextId++;
    state.registrations.emplace(id, Registration{key->keysym, mask, keycode, std::move(taken.variants),
                                                 std::move(onPressed), std::move(onReleased)});
    return std::make_unique<HotKeyGrabXcb>(m_state, id);
}

} // namespace talvorn::platform

namespace talvorn::platform {

namespace {

// The keys a search field acts on that type nothing, in Qt's terms.
int qtKeyOf(xcb_keysym_t keysym) {
    switch (keysym) {
    case XK_Return: return Qt::Key_Return;
    case XK_KP_Enter: return Qt::Key_Enter;
    case XK_Escape: return Qt::Key_Escape;
    case XK_BackSpace: return Qt::Key_Backspace;
    case XK_Tab: return Qt::Key_Tab;
    case XK_ISO_Left_Tab: return Qt::Key_Backtab;
    case XK_Delete: case XK_KP_Delete: return Qt::Key_Delete;
    case XK_Up: case XK_KP_Up: return Qt::Key_Up;
    case XK_Down: case XK_KP_Down: return Qt::Key_Down;
    case XK_Left: case XK_KP_Left: return Qt::Key_Left;
    case XK_Right: case XK_KP_Right: return Qt::Key_Right;
    case XK_Home: case XK_KP_Home: return Qt::Key_Home;
    case XK_End: case XK_KP_End: return Qt::Key_End;
    case XK_Page_Up: case XK_KP_Page_Up: return Qt::Key_PageUp;
    case XK_Page_Down: case XK_KP_Page_Down: return Qt::Key_PageDown;
    default: return 0;
    }
}

bool isModifierKey(xcb_keysym_t keysym) {
    return (keysym >= XK_Shift_L && keysym <= XK_Hyper_R) || keysym == XK_ISO_Level3_Shift || keysym == XK_Mode_switch;
}

// Whether `sequence` (an event's low 16 bits) was reached at or after the request numbered `request`.
bool atOrAfter(quint16 sequence, unsigned int request) {
    return qint16(quint16(sequence - quint16(request))) >= 0;
}

} // namespace

class KeyboardHoldXcb final : public KeyboardHold {
public:
    KeyboardHoldXcb(std::shared_ptr<HotKeysXcb::State> state, std::function<void(const HoldKeyPress&)> onPressed)
        : m_state(state),
          m_onPressed(std::move(onPressed)) {}
    ~KeyboardHoldXcb() override { ungrab(); }

    // Takes the keyboard; false when the server refused.
    bool take(std::chrono::milliseconds bound);
    void release() override;
    bool isHeld() const override { return m_held; }

private:
    void handle(const xcb_key_press_event_t& press);
    void handleRelease(const xcb_key_release_event_t& release);
    void ungrab();
    HoldKeyPress translate(const xcb_key_press_event_t& press) const;

    std::weak_ptr<HotKeysXcb::State> m_state;
    std::function<void(const HoldKeyPress&)> m_onPressed;
    std::unique_ptr<XcbEventDispatcher::Subscription> m_subscription;
    QTimer m_bound;
    bool m_held = false;
    // Released while a hot key was still down: the ungrab waits for its release, which would otherwise
    // go to the focused window and leave the hot key held for good.
    bool m_releaseWaits = false;
    // The grab's and the ungrab's request numbers: only presses the server sent between them were held.
    unsigned int m_grabbedAt = 0;
    std::optional<unsigned int> m_releasedAt;
};

bool KeyboardHoldXcb::take(std::chrono::milliseconds bound) {
    const auto state = m_state.lock();
    if (!state || state->isLost())
        return false;
    // A grab kept for an earlier hold is this one's from now on.
    state->keyboardKept.stop();
    xcb_connection_t* c = state->x->get();
    KeyboardHoldXcb* self = this;
    // Subscribed first: a press that follows the grab at once must find the subscription.
    m_subscription = state->x->subscribe(XcbEventDispatcher::Subscriber{
        .filters = {XcbEventDispatcher::Filter::core(XCB_KEY_PRESS), XcbEventDispatcher::Filter::core(XCB_KEY_RELEASE)},
        .onEvent = [self](const xcb_generic_event_t& event) {
            if ((event.response_type & 0x7f) == XCB_KEY_PRESS)
                self->handle(reinterpret_cast<const xcb_key_press_event_t&>(event));
            else
                self->handleRelease(reinterpret_cast<const xcb_key_release_event_t&>(event));
        },
        .onConnectionLost = [self] { self->m_held = false; },
    });
    const xcb_grab_keyboard_cookie_t cookie =
        xcb_grab_keyboard(c, 0, state->x->root(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    m_grabbedAt = cookie.sequence;
    const XcbPointer<xcb_grab_keyboard_reply_t> reply(xcb_grab_keyboard_reply(c, cookie, nullptr));
    state->x->drainSoon();
    if (!reply || reply->status != XCB_GRAB_STATUS_SUCCESS) {
        qCInfo(lcHotKeys) << "The keyboard could not be held (status" << (reply ? int(reply->status) : -1) << ").";
        m_subscription.reset();
        return false;
    }
    m_held = true;
    // Never held unattended: whatever happens to the window it was taken for, the keyboard comes back.
    m_bound.setSingleShot(true);
    QObject::connect(&m_bound, &QTimer::timeout, &m_bound, [self] { self->ungrab(); });
    m_bound.start(bound);
    return true;
}

void KeyboardHoldXcb::release() {
    if (!m_held)
        return;
    const auto state = m_state.lock();
    if (state && !state->isLost() && !state->held.empty() && m_bound.isActive()) {
        m_releaseWaits = true;
        return;
    }
    ungrab();
}

void KeyboardHoldXcb::handleRelease(const xcb_key_release_event_t& release) {
    const auto state = m_state.lock();
    if (!m_releaseWaits || !state)
        return;
    // The hot keys see this release too, before or after this: only the released key may be left.
    if (std::ranges::all_of(state->held, [&](const auto& entry) { return entry.first == release.detail; }))
        ungrab();
}

void KeyboardHoldXcb::ungrab() {
    m_bound.stop();
    m_releaseWaits = false;
    if (!m_held)
        return;
    m_held = false;
    const auto state = m_state.lock();
    if (!state || state->isLost())
        return;
    xcb_connection_t* c = state->x->get();
    if (state->held.empty()) {
        m_releasedAt = xcb_ungrab_keyboard(c, XCB_CURRENT_TIME).sequence;
    } else {
        // Ended (its window closed, or its bound ran out) before a hot key is up: the grab is left to
        // end with that key's release. The hold's part ends here all the same.
        const xcb_get_input_focus_cookie_t mark = xcb_get_input_focus(c);
        xcb_discard_reply(c, mark.sequence);
        m_releasedAt = mark.sequence;
        state->keepKeyboardUntilReleased();
    }
    waitForServer(c);
    // The presses sent before the ungrab are in xcb's queue now: they come from the next turn.
    state->x->drainSoon();
}

void KeyboardHoldXcb::handle(const xcb_key_press_event_t& press) {
    // A hot key's press after the hold, or one that came before it, was never the hold's.
    if (!atOrAfter(press.sequence, m_grabbedAt) || (m_releasedAt && atOrAfter(press.sequence, *m_releasedAt)))
        return;
    const HoldKeyPress key = translate(press);
    if ((key.key != 0 || !key.text.isEmpty()) && m_onPressed)
        m_onPressed(key);
}

HoldKeyPress KeyboardHoldXcb::translate(const xcb_key_press_event_t& press) const {
    HoldKeyPress key;
    const auto state = m_state.lock();
    if (!state || !state->keySymbols)
        return key;
    xcb_key_symbols_t* symbols = state->keySymbols.get();
    const bool shift = press.state & XCB_MOD_MASK_SHIFT;
    const bool caps = press.state & XCB_MOD_MASK_LOCK;
    xcb_keysym_t keysym = xcb_key_symbols_get_keysym(symbols, press.detail, shift ? 1 : 0);
    if (keysym == XCB_NO_SYMBOL)
        keysym = xcb_key_symbols_get_keysym(symbols, press.detail, 0);
    // Keypad digits follow Num Lock, letters Caps Lock.
    if (state->numLockMask && (press.state & state->numLockMask) && xcb_is_keypad_key(keysym))
        keysym = xcb_key_symbols_get_keysym(symbols, press.detail, shift ? 0 : 1);
    if (caps && keysym >= XK_a && keysym <= XK_z)
        keysym = keysym - XK_a + XK_A;
    if (keysym == XCB_NO_SYMBOL || isModifierKey(keysym))
        return key;
    if (press.state & XCB_MOD_MASK_CONTROL)
        key.modifiers |= Qt::ControlModifier;
    if (press.state & XCB_MOD_MASK_1)
        key.modifiers |= Qt::AltModifier;
    if (press.state & XCB_MOD_MASK_4)
        key.modifiers |= Qt::MetaModifier;
    if (shift)
        key.modifiers |= Qt::ShiftModifier;
    key.key = qtKeyOf(keysym);
    if (key.key != 0)
        return key;
    const char32_t character = xkb_keysym_to_utf32(keysym);
    if (character < 0x20 || character == 0x7f)
        return key;
    key.text = QString::fromUcs4(&character, 1);
    // Qt names a character's key by its upper case.
    key.key = int(key.text.toUpper().at(0).unicode());
    if (key.modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        key.text.clear(); // a shortcut, not typing
    return key;
}

std::unique_ptr<KeyboardHold> HotKeysXcb::holdKeyboard(std::function<void(const HoldKeyPress&)> onPressed,
                                                       std::chrono::milliseconds bound) {
    Q_ASSERT(isMainThread());
    auto hold = std::make_unique<KeyboardHoldXcb>(m_state, std::move(onPressed));
    if (!hold->take(bound))
        return nullptr;
    return hold;
}

} // namespace talvorn::platform
