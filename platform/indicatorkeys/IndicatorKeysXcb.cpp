/*
 * Takes the volume and brightness keys with passive grabs on the X root window and turns their key
 * events into presses for a callback. A call to grab() finds each key's key code, requests every
 * modifier and lock combination, then waits for the server's verdict on all of them before it
 * subscribes to events. The outcome is all or nothing: one refusal releases whatever was obtained.
 * The returned object owns both the grabs and the subscription, and its destructor undoes them in
 * that dependency order.
 */
#include "platform/indicatorkeys/IndicatorKeysXcb.h"

#include "platform/x11/XcbEventDispatcher.h"
#include "platform/x11/XcbKeyGrabs.h"

#include <QHash>
#include <QSet>
#include <array>
#include <cstdlib>
#include <vector>

namespace talvorn::platform {

namespace {

xcb_keysym_t keysym(IndicatorKeys::Key key) {
    switch (key) {
    case IndicatorKeys::Key::volumeUp:
        return 0x1008FF13; // XF86AudioRaiseVolume
    case IndicatorKeys::Key::volumeDown:
        return 0x1008FF11; // XF86AudioLowerVolume
    case IndicatorKeys::Key::mute:
        return 0x1008FF12; // XF86AudioMute
    case IndicatorKeys::Key::brightnessUp:
        return 0x1008FF02; // XF86MonBrightnessUp
    case IndicatorKeys::Key::brightnessDown:
        return 0x1008FF03; // XF86MonBrightnessDown
    }
    // Reached only by a value outside the enum; 0 is X's NoSymbol.
    return 0;
}

// The modifier sets a key is taken with: alone, Shift, Shift and Alt.
constexpr std::array<quint16, 3> takenModifiers{0, XCB_MOD_MASK_SHIFT, XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_1};

// One granted or requested combination, kept because ungrabbing needs the same key code and
// modifier mask.
struct Grabbed {
    xcb_keycode_t keycode = 0;
    quint16 modifiers = 0;
};

class XcbGrab final : public IndicatorKeys::Grab {
public:
    XcbGrab(std::weak_ptr<XcbEventDispatcher> x, std::vector<Grabbed> grabbed)
        : m_x(std::move(x))
        , m_grabbed(std::move(grabbed)) {}
    ~XcbGrab() override {
        // The subscriber holds a raw pointer to this object, so it must go before anything else
        // does.
        subscription.reset();
        const auto x = m_x.lock();
        // With the connection gone there is nothing left to ungrab.
        if (!x || x->isLost())
            return;
        for (const Grabbed& g : m_grabbed)
            xcb_ungrab_key(x->get(), g.keycode, x->root(), g.modifiers);
        // A round trip: once this returns the keys are free for whoever asks next.
        std::free(xcb_get_input_focus_reply(x->get(), xcb_get_input_focus(x->get()), nullptr));
        x->drainSoon();
    }

