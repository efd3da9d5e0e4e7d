/*
 * Turns the X server's raw input events into InputEvents and hands them to the monitors whose mask
 * asks for them. The dispatcher passes an event to Private::onEvent(), which asks the server for
 * the pointer's state, classifies the event and calls deliver(). The first monitor() call
 * subscribes, reads the key codes and selects the raw events, in that order; destroying the last
 * monitor undoes the subscription and the selection. This state sits in one Private, which the
 * backend owns and the callbacks and monitors hold weakly, so a monitor may outlive the backend.
 */
#include "platform/input/GlobalInputXcb.h"

#include "platform/x11/XcbEventDispatcher.h"

#include <QPointer>
#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xinput.h>

namespace talvorn::platform {

namespace {

constexpr xcb_keysym_t escapeKeysym = 0xff1b;

// The right-hand modifiers by keysym (AltGr layouts put ISO_Level3_Shift on the right Alt key) and by
// their evdev positions, for layouts that map them to something else.
struct SideKey {
    InputEvent::ModifierKey key;
    std::initializer_list<xcb_keysym_t> keysyms;
    xcb_keycode_t position;
};
// Every modifier key, left and right: Shift, Control, Caps Lock, Meta, Alt, Super, Hyper, AltGr.
constexpr xcb_keysym_t modifierKeysyms[] = {0xffe1, 0xffe2, 0xffe3, 0xffe4, 0xffe5, 0xffe7, 0xffe8, 0xffe9,
                                            0xffea, 0xffeb, 0xffec, 0xffed, 0xffee, 0xfe03};

const SideKey sideKeys[] = {
    {InputEvent::ModifierKey::rightSuper, {0xffec}, 134},
    {InputEvent::ModifierKey::rightAlt, {0xffea, 0xfe03}, 108},
    {InputEvent::ModifierKey::rightControl, {0xffe4}, 105},
};

// One answer of the server. The mask holds the modifiers and the pressed buttons together, so both
// are read from the same moment.
struct PointerState {
    QPointF location;
    quint16 mask = 0;
};

// Translates bit by bit, since the two sets number their bits differently: Shift, Lock, Control
// and Mod4 held give 0x47, which becomes 1 + 2 + 8 = 11. Lock has no counterpart and drops out.
InputModifiers modifiersOf(quint16 mask) {
    quint8 bits = 0;
    if (mask & XCB_MOD_MASK_SHIFT)
        bits |= InputModifiers::shift;
    if (mask & XCB_MOD_MASK_CONTROL)
        bits |= InputModifiers::control;
    if (mask & XCB_MOD_MASK_1)
        bits |= InputModifiers::alt;
    if (mask & XCB_MOD_MASK_4)
        bits |= InputModifiers::super;
    return InputModifiers{bits};
}

} // namespace

struct GlobalInputXcb::Private {
    struct Entry {
        InputEventMask mask;
        Handler handler;
    };

    // May be null, but then `usable` is false and `subscription` empty, so one of those is tested
    // before this is touched.
    std::shared_ptr<XcbEventDispatcher> x;
    quint8 opcode = 0;
    bool usable = false;
    std::vector<xcb_keycode_t> escapeKeys;
    std::vector<std::pair<xcb_keycode_t, InputEvent::ModifierKey>> sideKeyCodes;
    std::vector<xcb_keycode_t> modifierKeyCodes;
    // Shared with the Registration that monitor() returns, which finds its entry again by address.
    std::vector<std::shared_ptr<Entry>> entries;
    std::unique_ptr<XcbEventDispatcher::Subscription> subscription;
    // The held set that a key event is compared with, to tell a change of modifiers from an
    // ordinary key.
    InputModifiers lastModifiers;
    // Followed from the raw presses and releases themselves: the pointer's state is read when an event
    // is handled, which may be after the next press already happened.
    bool leftHeld = false;

