#include "platform/input/KeySenderXtest.h"

#include "platform/input/InjectionLedger.h"
#include "platform/input/XcbWindowFacts.h"
#include "platform/x11/XcbConnection.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <algorithm>
#include <array>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <poll.h>
#include <xcb/xinput.h>
#include <xcb/xtest.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

namespace talvorn::platform {

using xcbfacts::own;

namespace {

struct KeymapDeleter {
    void operator()(xkb_keymap* keymap) const { xkb_keymap_unref(keymap); }
};
struct StateDeleter {
    void operator()(xkb_state* state) const { xkb_state_unref(state); }
};
struct ContextDeleter {
    void operator()(xkb_context* context) const { xkb_context_unref(context); }
};

// evdev's key code of the key that types "v" on US layouts, for layouts without a Latin "v".
constexpr quint32 fallbackVKey = 55;

// The longest our keys wait for the user's modifiers to come up: a typist lifts them between keys.
constexpr std::chrono::milliseconds modifiersUpWithin{250};

// The modifiers a key may be typed with that are held, not locked: Shift, Control, Mod1 (Alt), Mod3,
// Mod4 (Super) and Mod5 (AltGr). Lock and Mod2 (Num Lock) toggle, and pressing their keys would flip
// them for the user.
constexpr quint16 pressableModifiers = 0x1 | 0x4 | 0x8 | 0x20 | 0x40 | 0x80;

bool isModifierKey(const KeySenderXtest::ModifierMap& modifiers, quint32 code) {
    return std::any_of(modifiers.begin(), modifiers.end(), [code](const QList<quint32>& keys) { return keys.contains(code); });
}

// The modifiers every key but a modifier in `held` was pressed with: holding those on while they
// are typed again changes none of them.
quint16 sharedModifiers(const QList<KeySenderXtest::HeldKey>& held, const KeySenderXtest::ModifierMap& modifiers) {
    quint16 shared = 0xffff;
    for (const KeySenderXtest::HeldKey& key : held)
        if (key.press && !isModifierKey(modifiers, key.keyCode))
            shared &= key.state;
    return shared;
}

} // namespace

struct KeySenderXtest::Private {
    XcbConnection connection;
    std::shared_ptr<InjectionLedger> ledger;
    std::unique_ptr<xkb_context, ContextDeleter> context;
    int32_t keyboard = -1;
    bool hasXtest = false;
    xcb_atom_t activeAtom = XCB_ATOM_NONE;

    xcb_connection_t* c() const { return connection.get(); }

    // The layout as the server has it now; a layout change is rare, but a stale map would send the
    // wrong keys, so it is read at each use.
    std::pair<std::unique_ptr<xkb_keymap, KeymapDeleter>, std::unique_ptr<xkb_state, StateDeleter>> layout() const {
        if (keyboard < 0 || !context)
            return {};
        std::unique_ptr<xkb_keymap, KeymapDeleter> keymap(
            xkb_x11_keymap_new_from_device(context.get(), c(), keyboard, XKB_KEYMAP_COMPILE_NO_FLAGS));
        if (!keymap)
            return {};
        std::unique_ptr<xkb_state, StateDeleter> state(xkb_x11_state_new_from_device(keymap.get(), c(), keyboard));
        return {std::move(keymap), std::move(state)};
    }