    std::unique_ptr<XcbEventDispatcher::Subscription> subscription;
    QHash<xcb_keycode_t, IndicatorKeys::Key> keys;
    // Key codes now down, used to tell a repeat from a first press.
    QSet<xcb_keycode_t> held;

private:
    // Weak, so an outstanding grab does not keep the connection alive.
    std::weak_ptr<XcbEventDispatcher> m_x;
    std::vector<Grabbed> m_grabbed;
};

} // namespace

IndicatorKeysXcb::IndicatorKeysXcb(std::shared_ptr<XcbEventDispatcher> x)
    : m_x(std::move(x)) {}

IndicatorKeysXcb::~IndicatorKeysXcb() = default;

bool IndicatorKeysXcb::isSupported() const { return m_x && !m_x->isLost(); }

std::expected<std::unique_ptr<IndicatorKeys::Grab>, PlatformError>
IndicatorKeysXcb::grab(const QList<Key>& keys, std::function<void(const Press&)> pressed) {
    if (!isSupported())
        return std::unexpected(PlatformError{QStringLiteral("The volume and brightness keys can't be taken in this session.")});
    xcb_connection_t* c = m_x->get();
    std::unique_ptr<xcb_key_symbols_t, decltype(&xcb_key_symbols_free)> symbols(xcb_key_symbols_alloc(c),
                                                                                &xcb_key_symbols_free);
    const quint16 numLock = numLockModifier(c, symbols.get());
    QHash<xcb_keycode_t, Key> codes;
    std::vector<Grabbed> grabbed;
    std::vector<xcb_void_cookie_t> cookies;
    for (const Key key : keys) {
        const xcb_keycode_t keycode = grabKeycode(symbols.get(), keysym(key));
        // A keyboard without the key has nothing to take.
        if (keycode == 0)
            continue;
        codes.insert(keycode, key);
        // A passive grab matches the modifier state exactly, so each set needs one request per
        // lock variant: Shift with Caps Lock is 0x1 | 0x2 = 0x3, which a grab for 0x1 alone would
        // miss.
        for (const quint16 modifiers : takenModifiers) {
            for (const quint16 lock : lockVariants(numLock)) {
                const quint16 mask = modifiers | lock;
                cookies.push_back(xcb_grab_key_checked(c, 0, m_x->root(), mask, keycode, XCB_GRAB_MODE_ASYNC,
                                                       XCB_GRAB_MODE_ASYNC));
                grabbed.push_back({keycode, mask});
            }
        }
    }
    bool refused = false;
    // Every cookie is checked even after a refusal, so that no error is left unclaimed on the
    // connection.
    for (const xcb_void_cookie_t cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
            refused = true;
            std::free(error);
        }
    }
    // Waiting for replies can move events from the socket into xcb's own queue, where no new
    // socket activity would announce them.
    m_x->drainSoon();
    // Built before the verdict is acted on, so that its destructor does the releasing on refusal.
    // Ungrabbing a combination that was refused has no effect.
    auto grab = std::make_unique<XcbGrab>(m_x, std::move(grabbed));
    if (refused) {
        // Released at once: a half-held set of keys would take some presses and lose others.
        grab.reset();
        return std::unexpected(PlatformError{
            QStringLiteral("Another program already uses the volume and brightness keys."), PlatformError::Reason::refused});
    }
    grab->keys = codes;
    // The heap object keeps its address when the unique_ptr is moved out, so the subscriber can
    // hold this pointer.
    XcbGrab* raw = grab.get();
    XcbEventDispatcher::Subscriber subscriber;
    subscriber.filters = {XcbEventDispatcher::Filter::core(XCB_KEY_PRESS), XcbEventDispatcher::Filter::core(XCB_KEY_RELEASE)};
    subscriber.onEvent = [raw, pressed = std::move(pressed)](const xcb_generic_event_t& event) {
        const auto& key = reinterpret_cast<const xcb_key_press_event_t&>(event);
        const auto found = raw->keys.constFind(key.detail);
        if (found == raw->keys.cend())
            return;
        // The top bit only marks events sent by another client, so it is masked off. Releases
        // share the press event's layout, which makes the cast above valid for both.
        if ((event.response_type & 0x7f) == XCB_KEY_RELEASE) {
            raw->held.remove(key.detail);
            return;
        }
        // With detectable auto-repeat a held key comes as presses without releases between.
        const bool repeat = raw->held.contains(key.detail);
        raw->held.insert(key.detail);
        // Shift gives shift, Shift with Alt gives fine instead, and neither gives neither; the
        // lock bits are ignored.
        const bool shift = (key.state & XCB_MOD_MASK_SHIFT) != 0;
        const bool alt = (key.state & XCB_MOD_MASK_1) != 0;
        pressed(Press{*found, shift && !alt, shift && alt, repeat});
    };
    raw->subscription = m_x->subscribe(std::move(subscriber));
    return std::unique_ptr<Grab>(std::move(grab));
}

} // namespace talvorn::platform