    // Read whenever following starts rather than when the backend is made: reading the keyboard's
    // whole mapping held up the start, and a layout changed since is then taken in too.
    void readEscapeKeys() {
        // Fills the side key and modifier key lists as well as the Escape one. Key codes are what
        // raw events carry, so the keysyms are resolved here once and onEvent() just compares
        // numbers.
        escapeKeys.clear();
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(x->get());
        if (!symbols)
            return;
        // One keysym can sit on several keys. The array is null when no key has it, ends with
        // XCB_NO_SYMBOL and belongs to the caller, hence the free.
        if (xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, escapeKeysym)) {
            for (xcb_keycode_t* code = codes; *code != XCB_NO_SYMBOL; ++code)
                escapeKeys.push_back(*code);
            std::free(codes);
        }
        sideKeyCodes.clear();
        modifierKeyCodes.clear();
        for (xcb_keysym_t keysym : modifierKeysyms) {
            if (xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym)) {
                for (xcb_keycode_t* code = codes; *code != XCB_NO_SYMBOL; ++code)
                    modifierKeyCodes.push_back(*code);
                std::free(codes);
            }
        }
        for (const SideKey& side : sideKeys) {
            // The same code may be listed twice, and the first match wins in onEvent(). If the
            // layout puts 0xffec on key 105, the entry (105, rightSuper) comes before (105,
            // rightControl), so that key reports as rightSuper.
            sideKeyCodes.emplace_back(side.position, side.key);
            for (xcb_keysym_t keysym : side.keysyms) {
                if (xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym)) {
                    for (xcb_keycode_t* code = codes; *code != XCB_NO_SYMBOL; ++code)
                        sideKeyCodes.emplace_back(*code, side.key);
                    std::free(codes);
                }
            }
        }
        xcb_key_symbols_free(symbols);
    }

    // Waits for the server's answer, so it costs a round trip. Empty when watching isn't possible,
    // the connection is lost or the request failed; callers must treat that as "unknown".
    std::optional<PointerState> queryPointer() const {
        if (!usable || x->isLost())
            return std::nullopt;
        xcb_connection_t* c = x->get();
        std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)> reply(
            xcb_query_pointer_reply(c, xcb_query_pointer(c, x->root()), nullptr), &std::free);
        if (!reply)
            return std::nullopt;
        return PointerState{QPointF(reply->root_x, reply->root_y), reply->mask};
    }

    void select(bool on) {
        xcb_connection_t* c = x->get();
        // The request expects the mask bits right behind the header, whose length of 1 counts
        // 32-bit words. The struct gives that layout, so `bits` must stay directly after `header`.
        struct {
            xcb_input_event_mask_t header;
            quint32 bits;
        } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
               on ? quint32(XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE |
                            XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS |
                            XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE | XCB_INPUT_XI_EVENT_MASK_RAW_MOTION)
                  : 0u};
        // Replaces this client's earlier selection for these devices on the root window; a mask of
        // zero therefore ends the delivery.
        xcb_input_xi_select_events(c, x->root(), 1, &mask.header);
        // The selection has no reply to wait for, so without the flush it could stay in the output
        // buffer.
        xcb_flush(c);
    }

    // Walks a copy of the list, because a handler may install or destroy monitors, which would
    // invalidate iterators into `entries`. A monitor added meanwhile gets its first event with the
    // next delivery.
    void deliver(InputEvent event) {
        const auto current = entries;
        for (const auto& entry : current) {
            if (entry->mask.contains(event.kind) && entry->handler)
                entry->handler(event);
        }
    }

    void onEvent(const xcb_generic_event_t& generic) {
        const auto& ge = reinterpret_cast<const xcb_ge_generic_event_t&>(generic);
        // The subscription's filter lets through generic events of every extension; the opcode
        // picks out XInput's.
        if (ge.extension != opcode)
            return;
        // The raw button, key and motion events share this layout for the fields read here: time,
        // detail and flags. `detail` is a button number or a key code, depending on the event
        // type.
        const auto& raw = reinterpret_cast<const xcb_input_raw_button_press_event_t&>(generic);
        const auto state = queryPointer();
        if (!state)
            return;
        InputEvent event;
        // The server counts milliseconds: 12345 becomes 12.345 seconds.
        event.timestamp = raw.time / 1000.0;
        event.modifiers = modifiersOf(state->mask);
        switch (ge.event_type) {
        case XCB_INPUT_RAW_BUTTON_PRESS:
            // Buttons 4 to 7 are the wheel's steps, and the server's scrolling emulation sends them for
            // smooth-scrolling devices too; each step is one scroll event, never a button.
            if (raw.detail >= 4 && raw.detail <= 7) {
                event.kind = InputEvent::Kind::scrollWheel;
                event.button = quint8(raw.detail);
                break;
            }
            event.kind = raw.detail == 1   ? InputEvent::Kind::leftMouseDown
                         : raw.detail == 3 ? InputEvent::Kind::rightMouseDown
                                           : InputEvent::Kind::otherMouseDown;
            event.button = quint8(raw.detail);
            // Pressing another button while the left one is down must not end the drag, so this
            // can set the flag but not clear it.
            leftHeld = leftHeld || raw.detail == 1;
            break;
        case XCB_INPUT_RAW_BUTTON_RELEASE:
            // The right button's release has no kind of its own. A wheel step arrives as a press
            // and a release, and the press has already reported it.
            if (raw.detail == 3 || (raw.detail >= 4 && raw.detail <= 7))
                return;
            event.kind = raw.detail == 1 ? InputEvent::Kind::leftMouseUp : InputEvent::Kind::otherMouseUp;
            event.button = quint8(raw.detail);
            if (raw.detail == 1)
                leftHeld = false;
            break;
        case XCB_INPUT_RAW_MOTION:
            // Just the left button makes a drag; motion with another button held counts as a plain
            // move.
            event.kind = leftHeld ? InputEvent::Kind::leftMouseDragged : InputEvent::Kind::mouseMoved;
            break;
        case XCB_INPUT_RAW_KEY_PRESS:
        case XCB_INPUT_RAW_KEY_RELEASE: {
            const auto side = std::find_if(sideKeyCodes.begin(), sideKeyCodes.end(),
                                           [&](const auto& entry) { return entry.first == raw.detail; });
            // A held key's repeats are not new presses.
            const bool repeat = raw.flags & XCB_INPUT_KEY_EVENT_FLAGS_KEY_REPEAT;
            if (side != sideKeyCodes.end() && !repeat) {
                // Goes out ahead of the general event and doesn't replace it: pressing the right
                // Control key normally gives sideModifierChanged first and modifiersChanged after
                // it.
                InputEvent sideEvent = event;
                sideEvent.kind = InputEvent::Kind::sideModifierChanged;
                sideEvent.modifierKey = side->second;
                sideEvent.keyPressed = ge.event_type == XCB_INPUT_RAW_KEY_PRESS;
                deliver(sideEvent);
            }
            // A modifier key is never a key-down of its own, also where the layout binds it to no
            // modifier (Xvfb's Super keys) and the held set stays as it was.
            const bool modifierKey = side != sideKeyCodes.end() ||
                                     std::find(modifierKeyCodes.begin(), modifierKeyCodes.end(), raw.detail) !=
                                         modifierKeyCodes.end();
            // Covers a repeat of a held modifier, or a second Shift pressed while the first is
            // down: the held set is the same, so there is nothing more to report.
            if (modifierKey && event.modifiers == lastModifiers)
                return;
            // A modifier key changes the held set: that is all it reports, as on other desktops.
            if (event.modifiers != lastModifiers) {
                lastModifiers = event.modifiers;
                event.kind = InputEvent::Kind::modifiersChanged;
                break;
            }
            // Releases of ordinary keys have no kind, so they end here.
            if (ge.event_type == XCB_INPUT_RAW_KEY_RELEASE)
                return;
            event.kind = InputEvent::Kind::keyDown;
            event.isEscape = std::find(escapeKeys.begin(), escapeKeys.end(), raw.detail) != escapeKeys.end();
            break;
        }
        default:
            return;
        }
        lastModifiers = event.modifiers;
        deliver(event);
    }
};

