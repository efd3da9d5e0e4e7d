#pragma once

#include <QString>

#include <algorithm>

namespace talvorn {

// The text measures and rules shared by the clipboard records, the library and the importers.
class ClipboardText final {
public:
    // Length of the text's UTF-8 form, counted without making it.
    static qsizetype utf8Length(const QString& text);
    // Without leading and trailing white space and line breaks (the Unicode White_Space set).
    static QString trimmed(const QString& text);
    // Nothing but white space and line breaks (or nothing at all); makes no copy.
    static bool isBlank(const QString& text)
    {
        return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
    }
    // The first `count` user-perceived characters (grapheme clusters).
    static QString firstCharacters(const QString& text, qsizetype count);
    // Case- and diacritic-insensitive containment.
    static bool containsFolded(const QString& haystack, const QString& needle);
    // A comparable form for containsFolded: decomposed, marks dropped, case folded.
    static QString folded(const QString& text);

    // Not empty, at most 256 UTF-8 bytes, holds a ".", and only ASCII letters, digits, "-", "." and "_".
    static bool isValidBundleIdentifier(const QString& text);
    static bool containsDisallowedIdentifierCharacter(const QString& text);
    // True when any byte is not 0-9 or a-f.
    static bool containsNonHexCharacter(const QString& text);
};

} // namespace talvorn