    std::optional<quint32> keyForSymbol(xkb_keysym_t wanted) const {
        const auto [keymap, state] = layout();
        if (!keymap)
            return std::nullopt;
        for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap.get()); code <= xkb_keymap_max_keycode(keymap.get()); ++code) {
            const xkb_layout_index_t group = state ? xkb_state_key_get_layout(state.get(), code) : 0;
            const xkb_keysym_t* symbols = nullptr;
            const int count = xkb_keymap_key_get_syms_by_level(keymap.get(), code, group == XKB_LAYOUT_INVALID ? 0 : group, 0, &symbols);
            for (int i = 0; i < count; ++i)
                if (symbols[i] == wanted)
                    return code;
        }
        return std::nullopt;
    }

    void fake(uint8_t type, quint32 keyCode) const {
        xcb_test_fake_input(c(), type, uint8_t(keyCode), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }

    // The X modifier mask in force now.
    quint16 modifierState() const {
        const auto reply = own(xcb_query_pointer_reply(c(), xcb_query_pointer(c(), connection.root()), nullptr));
        return reply ? quint16(reply->mask & 0xff) : quint16(0);
    }

    // Whether a key is down now, on any of the keyboard's devices.
    std::function<bool(quint32)> downNow() const {
        std::array<uint8_t, 32> down{};
        if (const auto keymap = own(xcb_query_keymap_reply(c(), xcb_query_keymap(c()), nullptr)))
            std::copy(std::begin(keymap->keys), std::end(keymap->keys), down.begin());
        return [down](quint32 code) { return code < 256 && (down[code / 8] & (1u << (code % 8))) != 0; };
    }

    KeySenderXtest::ModifierMap modifierMap() const {
        KeySenderXtest::ModifierMap map;
        const auto reply = own(xcb_get_modifier_mapping_reply(c(), xcb_get_modifier_mapping(c()), nullptr));
        if (!reply)
            return map;
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply.get());
        const int perModifier = reply->keycodes_per_modifier;
        for (int modifier = 0; modifier < int(map.size()); ++modifier)
            for (int i = 0; i < perModifier; ++i)
                if (const xcb_keycode_t code = codes[modifier * perModifier + i])
                    map[std::size_t(modifier)].append(code);
        return map;
    }

    // Waits until the server has carried out what was sent, so the keys precede whatever the caller
    // does next on another connection.
    void sync() const {
        free(xcb_get_input_focus_reply(c(), xcb_get_input_focus(c()), nullptr));
    }
};