namespace {

// The handle a caller of monitor() holds. The entry is kept as a plain void pointer because it
// serves just as an identity to compare, and the weak owner doesn't keep the backend's state
// alive.
class Registration final : public InputMonitor {
public:
    Registration(std::weak_ptr<GlobalInputXcb::Private> owner, std::shared_ptr<void> entry)
        : m_owner(std::move(owner))
        , m_entry(std::move(entry)) {}
    ~Registration() override;

private:
    std::weak_ptr<GlobalInputXcb::Private> m_owner;
    std::shared_ptr<void> m_entry;
};

} // namespace

// Does nothing when the backend went first, as its own destructor has then stopped the events.
Registration::~Registration() {
    const auto owner = m_owner.lock();
    if (!owner)
        return;
    std::erase_if(owner->entries, [this](const auto& entry) { return entry.get() == m_entry.get(); });
    // With the last monitor gone the server is told to stop sending, so that an idle application
    // isn't woken by each motion. A later monitor() call finds no subscription and sets everything
    // up again.
    if (owner->entries.empty() && owner->subscription) {
        owner->subscription.reset();
        if (!owner->x->isLost())
            owner->select(false);
    }
}

// A failed check leaves `usable` false and the object valid: monitor() then returns an error and
// the queries return their empty values.
GlobalInputXcb::GlobalInputXcb(std::shared_ptr<XcbEventDispatcher> x)
    : m_private(std::make_shared<Private>()) {
    m_private->x = std::move(x);
    if (!m_private->x || m_private->x->isLost())
        return;
    const XcbEventDispatcher::InputExtension& input = m_private->x->input();
    // 2.1 and later deliver raw events during grabs, such as a window manager's move of a window.
    if (!input.present || input.major < 2 || (input.major == 2 && input.minor < 1))
        return;
    m_private->opcode = input.opcode;
    m_private->usable = true;
}

