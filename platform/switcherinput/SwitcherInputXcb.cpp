/*
 * Turns X11 key grabs and events into the calls of a window switcher's handlers. A shortcut is
 * grabbed on the root in its lock variants, with and without Shift; its press makes take() grab
 * the whole keyboard, and later keys go through pressed() and released() until letGo(), the time
 * limit or a lost connection ends the hold. A layout change moves the grabs to the new key codes.
 * All of this lives in a shared State that callbacks and grab handles reach weakly, on the main
 * thread; only the mutex-guarded latch is shared with a watchdog thread.
 */
#include "platform/switcherinput/SwitcherInputXcb.h"

#include "platform/hotkeys/FrameKeyGrabs.h"
#include "platform/hotkeys/HotKeyMessages.h"
#include "platform/hotkeys/VirtualKeyTable.h"
#include "platform/keyboard/KeyPosition.h"
#include "platform/x11/XcbEventDispatcher.h"
#include "platform/x11/XcbKeyGrabs.h"

#include <QLoggingCategory>
#include <QTimer>
#include <X11/keysym.h>
#include <xcb/xcb_keysyms.h>
// xkb.h names a structure field `explicit`, which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace talvorn::platform {

namespace {

Q_LOGGING_CATEGORY(lcSwitcherInput, "talvorn.SwitcherInput")

using Clock = std::chrono::steady_clock;

// xcb allocates replies and errors with malloc, so they must go back through free, not delete.
struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;
struct KeySymbolsDeleter {
    void operator()(xcb_key_symbols_t* symbols) const { xcb_key_symbols_free(symbols); }
};

// The X11 error for a key combination that another client has already grabbed.
constexpr quint8 badAccess = 10;
// The low eight bits of an event's state are the modifiers; the bits above them are pointer
// buttons and would spoil an exact comparison.
constexpr quint16 modifierBits = 0xff;
// How often a running hold is checked for the time limit and for a release by the watchdog, so
// either is noticed up to about this much late.
constexpr std::chrono::milliseconds holdCheck{250};

// The values of `from` that are (inOther) or are not in `other`, in their order.
std::vector<quint16> filtered(const std::vector<quint16>& from, const std::vector<quint16>& other, bool inOther) {
    std::vector<quint16> result;
    for (const quint16 value : from) {
        // With from {0, 2, 16} and other {0, 2}, inOther true gives {0, 2} and false gives {16}.
        if ((std::ranges::find(other, value) != other.end()) == inOther)
            result.push_back(value);
    }
    return result;
}

// Translates X modifier bits to the HotKeyCombination bits, reading Mod4 as Super and Mod1 as Alt.
// Lock, Num Lock and the remaining bits are dropped: 0x43 (Mod4, Lock, Shift) becomes 1 + 8 = 9.
quint32 modifiersOf(quint16 state) {
    quint32 bits = 0;
    if (state & XCB_MOD_MASK_4)
        bits |= HotKeyCombination::command;
    if (state & XCB_MOD_MASK_1)
        bits |= HotKeyCombination::option;
    if (state & XCB_MOD_MASK_CONTROL)
        bits |= HotKeyCombination::control;
    if (state & XCB_MOD_MASK_SHIFT)
        bits |= HotKeyCombination::shift;
    return bits;
}

// The modifier a modifier key stands for; 0 for any other key.
quint32 modifierOfKey(xcb_keysym_t keysym) {
    switch (keysym) {
    case XK_Super_L:
    case XK_Super_R:
    case XK_Hyper_L:
    case XK_Hyper_R:
        return HotKeyCombination::command;
    case XK_Alt_L:
    case XK_Alt_R:
    case XK_Meta_L:
    case XK_Meta_R:
    case XK_ISO_Level3_Shift:
        return HotKeyCombination::option;
    case XK_Control_L:
    case XK_Control_R:
        return HotKeyCombination::control;
    case XK_Shift_L:
    case XK_Shift_R:
        return HotKeyCombination::shift;
    default:
        return 0;
    }
}

// What the hang watchdog's thread needs to let the keyboard go: the connection (xcb is thread-safe)
// and whether a hold is on. Cleared when the backend goes, so a late call does nothing.
struct EmergencyLatch {
    std::mutex mutex;
    xcb_connection_t* connection = nullptr;
    bool holding = false;
    bool releasedElsewhere = false;