std::unique_ptr<KeySenderXtest> KeySenderXtest::open(std::shared_ptr<InjectionLedger> ledger, const QString& display) {
    auto connection = XcbConnection::open(display);
    if (!connection)
        return nullptr;
    auto d = std::make_unique<Private>(Private{std::move(*connection), std::move(ledger), nullptr});
    // Asked for ahead, so their answers come with the keyboard extension's rather than after them.
    xcb_prefetch_extension_data(d->c(), &xcb_test_id);
    static constexpr char activeName[] = "_NET_ACTIVE_WINDOW";
    const xcb_intern_atom_cookie_t active = xcb_intern_atom(d->c(), 0, sizeof activeName - 1, activeName);
    d->context.reset(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    if (xkb_x11_setup_xkb_extension(d->c(), XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                    XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr))
        d->keyboard = xkb_x11_get_core_keyboard_device_id(d->c());
    const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(d->c(), &xcb_test_id);
    d->hasXtest = xtest && xtest->present;
    const auto activeReply = own(xcb_intern_atom_reply(d->c(), active, nullptr));
    d->activeAtom = activeReply ? activeReply->atom : xcb_atom_t(XCB_ATOM_NONE);
    return std::unique_ptr<KeySenderXtest>(new KeySenderXtest(std::move(d)));
}

// The user's typing held back (holdTypedKeys): while `holding`, the keyboard is grabbed on the
// sender's connection and the keys pressed queue there as events, read only at the release. A thread
// of its own ends a hold that outlives its limit.
struct KeySenderXtest::Hold {
    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false;
    bool stopping = false;
    std::chrono::steady_clock::time_point until;
    std::thread watchdog;
    // The user's keys read off the connection so far, in order, with the modifiers of each.
    QList<KeySenderXtest::HeldKey> held;
    // XInput 2's raw releases tell when our own keys were carried out, before the keyboard is taken
    // again: a grab that came first would take them itself. Asked for once, at the first hold.
    std::optional<uint8_t> xinput;
    bool xinputAsked = false;
};

namespace {

void selectRawReleases(xcb_connection_t* c, xcb_window_t root, bool on) {
    struct {
        xcb_input_event_mask_t head;
        uint32_t mask;
    } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, on ? uint32_t(XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE) : 0u};
    xcb_input_xi_select_events(c, root, 1, &mask.head);
}

// The server grabbed for the moments the keyboard is let go around our own keys: keys that other
// programs send (xdotool, a remote desktop's viewer, an on-screen keyboard) wait until it is taken
// again instead of reaching the window ahead of ours. Never held across a wait on another connection.
class ServerHold {
public:
    explicit ServerHold(xcb_connection_t* c) : m_c(c) { xcb_grab_server(m_c); }
    ~ServerHold() {
        xcb_ungrab_server(m_c);
        xcb_flush(m_c);
    }
    ServerHold(const ServerHold&) = delete;
    ServerHold& operator=(const ServerHold&) = delete;

private:
    xcb_connection_t* m_c;
};

bool grabKeyboard(xcb_connection_t* c, xcb_window_t root) {
    // Keys go to the grab whichever window has the focus, and the keyboard is never frozen: a hold
    // must never keep the server waiting for us.
    const auto reply = own(xcb_grab_keyboard_reply(
        c, xcb_grab_keyboard(c, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr));
    return reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
}

} // namespace

KeySenderXtest::KeySenderXtest(std::unique_ptr<Private> d)
    : d(std::move(d)), m_hold(std::make_unique<Hold>()) {}

KeySenderXtest::~KeySenderXtest() {
    {
        const std::scoped_lock lock(m_hold->mutex);
        m_hold->stopping = true;
        releaseLocked();
    }
    m_hold->changed.notify_all();
    if (m_hold->watchdog.joinable())
        m_hold->watchdog.join();
}

bool KeySenderXtest::holdTypedKeys(std::chrono::milliseconds limit) {
    if (!canPostKeys())
        return false;
    {
        const std::scoped_lock lock(m_hold->mutex);
        if (m_hold->stopping)
            return false;
        m_hold->until = std::chrono::steady_clock::now() + limit;
        if (!m_hold->holding) {
            if (!m_hold->xinputAsked) {
                m_hold->xinputAsked = true;
                const xcb_query_extension_reply_t* xinput = xcb_get_extension_data(d->c(), &xcb_input_id);
                if (xinput && xinput->present) {
                    const auto version = own(xcb_input_xi_query_version_reply(d->c(), xcb_input_xi_query_version(d->c(), 2, 0), nullptr));
                    if (version && version->major_version >= 2)
                        m_hold->xinput = xinput->major_opcode;
                }
            }
            // Whatever an earlier hold left unread is no key of this one.
            while (auto* stale = xcb_poll_for_event(d->c()))
                std::free(stale);
            m_hold->held.clear();
            if (!grabKeyboard(d->c(), d->connection.root()))
                return false;
            if (m_hold->xinput)
                selectRawReleases(d->c(), d->connection.root(), true);
            m_hold->holding = true;
        }
        if (!m_hold->watchdog.joinable()) {
            m_hold->watchdog = std::thread([hold = m_hold.get(), this] {
                std::unique_lock lock(hold->mutex);
                while (!hold->stopping) {
                    if (!hold->holding) {
                        hold->changed.wait(lock);
                        continue;
                    }
                    if (hold->changed.wait_until(lock, hold->until) == std::cv_status::timeout && hold->holding
                        && std::chrono::steady_clock::now() >= hold->until)
                        releaseLocked();
                }
            });
        }
    }
    m_hold->changed.notify_all();
    return true;
}

void KeySenderXtest::releaseHeldKeys() {
    const std::scoped_lock lock(m_hold->mutex);
    releaseLocked();
}

void KeySenderXtest::releaseHeldKeys(int presses) {
    QList<HeldKey> first;
    {
        const std::scoped_lock lock(m_hold->mutex);
        if (!m_hold->holding)
            return;
        readHeld(std::nullopt, {});
        qsizetype split = m_hold->held.size();
        int seen = 0;
        for (qsizetype i = 0; i < m_hold->held.size(); ++i)
            if (m_hold->held[i].press && ++seen > presses) {
                split = i;
                break;
            }
        first = m_hold->held.mid(0, split);
        m_hold->held.remove(0, split);
    }
    const QList<HeldKey> replay = replayOf(first, d->modifierMap(), d->modifierState(), d->downNow());
    if (replay.isEmpty())
        return;
    sendFree([&] {
        for (const HeldKey& key : replay) {
            if (key.press)
                d->ledger->record(key.keyCode, InjectionMark::replayed);
            d->fake(key.press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, key.keyCode);
        }
        d->sync();
        return replay.last().keyCode;
    });
}

void KeySenderXtest::releaseLocked() {
    if (!m_hold->holding)
        return;
    m_hold->holding = false;
    // A modifier the user holds now would join every key typed again without it, and X11 cannot lift
    // it for a synthetic key: the keys wait, still held, for a moment between the user's keys.
    readHeld(std::nullopt, {});
    const ModifierMap modifiers = d->modifierMap();
    const auto modifiersUpBy = std::chrono::steady_clock::now() + modifiersUpWithin;
    while (d->modifierState() & ~sharedModifiers(m_hold->held, modifiers) & pressableModifiers
           && std::chrono::steady_clock::now() < modifiersUpBy && !d->connection.hasError()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        readHeld(std::nullopt, {});
    }
    // Let go first, then read: a key pressed after the ungrab goes to the window itself, and every
    // one before it is in our queue once the round trip is back; the keys other programs send wait
    // until the held ones are typed.
    const ServerHold server(d->c());
    xcb_ungrab_keyboard(d->c(), XCB_CURRENT_TIME);
    if (m_hold->xinput)
        selectRawReleases(d->c(), d->connection.root(), false);
    d->sync();
    readHeld(std::nullopt, {});
    const QList<HeldKey> held = std::exchange(m_hold->held, {});
    if (held.isEmpty())
        return;
    const QList<HeldKey> replay = replayOf(held, modifiers, d->modifierState(), d->downNow());
    for (const HeldKey& key : replay) {
        if (key.press)
            d->ledger->record(key.keyCode, InjectionMark::replayed);
        d->fake(key.press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, key.keyCode);
    }
    d->sync();
}

QList<KeySenderXtest::HeldKey> KeySenderXtest::replayOf(const QList<HeldKey>& held, const ModifierMap& modifiers, quint16 stateNow,
                                                        const std::function<bool(quint32)>& downNow) {
    QSet<quint32> lifted;
    // The index of the release that ends the press at `i`; -1 when the key goes down again first or
    // the hold never saw it come up.
    const auto releaseOf = [&held](qsizetype i) -> qsizetype {
        for (qsizetype j = i + 1; j < held.size(); ++j)
            if (held[j].keyCode == held[i].keyCode)
                return held[j].press ? -1 : j;
        return -1;
    };
    QList<HeldKey> replay;
    for (qsizetype i = 0; i < held.size(); ++i) {
        const HeldKey& key = held[i];
        if (!key.press)
            continue;
        const qsizetype release = releaseOf(i);
        if (isModifierKey(modifiers, key.keyCode)) {
            // Tapped alone, with no key between its press and release: the tap itself is what was typed.
            const bool alone = release > 0 && std::none_of(held.begin() + i + 1, held.begin() + release, [](const HeldKey& k) { return k.press; });
            if (alone)
                replay.append({{true, key.keyCode, 0}, {false, key.keyCode, 0}});
            continue;
        }
        QList<quint32> pressed;
        for (int bit = 0; bit < int(modifiers.size()); ++bit) {
            const quint16 mask = quint16(1u << bit);
            if ((mask & pressableModifiers) && (key.state & mask) && !(stateNow & mask) && !modifiers[bit].isEmpty())
                pressed.append(modifiers[bit].first());
        }
        for (const quint32 code : pressed)
            replay.append({true, code, 0});
        if (!lifted.contains(key.keyCode) && downNow(key.keyCode)) {
            lifted.insert(key.keyCode);
            replay.append({false, key.keyCode, 0});
        }
        replay.append({{true, key.keyCode, 0}, {false, key.keyCode, 0}});
        for (auto it = pressed.crbegin(); it != pressed.crend(); ++it)
            replay.append({false, *it, 0});
    }
    return replay;
}

bool KeySenderXtest::readHeld(std::optional<quint32> releasedKey, std::chrono::steady_clock::time_point until) {
    const int fd = xcb_get_file_descriptor(d->c());
    while (true) {
        while (auto* raw = xcb_poll_for_event(d->c())) {
            const auto event = own(raw);
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
                const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event.get());
                m_hold->held.append({type == XCB_KEY_PRESS, key->detail, key->state});
            } else if (type == XCB_GE_GENERIC && releasedKey && m_hold->xinput) {
                const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event.get());
                if (generic->extension == *m_hold->xinput && generic->event_type == XCB_INPUT_RAW_KEY_RELEASE
                    && reinterpret_cast<const xcb_input_raw_key_release_event_t*>(event.get())->detail == *releasedKey)
                    releasedKey.reset();
            }
        }
        if (!releasedKey || !m_hold->xinput)
            return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
        if (left <= 0 || d->connection.hasError())
            return false;
        pollfd descriptor{fd, POLLIN, 0};
        poll(&descriptor, 1, int(left));
    }
}

