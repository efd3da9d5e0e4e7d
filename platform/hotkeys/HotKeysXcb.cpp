#include "platform/hotkeys/HotKeysXcb.h"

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
// xkb.h names a structure field `explicit`, which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <algorithm>
#include <cstdlib>
#include <map>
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
        : x(std::move(x)) {}

    std::shared_ptr<XcbEventDispatcher> x;
    std::unique_ptr<XcbEventDispatcher::Subscription> subscription;
    std::unique_ptr<xcb_key_symbols_t, KeySymbolsDeleter> keySymbols;
    quint16 numLockMask = 0;
    bool lost = false;
    std::map<quint64, Registration> registrations;
    // Held keys by keycode, so a release is delivered whatever modifiers went up before it.
    std::map<xcb_keycode_t, quint64> held;
    quint64 nextId = 1;
    bool remapScheduled = false;
    // Receives the merged remapping; gone with the state, so a queued remapping finds nothing.
    std::unique_ptr<QObject> context = std::make_unique<QObject>();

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
    // The checks are round trips: events that came with their answers wait in xcb's queue.
    x->drainSoon();
    return taken;
}

void HotKeysXcb::State::ungrabVariants(xcb_keycode_t keycode, quint16 mask,
                                       const std::vector<quint16>& variants) {
    if (keycode == 0 || variants.empty())
        return;
    for (const quint16 variant : variants)
        xcb_ungrab_key(x->get(), keycode, x->root(), quint16(mask | variant));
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
        const auto registration = registrations.find(id);
        if (registration == registrations.end())
            return;
        if (const auto onReleased = registration->second.onReleased)
            onReleased();
        return;
    }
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

void HotKeysXcb::State::release(quint64 id) {
    const auto registration = registrations.find(id);
    if (registration == registrations.end())
        return;
    if (!isLost())
        ungrabVariants(registration->second.keycode, registration->second.modifierMask,
                       registration->second.variants);
    std::erase_if(held, [id](const auto& entry) { return entry.second == id; });
    registrations.erase(registration);
}

HotKeysXcb::HotKeysXcb(std::shared_ptr<XcbEventDispatcher> x)
    : m_state(std::make_shared<State>(std::move(x))) {
    Q_ASSERT(isMainThread());
    State& state = *m_state;
    state.readMapping();
    const std::weak_ptr<State> weak = m_state;
    state.subscription = state.x->subscribe(XcbEventDispatcher::Subscriber{
        .filters = {XcbEventDispatcher::Filter::core(XCB_KEY_PRESS),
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