    // Runs on any thread. The mutex is kept through the ungrab so the main thread cannot clear the
    // connection meanwhile. No handler is called from here; the flag left behind lets checkHold()
    // report the loss on the main thread once it runs again.
    void release() {
        std::lock_guard lock(mutex);
        if (!connection || !holding)
            return;
        xcb_ungrab_keyboard(connection, XCB_CURRENT_TIME);
        // No reply is awaited, so without the flush the request could stay in xcb's buffer and the
        // keyboard stay held.
        xcb_flush(connection);
        holding = false;
        releasedElsewhere = true;
    }
};

// One grabbed shortcut. The keysym is its lasting identity, while the key code is derived from the
// current layout and is 0 while no key carries the keysym. The mask never includes Shift; the two
// variant lists hold only the lock bits the server granted, for the plain and the shifted grab, so
// exactly those are ungrabbed later.
struct Registration {
    int id = 0;
    xcb_keysym_t keysym = 0;
    quint16 mask = 0;
    xcb_keycode_t keycode = 0;
    std::vector<quint16> variants;
    std::vector<quint16> shiftVariants;
};

} // namespace

// Must be owned by a shared_ptr, because scheduleRemap() takes a weak pointer to itself.
struct SwitcherInputXcb::State : std::enable_shared_from_this<State> {
    // The parameter is moved from before frames is built, so frames must take the member, which is
    // declared ahead of it and therefore already set.
    explicit State(std::shared_ptr<XcbEventDispatcher> x)
        : x(std::move(x))
        , frames(this->x) {}

    std::shared_ptr<XcbEventDispatcher> x;
    std::unique_ptr<XcbEventDispatcher::Subscription> subscription;
    // Every grab held on the root is held on the top-level windows too (FrameKeyGrabs says why).
    FrameKeyGrabs frames;
    std::unique_ptr<xcb_key_symbols_t, KeySymbolsDeleter> keySymbols;
    quint16 numLockMask = 0;
    xcb_atom_t activeWindowAtom = XCB_ATOM_NONE;
    xcb_atom_t currentDesktopAtom = XCB_ATOM_NONE;
    // Set when there was no usable connection at construction or when it broke later; it is not
    // reset.
    bool lost = false;
    Handlers handlers;
    std::map<quint64, Registration> registrations;
    // Counts up and is not reused, so an old grab handle cannot release a newer registration.
    quint64 nextKey = 1;
    // The main thread's view of the hold. After an emergency release it stays true until
    // checkHold() sees the latch's flag.
    bool holding = false;
    quint32 modifiers = 0;
    Clock::time_point lastKey;
    std::shared_ptr<EmergencyLatch> latch = std::make_shared<EmergencyLatch>();
    std::unique_ptr<QTimer> holdTimer;
    bool remapScheduled = false;
    // Receives the merged remapping; gone with the state, so a queued remapping finds nothing.
    std::unique_ptr<QObject> context = std::make_unique<QObject>();

    // The order matters: without a dispatcher the constructor sets lost, and the null pointer is
    // then not followed.
    bool isLost() const { return lost || x->isLost(); }
    void readMapping();
    xcb_keycode_t keycodeOf(xcb_keysym_t keysym) const;
    std::vector<quint16> grabVariants(xcb_keycode_t keycode, quint16 mask, const std::vector<quint16>& variants,
                                      std::optional<quint8>& refusal);
    void scheduleRemap();
    void remap();
    // Moves one set of lock variants of a grab to the key and Num Lock bit of the new mapping.
    void regrab(xcb_keycode_t from, xcb_keycode_t to, quint16 mask, std::vector<quint16>& held,
                const std::vector<quint16>& variants);
    void ungrab(xcb_keycode_t keycode, quint16 mask, const std::vector<quint16>& variants);
    void release(quint64 key);
    bool take(xcb_timestamp_t time);
    void letGo();
    void readModifiers(xcb_query_pointer_cookie_t asked);
    void handle(const xcb_generic_event_t& event);
    void pressed(const xcb_key_press_event_t& press);
    void released(const xcb_key_release_event_t& release);
    void propertyChanged(const xcb_property_notify_event_t& notify);
    void checkHold();
    void lose();
};

