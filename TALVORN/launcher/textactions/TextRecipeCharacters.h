#pragma once

#include "TALVORN/launcher/textactions/TextRecipe.h"

#include <QByteArray>
#include <QString>
#include <optional>

// What every group of text recipes needs of a text's characters: which scalars are blank, trimming by
// them, the first scalar of a character, and a UTF-8 check; and the failure a recipe returns.
namespace talvorn::textrecipe {

inline TextRecipeError failure(const QString& reason) { return TextRecipeError{reason}; }

// Spaces (Zs) and tabs; the second also takes line breaks, U+0085, U+2028 and U+2029.
bool isWhitespace(char32_t c);
bool isWhitespaceOrNewline(char32_t c);
// `text` without the scalars `blank` accepts at either end.
QString trimmedBy(const QString& text, bool (*blank)(char32_t));
// The bytes as text, or none where they are not UTF-8.
std::optional<QString> validUtf8(const QByteArray& bytes);
// The first scalar of a user-perceived character; 0 for an empty one.
char32_t firstScalar(const QString& character);

} // namespace talvorn::textrecipe
