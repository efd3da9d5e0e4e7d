#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>
#include <span>

namespace talvorn::platform {

// The one translation of the stored virtual key codes (the numbering the records keep: 123 Left
// Arrow, 36 Return, 8 C…) into X keysyms, with the name a sentence shows for each key. Codes of keys
// a PC keyboard lacks (Fn, the JIS keys, the ISO section key) and of the modifier keys themselves are
// not in it.
class VirtualKeyTable final {
public:
    struct Key {
        quint32 virtualKeyCode = 0;
        quint32 keysym = 0;
        const char* name = "";
    };

    static std::optional<Key> find(quint32 virtualKeyCode);
    // Every key, ascending by virtual key code.
    static std::span<const Key> keys();
};

} // namespace talvorn::platform