namespace {

// The caller's ownership of a shortcut: destroying it ungrabs the keys. If the backend went first,
// the weak pointer is empty and nothing happens.
class ShortcutGrabXcb final : public HotKeyGrab {
public:
    ShortcutGrabXcb(std::weak_ptr<SwitcherInputXcb::State> state, quint64 key)
        : m_state(std::move(state))
        , m_key(key) {}
    ~ShortcutGrabXcb() override {
        if (const auto state = m_state.lock())
            state->release(m_key);
    }

private:
    std::weak_ptr<SwitcherInputXcb::State> m_state;
    quint64 m_key;
};

} // namespace

void SwitcherInputXcb::State::readMapping() {
    keySymbols.reset(xcb_key_symbols_alloc(x->get()));
    // Uses the table just loaded, so the symbols must be replaced first; both have to describe the
    // same mapping.
    numLockMask = numLockModifier(x->get(), keySymbols.get());
}

xcb_keycode_t SwitcherInputXcb::State::keycodeOf(xcb_keysym_t keysym) const {
    // Callers treat 0 as a key that is not on the layout.
    return grabKeycode(keySymbols.get(), keysym);
}

// Tries to grab the key once per lock variant, since X matches a grab's modifiers exactly and a
// lit Caps Lock would otherwise hide the shortcut. Returns the variants granted; the caller
// decides whether a partial result is kept (regrab) or undone (grabShortcut).
std::vector<quint16> SwitcherInputXcb::State::grabVariants(xcb_keycode_t keycode, quint16 mask,
                                                           const std::vector<quint16>& variants,
                                                           std::optional<quint8>& refusal) {
    xcb_connection_t* c = x->get();
    std::vector<xcb_void_cookie_t> cookies;
    // All requests are sent before the first check, so the variants share one wait for the server
    // instead of one each.
    for (const quint16 variant : variants)
        cookies.push_back(xcb_grab_key_checked(c, 1, x->root(), quint16(mask | variant), keycode,
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    std::vector<quint16> taken;
    for (std::size_t i = 0; i < cookies.size(); ++i) {
        const Reply<xcb_generic_error_t> error(xcb_request_check(c, cookies[i]));
        // BadAccess wins over other errors because it has its own message: errors 2 then 10 leave
        // 10, and 10 then 2 leave 10 as well.
        if (!error)
            taken.push_back(variants[i]);
        else if (!refusal || error->error_code == badAccess)
            refusal = error->error_code;
    }
    // Only what the root was granted is repeated on the windows, so ungrab() can remove the same
    // pairs.
    for (const quint16 variant : taken)
        frames.add(keycode, quint16(mask | variant));
    if (!taken.empty())
        frames.checkModifierKeys(keySymbols.get(), mask);
    // Waiting for a reply can pull events off the socket into xcb's queue, where no new socket
    // activity would announce them. The same holds after the other round trips here.
    x->drainSoon();
    return taken;
}

void SwitcherInputXcb::State::ungrab(xcb_keycode_t keycode, quint16 mask, const std::vector<quint16>& variants) {
    if (isLost())
        return;
    for (const quint16 variant : variants) {
        frames.remove(keycode, quint16(mask | variant));
        xcb_ungrab_key(x->get(), keycode, x->root(), quint16(mask | variant));
    }
    // Whoever releases a key must know the server has let go of it before saying so.
    std::free(xcb_get_input_focus_reply(x->get(), xcb_get_input_focus(x->get()), nullptr));
    x->drainSoon();
}

void SwitcherInputXcb::State::scheduleRemap() {
    // A layout switch sends a burst of notifications; the keys are grabbed again once, after the last.
    if (remapScheduled)
        return;
    remapScheduled = true;
    // The zero timer runs after the events already being handled. The flag is cleared before the
    // work, so a notification from then on schedules a new pass.
    QTimer::singleShot(0, context.get(), [weak = weak_from_this()] {
        if (const auto state = weak.lock()) {
            state->remapScheduled = false;
            state->remap();
        }
    });
}

// Compares the variants held with those wanted and changes only the difference. If Num Lock moves
// from bit 16 to 32, held {0, 2, 16, 18} against wanted {0, 2, 32, 34} keeps {0, 2}, ungrabs {16,
// 18} and grabs {32, 34}. A changed key code keeps nothing, and a code of 0 in "to" only ungrabs.
// A variant refused earlier counts as missing and is tried again.
void SwitcherInputXcb::State::regrab(xcb_keycode_t from, xcb_keycode_t to, quint16 mask, std::vector<quint16>& held,
                                     const std::vector<quint16>& variants) {
    // A key that stayed keeps the variants it still needs, so the shortcut is never free in between.
    const std::vector<quint16> kept = from != to ? std::vector<quint16>{} : filtered(held, variants, true);
    const std::vector<quint16> missing = to == 0 ? std::vector<quint16>{} : filtered(variants, kept, false);
    const std::vector<quint16> unneeded = filtered(held, kept, false);
    if (missing.empty() && unneeded.empty())
        return;
    if (from != 0)
        ungrab(from, mask, unneeded);
    std::optional<quint8> refusal;
    const std::vector<quint16> taken =
        missing.empty() ? std::vector<quint16>{} : grabVariants(to, mask, missing, refusal);
    // Records what the server really granted, not what was asked for, so a later release matches
    // it.
    held = kept;
    held.insert(held.end(), taken.begin(), taken.end());
    if (refusal)
        qCWarning(lcSwitcherInput) << "After a keyboard layout change the X server refused part of the switcher's "
                                      "grab on key code"
                                   << to << "(error" << *refusal << ").";
}

// Moves every registration to the key that now carries its keysym. A shortcut whose key has
// vanished stays registered with key code 0 and is grabbed again when a later layout has the key.
void SwitcherInputXcb::State::remap() {
    if (isLost())
        return;
    readMapping();
    const std::vector<quint16> variants = lockVariants(numLockMask);
    for (auto& [key, registration] : registrations) {
        const xcb_keycode_t keycode = keycodeOf(registration.keysym);
        regrab(registration.keycode, keycode, registration.mask, registration.variants, variants);
        regrab(registration.keycode, keycode, quint16(registration.mask | XCB_MOD_MASK_SHIFT),
               registration.shiftVariants, variants);
        if (keycode == 0 && registration.keycode != 0)
            qCWarning(lcSwitcherInput) << "After a keyboard layout change the key of keysym" << Qt::hex
                                       << registration.keysym
                                       << "is not on the layout; the switcher's shortcut waits for it.";
        // Updated only after both regrabs, which need the old code to know what to ungrab.
        registration.keycode = keycode;
    }
}

void SwitcherInputXcb::State::release(quint64 key) {
    const auto found = registrations.find(key);
    if (found == registrations.end())
        return;
    const Registration& registration = found->second;
    // With key code 0 the grabs were already dropped by remap(), so only the record is left to
    // erase.
    if (registration.keycode != 0) {
        ungrab(registration.keycode, registration.mask, registration.variants);
        ungrab(registration.keycode, quint16(registration.mask | XCB_MOD_MASK_SHIFT), registration.shiftVariants);
    }
    registrations.erase(found);
}

// Grabs the whole keyboard and starts the hold; true when it is held, including when it already
// was. A shortcut's own grab ends with its key's release, so this one has to replace it for the
// session to last. On failure nothing of the hold's state changes.
bool SwitcherInputXcb::State::take(xcb_timestamp_t time) {
    if (isLost())
        return false;
    if (holding)
        return true;
    xcb_connection_t* c = x->get();
    // The modifiers are asked in the same round trip as the grab: the server answers them after the
    // grab is in place, so a later change of a modifier comes to the grab as an event. On a busy
    // machine each round trip waits for a processor twice, and this one is on the way to the panel.
    xcb_grab_keyboard_cookie_t grab =
        xcb_grab_keyboard(c, 0, x->root(), time, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    xcb_query_pointer_cookie_t pointer = xcb_query_pointer(c, x->root());
    Reply<xcb_grab_keyboard_reply_t> reply(xcb_grab_keyboard_reply(c, grab, nullptr));
    // The key press's time can lag the server's last grab time after a burst of events.
    if (reply && reply->status == XCB_GRAB_STATUS_INVALID_TIME) {
        // This answer may describe the modifiers from before the successful grab, so it is thrown
        // away and asked again behind the second attempt.
        xcb_discard_reply(c, pointer.sequence);
        grab = xcb_grab_keyboard(c, 0, x->root(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        pointer = xcb_query_pointer(c, x->root());
        reply.reset(xcb_grab_keyboard_reply(c, grab, nullptr));
    }
    x->drainSoon();
    if (!reply || reply->status != XCB_GRAB_STATUS_SUCCESS) {
        // An answer nobody collects would stay queued in xcb, so it is discarded on this path too.
        xcb_discard_reply(c, pointer.sequence);
        qCWarning(lcSwitcherInput) << "The keyboard could not be held for the switcher (status"
                                   << (reply ? int(reply->status) : -1) << ").";
        return false;
    }
    holding = true;
    // Starts the time limit from the hold itself, for a session in which no further key arrives.
    lastKey = Clock::now();
    {
        std::lock_guard lock(latch->mutex);
        latch->holding = true;
        // A flag left from an earlier hold would make checkHold() end this one at once.
        latch->releasedElsewhere = false;
    }
    readModifiers(pointer);
    holdTimer->start();
    return true;
}

// Ends a hold at the owner's wish or from lose(), without calling a handler. Repeated calls do
// nothing.
void SwitcherInputXcb::State::letGo() {
    if (!holding)
        return;
    holding = false;
    holdTimer->stop();
    {
        std::lock_guard lock(latch->mutex);
        // From here the watchdog finds no hold and leaves the keyboard alone.
        latch->holding = false;
    }
    if (!isLost()) {
        xcb_ungrab_keyboard(x->get(), XCB_CURRENT_TIME);
        xcb_flush(x->get());
    }
}

void SwitcherInputXcb::State::readModifiers(xcb_query_pointer_cookie_t asked) {
    xcb_connection_t* c = x->get();
    const Reply<xcb_query_pointer_reply_t> pointer(xcb_query_pointer_reply(c, asked, nullptr));
    x->drainSoon();
    // Without a reply the last known modifiers stay as they are.
    if (pointer)
        modifiers = modifiersOf(pointer->mask);
}

void SwitcherInputXcb::State::lose() {
    // The hold ends first, so the handler already sees the keyboard as free and may start a new
    // hold.
    letGo();
    // Handlers are copied before they are called, here and below, so one that calls setHandlers()
    // does not destroy the function it is running in.
    if (const auto onHoldLost = handlers.onHoldLost)
        onHoldLost();
}

// Called by the timer while a hold is on. The watchdog's release is looked at before the time
// limit, because then the keyboard is already free and must not be ungrabbed or reported a second
// time.
void SwitcherInputXcb::State::checkHold() {
    if (!holding)
        return;
    bool releasedElsewhere = false;
    {
        std::lock_guard lock(latch->mutex);
        releasedElsewhere = latch->releasedElsewhere;
        latch->releasedElsewhere = false;
    }
    if (releasedElsewhere) {
        qCWarning(lcSwitcherInput) << "The keyboard was let go while the application did not respond.";
        holding = false;
        holdTimer->stop();
        if (const auto onHoldLost = handlers.onHoldLost)
            onHoldLost();
        return;
    }
    if (Clock::now() - lastKey >= holdTimeLimit) {
        qCInfo(lcSwitcherInput) << "The keyboard was let go after" << holdTimeLimit.count() << "seconds without a key.";
        lose();
    }
}

void SwitcherInputXcb::State::handle(const xcb_generic_event_t& event) {
    // The top bit marks events sent by another client rather than the server; it is masked off to
    // get the type.
    switch (event.response_type & 0x7f) {
    case XCB_KEY_PRESS:
        pressed(reinterpret_cast<const xcb_key_press_event_t&>(event));
        return;
    case XCB_KEY_RELEASE:
        released(reinterpret_cast<const xcb_key_release_event_t&>(event));
        return;
    case XCB_PROPERTY_NOTIFY:
        propertyChanged(reinterpret_cast<const xcb_property_notify_event_t&>(event));
        return;
    case XCB_MAPPING_NOTIFY:
        // A new pointer button order does not affect key codes or the Num Lock bit.
        if (reinterpret_cast<const xcb_mapping_notify_event_t&>(event).request != XCB_MAPPING_POINTER)
            scheduleRemap();
        return;
    default:
        // XKB's new-keyboard and map notifications: a layout was switched or loaded.
        scheduleRemap();
        return;
    }
}

// Handles a press both when the keyboard is free and while it is held. Lock bits are removed and
// Shift is split off as the direction: state 0x43 becomes 0x41, then Shift is true and the rest,
// 0x40, must equal a registration's mask exactly.
void SwitcherInputXcb::State::pressed(const xcb_key_press_event_t& press) {
    const quint16 state = press.state & modifierBits & ~(XCB_MOD_MASK_LOCK | numLockMask);
    const bool shift = state & XCB_MOD_MASK_SHIFT;
    const quint16 withoutShift = state & ~XCB_MOD_MASK_SHIFT;
    const Registration* shortcut = nullptr;
    for (const auto& [key, registration] : registrations) {
        if (registration.keycode == press.detail && registration.mask == withoutShift)
            shortcut = &registration;
    }

    if (!holding) {
        // Only a grabbed shortcut reaches us while the keyboard is free.
        if (!shortcut)
            return;
        // Copied out first, since the handler may drop the grab and with it the registration.
        const int id = shortcut->id;
        const quint32 wanted = modifiersOf(shortcut->mask);
        // The hold is tried before the handler runs, but the shortcut is reported even when it
        // fails.
        take(press.time);
        if (const auto onShortcut = handlers.onShortcut)
            onShortcut(id, shift);
        // A quick tap: the modifiers were up before the hold began, so no release will come.
        if (holding && (modifiers & wanted) != wanted) {
            // If Super (1) was wanted and the query found 0, the handler hears 0 now and can
            // finish the session as if the release had been seen. The hold is tested after
            // onShortcut, which may have ended it.
            if (const auto onModifiers = handlers.onModifiers)
                onModifiers(modifiers);
        }
        return;
    }

    // Repeats and modifier presses count as activity too, so they push the time limit back.
    lastKey = Clock::now();
    if (shortcut) {
        if (const auto onShortcut = handlers.onShortcut)
            onShortcut(shortcut->id, shift);
        return;
    }
    // Column 1 is the shifted symbol; a key without one falls back to its plain symbol.
    const int column = shift ? 1 : 0;
    xcb_keysym_t keysym = keySymbols ? xcb_key_symbols_get_keysym(keySymbols.get(), press.detail, column) : 0;
    if (keysym == XCB_NO_SYMBOL && keySymbols)
        keysym = xcb_key_symbols_get_keysym(keySymbols.get(), press.detail, 0);
    if (const quint32 modifier = modifierOfKey(keysym)) {
        // A press event carries the state from before the press, so the new modifier is added:
        // Shift pressed under Super gives 1 | 8 = 9.
        modifiers = modifiersOf(state) | modifier;
        if (const auto onModifiers = handlers.onModifiers)
            onModifiers(modifiers);
        return;
    }
    HeldKey key;
    key.modifiers = modifiersOf(state);
    switch (keysym) {
    case XK_Escape:
        key.kind = HeldKey::Kind::escape;
        break;
    case XK_Return:
        key.kind = HeldKey::Kind::returnKey;
        break;
    case XK_KP_Enter:
        key.kind = HeldKey::Kind::keypadEnter;
        break;
    case XK_Left:
    case XK_KP_Left:
        key.kind = HeldKey::Kind::left;
        break;
    case XK_Right:
    case XK_KP_Right:
        key.kind = HeldKey::Kind::right;
        break;
    case XK_Up:
    case XK_KP_Up:
        key.kind = HeldKey::Kind::up;
        break;
    case XK_Down:
    case XK_KP_Down:
        key.kind = HeldKey::Kind::down;
        break;
    case XK_BackSpace:
        key.kind = HeldKey::Kind::backspace;
        break;
    default:
        // Needs Control alone: with Shift as well the modifiers are 12 and the key arrives as
        // text.
        if ((keysym == XK_f || keysym == XK_F) && key.modifiers == HotKeyCombination::control) {
            key.kind = HeldKey::Kind::find;
            break;
        }
        // Keys without a character yield 0, and Tab or Delete yield control codes; these stay
        // "other". Control+A is still text, told apart by its modifiers.
        if (const char32_t code = xkb_keysym_to_utf32(keysym); code >= 0x20 && code != 0x7f) {
            key.kind = HeldKey::Kind::text;
            key.text = QString::fromUcs4(&code, 1);
        }
        break;
    }
    if (const auto onKey = handlers.onKey)
        onKey(key);
}

void SwitcherInputXcb::State::released(const xcb_key_release_event_t& release) {
    if (!holding || !keySymbols)
        return;
    const quint32 modifier = modifierOfKey(xcb_key_symbols_get_keysym(keySymbols.get(), release.detail, 0));
    if (modifier == 0)
        return;
    // The event's state is the one before the release.
    const quint16 state = release.state & modifierBits & ~(XCB_MOD_MASK_LOCK | numLockMask);
    // The released key is taken out by hand: letting go of Super under Shift gives 9 without 1,
    // which is 8.
    modifiers = modifiersOf(state) & ~modifier;
    if (const auto onModifiers = handlers.onModifiers)
        onModifiers(modifiers);
}

void SwitcherInputXcb::State::propertyChanged(const xcb_property_notify_event_t& notify) {
    if (notify.window != x->root())
        return;
    if (notify.atom == currentDesktopAtom) {
        if (const auto onDesktopChanged = handlers.onDesktopChanged)
            onDesktopChanged();
        return;
    }
    // Without a listener the round trip for the window is spared.
    if (notify.atom != activeWindowAtom || !handlers.onActiveWindowChanged)
        return;
    xcb_connection_t* c = x->get();
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, x->root(), activeWindowAtom, XCB_ATOM_WINDOW, 0, 1), nullptr));
    x->drainSoon();
    // A missing, empty or differently typed property leaves 0, the value for no active window.
    quint32 window = 0;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) >= 4)
        window = *static_cast<const quint32*>(xcb_get_property_value(reply.get()));
    if (const auto onActiveWindowChanged = handlers.onActiveWindowChanged)
        onActiveWindowChanged(window);
}

