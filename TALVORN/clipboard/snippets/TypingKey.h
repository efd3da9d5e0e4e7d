#pragma once

#include <QString>

namespace talvorn {

// What one keyboard or pointer event contributes to a typing buffer.
struct TypingKey {
    enum class Kind {
        // The characters the key typed.
        text,
        // BackSpace: the character before the caret goes.
        remove,
        // Anything after which earlier typing no longer stands before the caret.
        reset,
    };

    Kind kind = Kind::reset;
    QString text;

    static TypingKey typed(const QString& characters) { return {Kind::text, characters}; }
    static TypingKey backspace() { return {Kind::remove, {}}; }
    static TypingKey forget() { return {Kind::reset, {}}; }

    bool operator==(const TypingKey&) const = default;
};

} // namespace talvorn
