#pragma once

#include "TALVORN/launcher/textactions/TextActionError.h"

#include <QString>
#include <expected>
#include <optional>
#include <span>

namespace talvorn {

// The seven built-in transforms of Text Actions. Stored by raw value ("plain", "uppercase" …).
enum class TextTransform {
    plain,
    uppercase,
    lowercase,
    cleanWhitespace,
    joinLines,
    sortLines,
    uniqueLines,
};

std::span<const TextTransform> allTextTransforms();
QString rawValue(TextTransform transform);
// Exact, case-sensitive.
std::optional<TextTransform> textTransformFromRawValue(const QString& raw);
QString title(TextTransform transform);
QString description(TextTransform transform);

// Applies `transform` with the common limits: an empty text or one over 262,144 UTF-8 bytes fails, and
// so does a result over 1,048,576 bytes. Pure; any thread.
std::expected<QString, TextActionError> apply(TextTransform transform, const QString& text);

} // namespace talvorn