GlobalInputXcb::~GlobalInputXcb() {
    if (m_private->subscription && !m_private->x->isLost())
        m_private->select(false);
}

bool GlobalInputXcb::canMonitor() const {
    return m_private->usable && !m_private->x->isLost();
}

std::expected<std::unique_ptr<InputMonitor>, PlatformError> GlobalInputXcb::monitor(InputEventMask mask,
                                                                                    Handler handler) {
    if (!canMonitor())
        return std::unexpected(PlatformError{QStringLiteral(
            "The X server does not offer XInput 2.2, so TALVORN cannot follow the pointer and keyboard.")});
    auto entry = std::make_shared<Private::Entry>(Private::Entry{mask, std::move(handler)});
    m_private->entries.push_back(entry);
    if (!m_private->subscription) {
        // Weak, because a strong pointer in the callbacks could keep Private alive after the
        // backend is gone. Locking it inside the callback keeps Private alive while the handlers
        // run, even if one of them destroys the backend.
        std::weak_ptr<Private> weak = m_private;
        XcbEventDispatcher::Subscriber subscriber;
        subscriber.filters = {XcbEventDispatcher::Filter::core(XCB_GE_GENERIC)};
        subscriber.onEvent = [weak](const xcb_generic_event_t& event) {
            if (const auto owner = weak.lock())
                owner->onEvent(event);
        };
        // The entries stay in the list, but from here on canMonitor() is false and the pointer
        // queries come back empty.
        subscriber.onConnectionLost = [weak] {
            if (const auto owner = weak.lock())
                owner->usable = false;
        };
        // Subscribing and reading the key codes come before selecting, so the first raw event
        // already finds a receiver and filled lists.
        m_private->subscription = m_private->x->subscribe(std::move(subscriber));
        m_private->readEscapeKeys();
        m_private->select(true);
        // Takes over what is already held. Without it, a drag begun before the first monitor would
        // report as moves, and an ordinary key pressed while Shift is down would be taken for a
        // change of modifiers.
        if (const auto state = m_private->queryPointer()) {
            m_private->lastModifiers = modifiersOf(state->mask);
            m_private->leftHeld = state->mask & XCB_BUTTON_MASK_1;
        }
    }
    return std::make_unique<Registration>(m_private, entry);
}

// Returns (0, 0) when the state can't be read, which looks the same as a pointer in the top left
// corner.
QPointF GlobalInputXcb::pointerLocation() const {
    const auto state = m_private->queryPointer();
    return state ? state->location : QPointF();
}

// Looks at the left, middle and right buttons; thumb buttons don't count. False also when the
// state can't be read.
bool GlobalInputXcb::isMouseButtonPressed() const {
    const auto state = m_private->queryPointer();
    return state && (state->mask & (XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3));
}

InputModifiers GlobalInputXcb::modifiers() const {
    const auto state = m_private->queryPointer();
    return state ? modifiersOf(state->mask) : InputModifiers{};
}

} // namespace talvorn::platform
