#pragma once

#include <QString>

namespace talvorn::ChargeText {

// True at the first Unicode scalar of general category Cc or Cf: tab, line breaks, zero-width joiners
// and spaces, soft hyphen, byte-order mark and the directional marks all count.
bool containsControlCharacters(const QString& text);
// The text without white space and line breaks (categories Zs, Zl, Zp, U+0009–U+000D, U+0085) at its ends.
QString trimmed(const QString& text);
// User-perceived characters (extended grapheme clusters).
qsizetype characterCount(const QString& text);
// A name the user typed: not blank once trimmed, at most `maximumCharacters` as stored, no control or
// format character.
bool isAcceptableName(const QString& name, qsizetype maximumCharacters);

} // namespace talvorn::ChargeText
