#include "platform/keyboard/KeyboardStateX11.h"

#include "platform/x11/XcbEventDispatcher.h"

#include <cstdlib>
#include <utility>
// xkb.h names a structure field `explicit`, which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

namespace talvorn::platform {

KeyboardStateX11::KeyboardStateX11(std::shared_ptr<XcbEventDispatcher> x,
                                   std::optional<bool> shiftHeldAtLaunch)
    : m_x(std::move(x))
    , m_shiftHeldAtLaunch(shiftHeldAtLaunch) {}

KeyboardStateX11::~KeyboardStateX11() = default;

bool KeyboardStateX11::isConnected() const {
    return m_x && !m_x->isLost();
}

bool KeyboardStateX11::isShiftHeld() const {
    if (!isConnected())
        return false;
    // Once only: a later ask is about a later moment.
    if (const std::optional<bool> atLaunch = std::exchange(m_shiftHeldAtLaunch, std::nullopt))
        return *atLaunch;
    xcb_connection_t* connection = m_x->get();
    std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)> reply(
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, m_x->root()), nullptr), &std::free);
    // The round trip may have read events that arrived before its answer.
    m_x->drainSoon();
    return reply && (reply->mask & XCB_KEY_BUT_MASK_SHIFT) != 0;
}

bool KeyboardStateX11::isCapsLockOn() const {
    if (!isConnected())
        return false;
    xcb_connection_t* connection = m_x->get();
    std::unique_ptr<xcb_xkb_get_state_reply_t, decltype(&std::free)> reply(
        xcb_xkb_get_state_reply(connection, xcb_xkb_get_state(connection, XCB_XKB_ID_USE_CORE_KBD), nullptr),
        &std::free);
    m_x->drainSoon();
    return reply && (reply->lockedMods & XCB_MOD_MASK_LOCK) != 0;
}

namespace {

class CapsLockWatchX11 final : public KeyboardState::Watch {
public:
    std::unique_ptr<XcbEventDispatcher::Subscription> subscription;
};

} // namespace

std::unique_ptr<KeyboardState::Watch> KeyboardStateX11::watchCapsLock(std::function<void(bool on)> changed) {
    if (!isConnected())
        return nullptr;
    auto watch = std::make_unique<CapsLockWatchX11>();
    XcbEventDispatcher::Subscriber subscriber;
    subscriber.filters = {XcbEventDispatcher::Filter::xkb(XCB_XKB_STATE_NOTIFY)};
    subscriber.onEvent = [changed = std::move(changed)](const xcb_generic_event_t& event) {
        const auto& state = reinterpret_cast<const xcb_xkb_state_notify_event_t&>(event);
        // Every state change arrives (groups, latched and held modifiers too); a change of the locked
        // modifiers may be Num Lock's, so the watcher compares with what it knew.
        if ((state.changed & XCB_XKB_STATE_PART_MODIFIER_LOCK) == 0)
            return;
        changed((state.lockedMods & XCB_MOD_MASK_LOCK) != 0);
    };
    watch->subscription = m_x->subscribe(std::move(subscriber));
    return watch;
}

} // namespace talvorn::platform
