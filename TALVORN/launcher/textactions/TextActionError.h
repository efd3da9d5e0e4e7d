#pragma once

#include <QString>

namespace talvorn {

// The failures of a text action, each with the sentence the user reads.
enum class TextActionError {
    disabled,
    empty,
    tooLarge,
    outputTooLarge,
    copyFailed,
    unavailable,
    searchTooLarge,
    browserFailed,
    pendingSelection,
    // An in-place result that cannot take the selection's place in the window it came from, or that
    // the window did not take after the paste key; the result is left on the clipboard.
    terminalSelection,
    pasteKeepsSelection,
    noPasteKey,
    notReplaced,
    notConfirmed,
    // A request that did not end within its limit (a reader or a window that never answered).
    timedOut,
};

QString errorMessage(TextActionError error);

// The fixed limits of text actions, counted in UTF-8 bytes.
struct TextActionLimits {
    static constexpr qsizetype input = 262144;
    static constexpr qsizetype output = 1048576;
    static constexpr qsizetype search = 2048;

    // The UTF-8 length of `text`, counted without converting it; an unpaired surrogate counts as the
    // three bytes of the replacement character it would become.
    static qsizetype utf8Bytes(const QString& text);
};

} // namespace talvorn
