/*
 * Looks up keysyms by keycode, and keycodes by keysym, in compiled xkbcommon keymaps. One factory
 * reads the keymap from an X server and the other compiles it from layout names; both hand it to a
 * KeyPosition whose copies share it. Both directions of lookup go through one helper that reads
 * the first group at level 0. The static reference lookups use a US keymap that is built on first
 * use and then kept.
 */
#include "platform/keyboard/KeyPosition.h"

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

namespace talvorn::platform {

namespace {

struct ContextDeleter {
    void operator()(xkb_context* context) const { xkb_context_unref(context); }
};
// xcb_connect returns an object even when it fails, and that object needs xcb_disconnect too, so
// the deleter serves both outcomes.
struct ConnectionDeleter {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using Context = std::unique_ptr<xkb_context, ContextDeleter>;

// Takes over the caller's reference without adding one; the last copy to go releases it. Both
// callers rule out null first.
std::shared_ptr<xkb_keymap> shared(xkb_keymap* keymap) {
    return std::shared_ptr<xkb_keymap>(keymap, [](xkb_keymap* held) { xkb_keymap_unref(held); });
}

Context newContext() {
    return Context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
}

std::optional<quint32> levelZeroOfFirstGroup(xkb_keymap* keymap, quint32 keycode) {
    if (!keymap || keycode < xkb_keymap_min_keycode(keymap) || keycode > xkb_keymap_max_keycode(keymap))
        return std::nullopt;
    const xkb_keysym_t* symbols = nullptr;
    // Group 0, level 0. The symbols belong to the keymap and must not be freed here; when a level
    // holds several, the first is taken.
    const int count = xkb_keymap_key_get_syms_by_level(keymap, keycode, 0, 0, &symbols);
    if (count < 1 || !symbols || symbols[0] == XKB_KEY_NoSymbol)
        return std::nullopt;
    return quint32(symbols[0]);
}

} // namespace

KeyPosition::KeyPosition(std::shared_ptr<xkb_keymap> keymap)
    : m_keymap(std::move(keymap)) {}

KeyPosition::~KeyPosition() = default;

std::expected<KeyPosition, PlatformError> KeyPosition::fromX11(const QString& display) {
    const QByteArray name = display.toLocal8Bit();
    // A null name makes xcb use $DISPLAY.
    const std::unique_ptr<xcb_connection_t, ConnectionDeleter> connection(
        xcb_connect(name.isEmpty() ? nullptr : name.constData(), nullptr));
    if (!connection || xcb_connection_has_error(connection.get()))
        return std::unexpected(PlatformError{
            QStringLiteral("TALVORN can't read the keyboard layout because the X server does not answer.")});
    // The extension has to be set up on this connection before the device and keymap queries that
    // follow.
    if (!xkb_x11_setup_xkb_extension(connection.get(), XKB_X11_MIN_MAJOR_XKB_VERSION,
                                     XKB_X11_MIN_MINOR_XKB_VERSION, XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS,
                                     nullptr, nullptr, nullptr, nullptr))
        return std::unexpected(PlatformError{QStringLiteral(
            "TALVORN can't read the keyboard layout because the X server has no keyboard extension.")});
    const int32_t device = xkb_x11_get_core_keyboard_device_id(connection.get());
    // The context may go away when this method returns, because the keymap holds its own reference
    // to it.
    const Context context = newContext();
    // A device id below zero, a missing context and a failed keymap read all end in the one error
    // below.
    xkb_keymap* keymap = device < 0 || !context
                             ? nullptr
                             : xkb_x11_keymap_new_from_device(context.get(), connection.get(), device,
                                                              XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap)
        return std::unexpected(
            PlatformError{QStringLiteral("TALVORN can't read the keyboard layout from the X server.")});
    return KeyPosition(shared(keymap));
}

std::expected<KeyPosition, PlatformError> KeyPosition::fromNames(const QString& layout,
                                                                 const QString& variant) {
    // The rule names hold bare pointers into these byte arrays, so both must live until the keymap
    // has been compiled.
    const QByteArray layoutName = layout.toUtf8();
    const QByteArray variantName = variant.toUtf8();
    const xkb_rule_names names{
        .rules = "evdev",
        .model = "pc105",
        .layout = layoutName.constData(),
        .variant = variantName.isEmpty() ? nullptr : variantName.constData(),
        .options = nullptr,
    };
    const Context context = newContext();
    xkb_keymap* keymap =
        context ? xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
    if (!keymap)
        return std::unexpected(PlatformError{QStringLiteral("TALVORN can't load the keyboard layout “") +
                                             layout + QStringLiteral("”.")});
    return KeyPosition(shared(keymap));
}

std::optional<quint32> KeyPosition::baseKeysym(quint32 keycode) const {
    return levelZeroOfFirstGroup(m_keymap.get(), keycode);
}

const std::optional<KeyPosition>& KeyPosition::reference() {
    // Compiled once per process; a machine without the layout data answers none.
    static const std::optional<KeyPosition> keymap = []() -> std::optional<KeyPosition> {
        auto compiled = fromNames(QStringLiteral("us"));
        if (!compiled)
            return std::nullopt;
        return std::move(*compiled);
    }();
    return keymap;
}

// Keycode 24 gives "q" here, even when the user's AZERTY layout has "a" on that key.
std::optional<quint32> KeyPosition::referenceKeysym(quint32 keycode) {
    const std::optional<KeyPosition>& us = reference();
    return us ? us->baseKeysym(keycode) : std::nullopt;
}

// Scans upward from the lowest keycode, so the first match wins if several keys carry the symbol.
// Both sides are lowered: "Q" (0x51) becomes "q" (0x71) and is found at keycode 24. A symbol that
// exists only on a shifted level finds no key.
std::optional<quint32> KeyPosition::referenceKeycode(quint32 keysym) {
    const std::optional<KeyPosition>& us = reference();
    if (!us || keysym == XKB_KEY_NoSymbol)
        return std::nullopt;
    const xkb_keysym_t wanted = xkb_keysym_to_lower(keysym);
    xkb_keymap* keymap = us->m_keymap.get();
    for (xkb_keycode_t keycode = xkb_keymap_min_keycode(keymap); keycode <= xkb_keymap_max_keycode(keymap);
         ++keycode) {
        if (const std::optional<quint32> base = levelZeroOfFirstGroup(keymap, keycode);
            base && xkb_keysym_to_lower(*base) == wanted)
            return quint32(keycode);
    }
    return std::nullopt;
}

} // namespace talvorn::platform