SwitcherInputXcb::SwitcherInputXcb(std::shared_ptr<XcbEventDispatcher> x)
    : m_state(std::make_shared<State>(std::move(x))) {
    State& state = *m_state;
    state.holdTimer = std::make_unique<QTimer>();
    state.holdTimer->setInterval(holdCheck);
    // State owns the timer and the subscription, so a strong pointer in their callbacks would keep
    // it alive forever. The lock taken during a callback keeps it alive even if a handler destroys
    // the backend.
    const std::weak_ptr<State> weak = m_state;
    QObject::connect(state.holdTimer.get(), &QTimer::timeout, state.holdTimer.get(), [weak] {
        if (const auto alive = weak.lock())
            alive->checkHold();
    });
    // The object still exists without a connection: isSupported() is false and requests fail in an
    // orderly way.
    if (!state.x || state.x->isLost()) {
        state.lost = true;
        return;
    }
    state.readMapping();
    state.activeWindowAtom = state.x->connection().internAtom("_NET_ACTIVE_WINDOW");
    state.currentDesktopAtom = state.x->connection().internAtom("_NET_CURRENT_DESKTOP");
    {
        std::lock_guard lock(state.latch->mutex);
        state.latch->connection = state.x->get();
    }
    state.subscription = state.x->subscribe(XcbEventDispatcher::Subscriber{
        .filters = {XcbEventDispatcher::Filter::core(XCB_KEY_PRESS),
                    XcbEventDispatcher::Filter::core(XCB_KEY_RELEASE),
                    XcbEventDispatcher::Filter::core(XCB_MAPPING_NOTIFY),
                    XcbEventDispatcher::Filter::xkb(XCB_XKB_NEW_KEYBOARD_NOTIFY),
                    XcbEventDispatcher::Filter::xkb(XCB_XKB_MAP_NOTIFY),
                    XcbEventDispatcher::Filter::propertyChange(state.x->root())},
        .onEvent =
            [weak](const xcb_generic_event_t& event) {
                if (const auto alive = weak.lock())
                    alive->handle(event);
            },
        .onConnectionLost =
            [weak] {
                if (const auto alive = weak.lock()) {
                    alive->lost = true;
                    {
                        std::lock_guard lock(alive->latch->mutex);
                        // Cleared before the handler is called, so a watchdog call from now on
                        // leaves the dead connection alone.
                        alive->latch->connection = nullptr;
                    }
                    if (alive->holding) {
                        alive->holding = false;
                        alive->holdTimer->stop();
                        if (const auto onHoldLost = alive->handlers.onHoldLost)
                            onHoldLost();
                    }
                }
            },
    });
}

