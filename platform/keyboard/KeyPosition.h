#pragma once

#include "platform/PlatformError.h"

#include <QString>
#include <QtGlobal>
#include <expected>
#include <memory>
#include <optional>

struct xkb_keymap;

namespace talvorn::platform {

// Which key a key event came from, whatever it types: the keysym the key carries at shift level 0 in
// the keymap's first group. Recording by it keeps Ctrl+Shift+1 a "1" (not the "!" it types), the
// AZERTY number row its digits' keys, and a chord on a non-Latin layout the key it was pressed on.
// Keycodes are X keycodes (Qt's nativeScanCode on X11). Immutable once made; any thread.
class KeyPosition final {
public:
    // The keyboard of the X server at `display` ($DISPLAY when empty), read once over a short-lived
    // connection of its own, so a layout change is picked up by the next KeyPosition made.
    static std::expected<KeyPosition, PlatformError> fromX11(const QString& display = {});
    // A keymap compiled from layout names with the evdev rules (the keycodes an X server on Linux
    // uses): "us", "fr", "ru", "de" with `variant` "nodeadkeys"...
    static std::expected<KeyPosition, PlatformError> fromNames(const QString& layout,
                                                               const QString& variant = {});

    KeyPosition(const KeyPosition&) = default;
    KeyPosition& operator=(const KeyPosition&) = default;
    ~KeyPosition();

    // The keysym at level 0 of the first group; none for a keycode the keymap lacks or a key with no
    // symbol there.
    std::optional<quint32> baseKeysym(quint32 keycode) const;
    // The keysym at level 0 of the US layout's key on the same keycode: the Latin name of a key whose
    // first group has none (a Cyrillic or Greek letter, AZERTY's "&" or "ù"). None where the US layout
    // has no key there or the layout data is missing.
    static std::optional<quint32> referenceKeysym(quint32 keycode);
    // The other way round: the keycode of the US layout's key that carries `keysym` at level 0 (a
    // letter in either case). Where the current layout has no key for a recorded Latin letter (a
    // Cyrillic-only keymap), its grab goes to that key, the one the letter was recorded on.
    static std::optional<quint32> referenceKeycode(quint32 keysym);

private:
    explicit KeyPosition(std::shared_ptr<xkb_keymap> keymap);
    static const std::optional<KeyPosition>& reference();

    std::shared_ptr<xkb_keymap> m_keymap;
};

} // namespace talvorn::platform