void KeySenderXtest::sendFree(const std::function<quint32()>& send) {
    const std::scoped_lock lock(m_hold->mutex);
    if (!m_hold->holding) {
        send();
        return;
    }
    // The user types on meanwhile: a modifier of theirs down when ours go out would join them
    // (Control+Shift+V pastes nothing in most editors). Their modifiers are up for a moment between
    // keys, and ours go out in such a moment, at most a quarter of a second later.
    // Our own keys must reach the focused window, not the grab: it lets go around them, and takes the
    // keyboard again only once the server carried out their last release (the raw event of it), else
    // the grab could come first and take them. The keys held so far are kept in order meanwhile.
    const auto modifiersUpBy = std::chrono::steady_clock::now() + modifiersUpWithin;
    std::optional<ServerHold> server;
    while (true) {
        while (heldModifiers() && std::chrono::steady_clock::now() < modifiersUpBy)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        server.emplace(d->c());
        xcb_ungrab_keyboard(d->c(), XCB_CURRENT_TIME);
        // A modifier pressed between the look and the ungrab would be down when ours go out: looked at
        // again once the ungrab is carried out, and the keyboard taken back to wait on when it is.
        if (!heldModifiers() || std::chrono::steady_clock::now() >= modifiersUpBy || !grabKeyboard(d->c(), d->connection.root()))
            break;
        server.reset();
    }
    const quint32 last = send();
    static_cast<void>(readHeld(last, std::chrono::steady_clock::now() + std::chrono::milliseconds(100)));
    const bool regrabbed = grabKeyboard(d->c(), d->connection.root());
    server.reset();
    if (!regrabbed) {
        // Someone else took the keyboard meanwhile: what was held is typed now.
        m_hold->holding = true;
        releaseLocked();
    }
}