SwitcherInputXcb::~SwitcherInputXcb() {
    // Must come before the lock below: letGo() takes the same mutex, which is not recursive.
    m_state->letGo();
    std::lock_guard lock(m_state->latch->mutex);
    m_state->latch->connection = nullptr;
}

bool SwitcherInputXcb::isSupported() const {
    return !m_state->isLost();
}

void SwitcherInputXcb::setHandlers(Handlers handlers) {
    m_state->handlers = std::move(handlers);
}

// Checks the combination, then grabs it plain and with Shift, keeping both or neither. The
// shortcut lasts as long as the returned handle.
std::expected<std::unique_ptr<HotKeyGrab>, PlatformError> SwitcherInputXcb::grabShortcut(int id,
                                                                                        HotKeyCombination combination) {
    State& state = *m_state;
    if (state.isLost())
        return std::unexpected(PlatformError{QStringLiteral(
            "The connection to the X server was lost, so the window switcher's shortcut is not available.")});
    // 7 is command, option and control (1 + 2 + 4). Shift (8) is refused because it marks the
    // backward direction.
    if (combination.modifiers & ~quint32(7))
        return std::unexpected(HotKeyMessages::unknownModifiers(combination));
    const auto key = VirtualKeyTable::find(combination.keyCode);
    if (!key)
        return std::unexpected(HotKeyMessages::unknownKey(combination));
    const xcb_keycode_t keycode = state.keycodeOf(key->keysym);
    if (keycode == 0)
        return std::unexpected(PlatformError{
            QStringLiteral("The key %1 is not on the current keyboard layout, so %2 cannot be the switcher's "
                           "shortcut; choose another key.")
                .arg(QString::fromLatin1(key->name), HotKeyMessages::combinationText(combination))});
    const quint16 mask = xModifierMask(combination.modifiers);
    // The server lets one client grab the same combination twice without an error, so a duplicate
    // within this backend has to be found here.
    for (const auto& [k, registration] : state.registrations) {
        if (registration.keycode == keycode && registration.mask == mask)
            return std::unexpected(HotKeyMessages::takenInThisApplication(combination));
    }
    std::optional<quint8> refusal;
    const std::vector<quint16> variants = lockVariants(state.numLockMask);
    std::vector<quint16> plain = state.grabVariants(keycode, mask, variants, refusal);
    std::vector<quint16> shifted;
    if (!refusal)
        shifted = state.grabVariants(keycode, quint16(mask | XCB_MOD_MASK_SHIFT), variants, refusal);
    if (refusal) {
        // Both lists hold just what was granted, so a refusal halfway leaves no variant behind.
        state.ungrab(keycode, mask, plain);
        state.ungrab(keycode, quint16(mask | XCB_MOD_MASK_SHIFT), shifted);
        if (*refusal == badAccess)
            return std::unexpected(HotKeyMessages::takenByAnotherApplication(combination));
        return std::unexpected(PlatformError{
            QStringLiteral("The X server refused the switcher's shortcut %1 (error %2); choose another shortcut.")
                .arg(HotKeyMessages::combinationText(combination))
                .arg(*refusal)});
    }
    const quint64 registrationKey = state.nextKey++;
    state.registrations.emplace(registrationKey,
                                Registration{id, key->keysym, mask, keycode, std::move(plain), std::move(shifted)});
    return std::make_unique<ShortcutGrabXcb>(m_state, registrationKey);
}

bool SwitcherInputXcb::holdKeyboard() {
    // No key event started this hold, so there is no event time to pass.
    return m_state->take(XCB_CURRENT_TIME);
}

void SwitcherInputXcb::releaseKeyboard() {
    m_state->letGo();
}

bool SwitcherInputXcb::isHoldingKeyboard() const {
    return m_state->holding;
}

quint32 SwitcherInputXcb::heldModifiers() const {
    // Keeps its last value after a hold ends.
    return m_state->modifiers;
}

std::function<void()> SwitcherInputXcb::emergencyRelease() const {
    // Captures the latch alone: it outlives the backend, and the rest of State belongs to the main
    // thread.
    return [latch = m_state->latch] { latch->release(); };
}

} // namespace talvorn::platform
