#include "platform/input/KeySenderXtest.h"

#include "platform/input/InjectionLedger.h"
#include "platform/input/XcbWindowFacts.h"
#include "platform/x11/XcbConnection.h"

#include <QSet>
#include <algorithm>
#include <array>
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

KeySenderXtest::KeySenderXtest(std::unique_ptr<Private> d)
    : d(std::move(d)) {}

KeySenderXtest::~KeySenderXtest() = default;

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
}

void KeySenderXtest::postBackspaces(int count, InjectionMark mark) {
    if (count <= 0 || !canPostKeys())
        return;
    const auto code = d->keyForSymbol(XKB_KEY_BackSpace);
    if (!code)
        return;
    for (int i = 0; i < count; ++i) {
        d->ledger->record(*code, mark);
        d->fake(XCB_KEY_PRESS, *code);
        d->fake(XCB_KEY_RELEASE, *code);
    }
    d->sync();
}

KeySenderXtest::PasteKeys KeySenderXtest::pasteKeysOf(const QString& windowClass) {
    // xterm and the rxvt family bind Shift+Insert to the PRIMARY selection and have no clipboard key.
    static const QSet<QString> selectionTerminals{
        QStringLiteral("xterm"), QStringLiteral("uxterm"), QStringLiteral("urxvt"), QStringLiteral("rxvt"),
    };
    static const QSet<QString> terminals{
        QStringLiteral("gnome-terminal"), QStringLiteral("gnome-terminal-server"), QStringLiteral("org.gnome.terminal"),
        QStringLiteral("konsole"), QStringLiteral("xfce4-terminal"), QStringLiteral("mate-terminal"),
        QStringLiteral("lxterminal"), QStringLiteral("qterminal"), QStringLiteral("terminator"), QStringLiteral("tilix"),
        QStringLiteral("alacritty"), QStringLiteral("kitty"), QStringLiteral("st-256color"), QStringLiteral("foot"),
        QStringLiteral("org.wezfurlong.wezterm"), QStringLiteral("terminology"), QStringLiteral("guake"),
        QStringLiteral("tilda"), QStringLiteral("yakuake"), QStringLiteral("sakura"), QStringLiteral("cool-retro-term"),
    };
    const QString name = windowClass.toLower();
    if (selectionTerminals.contains(name))
        return PasteKeys::shiftInsert;
    return terminals.contains(name) ? PasteKeys::controlShiftV : PasteKeys::controlV;
}

KeySender::Chord KeySenderXtest::pasteChord() const {
    const xcb_window_t window = focusedWindow();
    if (xcbfacts::isTkWindow(d->c(), d->connection.root(), window)) {
        Chord chord{d->keyForSymbol(XKB_KEY_v).value_or(fallbackVKey), KeyModifier::control};
        chord.replacesSelection = false;
        return chord;
    }
    switch (pasteKeysOf(xcbfacts::windowClass(d->c(), window))) {
    case PasteKeys::shiftInsert:
        if (const auto insert = d->keyForSymbol(XKB_KEY_Insert))
            return Chord{*insert, KeyModifier::shift, true};
        // A keyboard map without Insert: the clipboard key, which some of them bind after all.
        [[fallthrough]];
    case PasteKeys::controlShiftV:
        return Chord{d->keyForSymbol(XKB_KEY_v).value_or(fallbackVKey), KeyModifier::control | KeyModifier::shift, true};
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
