/*
 * Supplies the sentence shown for each text action failure and measures text in UTF-8 bytes, the
 * unit the size limits are set in. Both functions depend only on their argument.
 */
#include "TALVORN/launcher/textactions/TextActionError.h"

namespace talvorn {

QString errorMessage(TextActionError error) {
    using E = TextActionError;
    // There is no default case, so a compiler can warn when a new enumerator lacks a sentence.
    switch (error) {
    case E::disabled:
        return QStringLiteral("Text Actions is off. Enable it in TALVORN before using this action.");
    case E::empty:
        return QStringLiteral("Enter or select some text first.");
    case E::tooLarge:
        // The size is written out by hand and matches TextActionLimits::input (262144 / 1024 =
        // 256); change both together. The same holds for the 1 MB of output and the 2 KB of search
        // below.
        return QStringLiteral("Text Actions accepts up to 256 KB of text at a time. Choose a smaller selection.");
    case E::outputTooLarge:
        return QStringLiteral("The result exceeds 1 MB. Choose a smaller input.");
    case E::copyFailed:
        return QStringLiteral("The text could not be copied. The clipboard may have changed; try again.");
    case E::unavailable:
        return QStringLiteral("This action needs text selected in another application.");
    case E::searchTooLarge:
        return QStringLiteral("Web search needs nonempty text up to 2 KB. Choose a shorter result.");
    case E::browserFailed:
        return QStringLiteral("The browser could not be opened. Check your default browser and try again.");
    case E::pendingSelection:
        return QStringLiteral(
            "A selection is already waiting in Text Actions. Review or discard it before sending another.");
    case E::terminalSelection:
        // This sentence, like the others that mention the clipboard as holding the result, is true
        // only if the result was put there before the error is shown.
        return QStringLiteral("A terminal's selection is its output and cannot be changed in place, so nothing was "
                              "typed there. The result is on the clipboard.");
    case E::pasteKeepsSelection:
        return QStringLiteral("This application pastes beside a selection rather than over it, so its text was left as "
                              "it was. The result is on the clipboard.");
    case E::noPasteKey:
        return QStringLiteral("This application has no paste key that could put the result in place, so its text was "
                              "left as it was. The result is on the clipboard.");
    case E::notReplaced:
        return QStringLiteral("The result could not be put in place of the selection. It is on the clipboard: keep the "
                              "window in front and paste it.");
    case E::timedOut:
        return QStringLiteral("The text service did not finish in time and was stopped. Try again.");
    case E::notConfirmed:
        return QStringLiteral("The application did not take the result after the paste key, so its text was left as "
                              "it was. The result is on the clipboard.");
    }
    // Reached only by a value outside the enumeration, which gets a null string.
    return {};
}

// Walks the UTF-16 units and adds what each code point would take: "aé€" is 1 + 2 + 3 = 6 bytes,
// while size() says 3.
qsizetype TextActionLimits::utf8Bytes(const QString& text) {
    qsizetype bytes = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = text.at(i).unicode();
        if (unit < 0x80) {
            bytes += 1;
        } else if (unit < 0x800) {
            // This test has to precede the surrogate one only for speed; surrogates lie above
            // 0x800 and cannot land here.
            bytes += 2;
        } else if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            bytes += 4;
            // Steps over the low half, which would otherwise be counted again as a lone surrogate,
            // giving 7 bytes for the pair instead of 4.
            ++i;
        } else {
            bytes += 3;
        }
    }
    return bytes;
}

} // namespace talvorn
