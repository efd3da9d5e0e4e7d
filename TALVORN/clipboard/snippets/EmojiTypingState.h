#pragma once

#include "TALVORN/clipboard/snippets/TypingKey.h"

#include <QString>

namespace talvorn {

// Where emoji typing stands in what the user types: idle, or capturing a name after a colon.
struct EmojiTypingState {
    static constexpr qsizetype maximumQuery = 24;

    // A colon started a name and the name is being typed.
    bool capturing = false;
    // The name typed after the colon, lower-cased.
    QString query;
    // The last typed character allows a colon to start a name.
    bool lastWasBoundary = true;

    bool operator==(const EmojiTypingState&) const = default;

    void apply(const TypingKey& key);
    // One character (a user-perceived character).
    void feed(const QString& character);
};

} // namespace talvorn