bool KeySenderXtest::canPostKeys() const {
    return d->hasXtest && d->keyboard >= 0 && !d->connection.hasError();
}

std::optional<quint32> KeySenderXtest::keyCodeForCharacter(const QString& character) const {
    const QList<uint> scalars = character.toLower().toUcs4();
    if (scalars.size() != 1)
        return std::nullopt;
    const xkb_keysym_t symbol = xkb_utf32_to_keysym(scalars.first());
    if (symbol == XKB_KEY_NoSymbol)
        return std::nullopt;
    return d->keyForSymbol(symbol);
}

std::optional<quint32> KeySenderXtest::keyCodeForSymbol(quint32 keysym) const {
    if (keysym == XKB_KEY_NoSymbol)
        return std::nullopt;
    return d->keyForSymbol(xkb_keysym_t(keysym));
}

void KeySenderXtest::postKeyPress(quint32 keyCode, KeyModifiers modifiers, InjectionMark mark) {
    if (!canPostKeys())
        return;
    QList<quint32> held;
    const std::pair<KeyModifier, xkb_keysym_t> modifierKeys[] = {
        {KeyModifier::control, XKB_KEY_Control_L}, {KeyModifier::shift, XKB_KEY_Shift_L},
        {KeyModifier::alt, XKB_KEY_Alt_L}, {KeyModifier::super, XKB_KEY_Super_L}};
    for (const auto& [modifier, symbol] : modifierKeys)
        if (modifiers.testFlag(modifier))
            if (const auto code = d->keyForSymbol(symbol))
                held.append(*code);
    sendFree([&] {
        for (const quint32 code : held) {
            d->ledger->record(code, mark);
            d->fake(XCB_KEY_PRESS, code);
        }
        d->ledger->record(keyCode, mark);
        d->fake(XCB_KEY_PRESS, keyCode);
        d->fake(XCB_KEY_RELEASE, keyCode);
        for (auto it = held.crbegin(); it != held.crend(); ++it)
            d->fake(XCB_KEY_RELEASE, *it);
        d->sync();
        return held.isEmpty() ? keyCode : held.first();
    });
}

