/*
 * Turns a shortcut's modifiers and keysym into the modifier masks and keycode that an X key grab
 * takes. The keycode and the Num Lock bit are looked up in the keyboard mapping, so they must be
 * worked out again when that mapping changes. The bit that numLockModifier finds is what
 * lockVariants takes, and each variant is meant to be combined with the shortcut's own mask.
 */
#include "XcbKeyGrabs.h"

#include "platform/hotkeys/HotKeys.h"
#include "platform/keyboard/KeyPosition.h"

#include <X11/keysym.h>
#include <cstdlib>
#include <memory>

namespace talvorn::platform {

quint16 xModifierMask(quint32 modifiers) {
    quint16 mask = 0;
    if (modifiers & HotKeyCombination::command)
        mask |= XCB_MOD_MASK_4;
    if (modifiers & HotKeyCombination::option)
        mask |= XCB_MOD_MASK_1;
    if (modifiers & HotKeyCombination::control)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & HotKeyCombination::shift)
        mask |= XCB_MOD_MASK_SHIFT;
    return mask;
}

quint16 numLockModifier(xcb_connection_t* connection, xcb_key_symbols_t* keySymbols) {
    if (!keySymbols)
        return 0;
    // Asked for before the key symbols are read, so that both answers come back in one round trip.
    const xcb_get_modifier_mapping_cookie_t mappingCookie = xcb_get_modifier_mapping(connection);
    const std::unique_ptr<xcb_keycode_t, decltype(&std::free)> numLockCodes(
        xcb_key_symbols_get_keycode(keySymbols, XK_Num_Lock), &std::free);
    const std::unique_ptr<xcb_get_modifier_mapping_reply_t, decltype(&std::free)> mapping(
        xcb_get_modifier_mapping_reply(connection, mappingCookie, nullptr), &std::free);
    if (!numLockCodes || !mapping)
        return 0;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mapping.get());
    const int perModifier = mapping->keycodes_per_modifier;
    // The reply is one flat table of eight rows, Shift, Lock, Control and Mod1 to Mod5, each
    // keycodes_per_modifier long. With four per row, a match at index 17 lies in row 4, so the
    // result is 1 << 4 = 16, which is Mod2.
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < perModifier; ++i) {
            const xcb_keycode_t code = codes[modifier * perModifier + i];
            // Zero pads the unused slots of a row.
            if (code == 0)
                continue;
            for (const xcb_keycode_t* numLock = numLockCodes.get(); *numLock != XCB_NO_SYMBOL; ++numLock) {
                if (*numLock == code)
                    return quint16(1u << modifier);
            }
        }
    }
    return 0;
}

xcb_keycode_t grabKeycode(xcb_key_symbols_t* keySymbols, xcb_keysym_t keysym) {
    if (!keySymbols)
        return 0;
    const std::unique_ptr<xcb_keycode_t, decltype(&std::free)> keycodes(
        xcb_key_symbols_get_keycode(keySymbols, keysym), &std::free);
    if (keycodes && keycodes.get()[0] != 0)
        return keycodes.get()[0];
    const std::optional<quint32> reference = KeyPosition::referenceKeycode(keysym);
    // The range is checked before the cast, which would turn 300 into keycode 44.
    if (!reference || *reference > 255
        || xcb_key_symbols_get_keysym(keySymbols, xcb_keycode_t(*reference), 0) == XCB_NO_SYMBOL)
        return 0;
    return xcb_keycode_t(*reference);
}

std::vector<quint16> lockVariants(quint16 numLockMask) {
    std::vector<quint16> variants{0, XCB_MOD_MASK_LOCK};
    // Skipping these two values keeps duplicates out of the list. A mask of 16 gives 0, 2, 16 and
    // 18.
    if (numLockMask != 0 && numLockMask != XCB_MOD_MASK_LOCK) {
        variants.push_back(numLockMask);
        variants.push_back(quint16(numLockMask | XCB_MOD_MASK_LOCK));
    }
    return variants;
}

} // namespace talvorn::platform