void KeySenderXtest::postBackspaces(int count, InjectionMark mark) {
    if (count <= 0 || !canPostKeys())
        return;
    const auto code = d->keyForSymbol(XKB_KEY_BackSpace);
    if (!code)
        return;
    sendFree([&] {
        for (int i = 0; i < count; ++i) {
            d->ledger->record(*code, mark);
            d->fake(XCB_KEY_PRESS, *code);
            d->fake(XCB_KEY_RELEASE, *code);
        }
        d->sync();
        return *code;
    });
}

KeySenderXtest::PasteKeys KeySenderXtest::pasteKeysOf(const QString& windowClass) {
    // xterm and the rxvt family bind Shift+Insert to the PRIMARY selection and have no clipboard key.
    static const QSet<QString> selectionTerminals{
        QStringLiteral("xterm"), QStringLiteral("uxterm"), QStringLiteral("urxvt"), QStringLiteral("rxvt"),
        QStringLiteral("mlterm"),
    };
    // Xaw's text widgets: Control+V scrolls a page, and only the middle button pastes.
    static const QSet<QString> withoutPasteKey{
        QStringLiteral("xedit"), QStringLiteral("xmh"), QStringLiteral("xman"),
    };
    static const QSet<QString> terminals{
        QStringLiteral("gnome-terminal"), QStringLiteral("gnome-terminal-server"), QStringLiteral("org.gnome.terminal"),
        QStringLiteral("konsole"), QStringLiteral("org.kde.konsole"), QStringLiteral("xfce4-terminal"), QStringLiteral("mate-terminal"),
        QStringLiteral("lxterminal"), QStringLiteral("qterminal"), QStringLiteral("terminator"), QStringLiteral("tilix"),
        QStringLiteral("alacritty"), QStringLiteral("kitty"), QStringLiteral("st-256color"), QStringLiteral("foot"),
        QStringLiteral("org.wezfurlong.wezterm"), QStringLiteral("terminology"), QStringLiteral("guake"),
        QStringLiteral("tilda"), QStringLiteral("yakuake"), QStringLiteral("sakura"), QStringLiteral("cool-retro-term"),
    };
    const QString name = windowClass.toLower();
    if (selectionTerminals.contains(name))
        return PasteKeys::shiftInsert;
    if (withoutPasteKey.contains(name))
        return PasteKeys::none;
    return terminals.contains(name) ? PasteKeys::controlShiftV : PasteKeys::controlV;
}

bool KeySenderXtest::holdsTerminalMaster(qint64 pid, const QString& procRoot) {
    // A terminal emulator is the program that opened the master side of its shell's terminal.
    QDir fds(procRoot + QStringLiteral("/proc/%1/fd").arg(pid));
    const QStringList entries = fds.entryList(QDir::System | QDir::NoDotAndDotDot);
    return std::any_of(entries.begin(), entries.end(), [&fds](const QString& entry) {
        const QString target = QFile::symLinkTarget(fds.filePath(entry));
        return target == QLatin1String("/dev/ptmx") || target == QLatin1String("/dev/pts/ptmx");
    });
}

KeySender::Chord KeySenderXtest::pasteChord() const {
    const xcb_window_t window = focusedWindow();
    if (xcbfacts::isTkWindow(d->c(), d->connection.root(), window)) {
        Chord chord{d->keyForSymbol(XKB_KEY_v).value_or(fallbackVKey), KeyModifier::control};
        chord.replacesSelection = false;
        return chord;
    }
    PasteKeys keys = pasteKeysOf(xcbfacts::windowClass(d->c(), window));
    // A terminal of no name we know is told by what it is: Control+V would reach its shell as a
    // literal ^V. Shift+Insert pastes in the terminals of every family, the text offered on both
    // selections.
    if (keys == PasteKeys::controlV)
        if (const std::optional<quint32> pid = xcbfacts::windowPid(d->c(), window); pid && holdsTerminalMaster(*pid))
            keys = PasteKeys::shiftInsert;
    switch (keys) {
    case PasteKeys::shiftInsert:
        if (const auto insert = d->keyForSymbol(XKB_KEY_Insert))
            return Chord{*insert, KeyModifier::shift, true};
        // A keyboard map without Insert: the clipboard key, which some of them bind after all.
        [[fallthrough]];
    case PasteKeys::controlShiftV:
        return Chord{d->keyForSymbol(XKB_KEY_v).value_or(fallbackVKey), KeyModifier::control | KeyModifier::shift, true};
    case PasteKeys::none: {
        Chord chord{d->keyForSymbol(XKB_KEY_v).value_or(fallbackVKey), KeyModifier::control};
        chord.pastes = false;
        return chord;
    }
    case PasteKeys::controlV:
        break;
    }
    return Chord{d->keyForSymbol(XKB_KEY_v).value_or(fallbackVKey), KeyModifier::control};
}

KeyModifiers KeySenderXtest::heldModifiers() const {
    const xcb_window_t root = d->connection.root();
    const auto reply = own(xcb_query_pointer_reply(d->c(), xcb_query_pointer(d->c(), root), nullptr));
    KeyModifiers held;
    if (!reply)
        return held;
    if (reply->mask & XCB_KEY_BUT_MASK_SHIFT)
        held |= KeyModifier::shift;
    if (reply->mask & XCB_KEY_BUT_MASK_CONTROL)
        held |= KeyModifier::control;
    if (reply->mask & XCB_KEY_BUT_MASK_MOD_1)
        held |= KeyModifier::alt;
    if (reply->mask & XCB_KEY_BUT_MASK_MOD_4)
        held |= KeyModifier::super;
    return held;
}

bool KeySenderXtest::nonModifierKeyHeld() const {
    const auto keymap = own(xcb_query_keymap_reply(d->c(), xcb_query_keymap(d->c()), nullptr));
    if (!keymap)
        return false;
    std::array<uint8_t, 32> down{};
    std::copy(std::begin(keymap->keys), std::end(keymap->keys), down.begin());
    const auto modifiers = own(xcb_get_modifier_mapping_reply(d->c(), xcb_get_modifier_mapping(d->c()), nullptr));
    if (modifiers) {
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(modifiers.get());
        for (int i = 0; i < xcb_get_modifier_mapping_keycodes_length(modifiers.get()); ++i)
            down[codes[i] / 8] &= uint8_t(~(1u << (codes[i] % 8)));
    }
    return std::any_of(down.begin(), down.end(), [](uint8_t byte) { return byte != 0; });
}

quint32 KeySenderXtest::focusedWindow() const {
    return xcbfacts::activeWindow(d->c(), d->connection.root(), d->activeAtom);
}

} // namespace talvorn::platform
