#include "TALVORN/launcher/textactions/TextTransform.h"

#include <QSet>
#include <QStringList>
#include <algorithm>
#include <array>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

namespace talvorn {

namespace {

struct TransformRow {
    TextTransform transform;
    const char* raw;
    const char* title;
    const char* description;
};

constexpr std::array<TransformRow, 7> transformRows{{
    {TextTransform::plain, "plain", "Plain Text", "Keep the characters and copy them without rich-text formatting."},
    {TextTransform::uppercase, "uppercase", "Uppercase",
     "Apply Unicode uppercase conversion. Some characters can become several characters."},
    {TextTransform::lowercase, "lowercase", "Lowercase", "Apply Unicode lowercase conversion."},
    {TextTransform::cleanWhitespace, "cleanWhitespace", "Clean Up Whitespace",
     "Trim each line and collapse horizontal whitespace to one space. Keep paragraph breaks."},
    {TextTransform::joinLines, "joinLines", "Join Lines", "Collapse all whitespace and line breaks to single spaces."},
    {TextTransform::sortLines, "sortLines", "Sort Lines",
     "Sort lines by Unicode string order, preserving duplicate and empty lines."},
    {TextTransform::uniqueLines, "uniqueLines", "Remove Duplicate Lines",
     "Keep the first occurrence of each exact line, preserving its order and case."},
}};

constexpr std::array<TextTransform, 7> transforms{TextTransform::plain,           TextTransform::uppercase,
                                                  TextTransform::lowercase,       TextTransform::cleanWhitespace,
                                                  TextTransform::joinLines,       TextTransform::sortLines,
                                                  TextTransform::uniqueLines};

const TransformRow& row(TextTransform transform) {
    return transformRows.at(static_cast<std::size_t>(transform));
}

// Every kind of line break becomes one line feed, then the text is cut there; empty lines stay.
QStringList normalisedLines(const QString& text) {
    QString unified = text;
    unified.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    unified.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    unified.replace(QChar(0x2028), QLatin1Char('\n'));
    unified.replace(QChar(0x2029), QLatin1Char('\n'));
    return unified.split(QLatin1Char('\n'));
}

// The maximal runs of characters that Unicode does not call white space, joined by single spaces.
// Every white-space character is in the Basic Multilingual Plane, so a surrogate is never one.
QString joinedWords(const QString& text) {
    QString joined;
    joined.reserve(text.size());
    bool inWord = false;
    for (const QChar character : text) {
        if (u_isUWhiteSpace(character.unicode())) {
            inWord = false;
            continue;
        }
        if (!inWord && !joined.isEmpty())
            joined.append(QLatin1Char(' '));
        inWord = true;
        joined.append(character);
    }
    return joined;
}

// Canonical forms compared by scalar value: UTF-16 order differs from it above the surrogates.
bool scalarLess(const QList<uint>& left, const QList<uint>& right) {
    return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end());
}

QString sortedLines(const QString& text) {
    const QStringList lines = normalisedLines(text);
    std::vector<std::pair<QList<uint>, qsizetype>> keyed;
    keyed.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        keyed.emplace_back(lines.at(i).normalized(QString::NormalizationForm_D).toUcs4(), i);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& left, const auto& right) { return scalarLess(left.first, right.first); });
    QStringList sorted;
    sorted.reserve(lines.size());
    for (const auto& [key, index] : keyed)
        sorted.append(lines.at(index));
    return sorted.join(QLatin1Char('\n'));
}

QString uniqueLines(const QString& text) {
    QSet<QString> seen;
    QStringList kept;
    for (const QString& line : normalisedLines(text)) {
        const QString canonical = line.normalized(QString::NormalizationForm_C);
        if (seen.contains(canonical))
            continue;
        seen.insert(canonical);
        kept.append(line);
    }
    return kept.join(QLatin1Char('\n'));
}

QString cleanedWhitespace(const QString& text) {
    QStringList lines = normalisedLines(text);
    for (QString& line : lines)
        line = joinedWords(line);
    return lines.join(QLatin1Char('\n'));
}

// Full Unicode case mapping in the root locale through ICU: Qt's own maps characters that grow
// ("ß" to "SS") by rebuilding the string each time, which takes seconds on a large selection.
QString mappedCase(const QString& text, bool upper) {
    const auto map = upper ? u_strToUpper : u_strToLower;
    QString mapped(text.size(), Qt::Uninitialized);
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length = map(reinterpret_cast<UChar*>(mapped.data()), static_cast<int32_t>(mapped.size()),
                                   reinterpret_cast<const UChar*>(text.constData()), static_cast<int32_t>(text.size()),
                                   "", &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            mapped.resize(length);
            continue;
        }
        if (U_FAILURE(status))
            break;
        mapped.resize(length);
        return mapped;
    }
    return upper ? text.toUpper() : text.toLower();
}

} // namespace

std::span<const TextTransform> allTextTransforms() {
    return transforms;
}

QString rawValue(TextTransform transform) {
    return QString::fromLatin1(row(transform).raw);
}

std::optional<TextTransform> textTransformFromRawValue(const QString& raw) {
    for (const TransformRow& each : transformRows) {
        if (raw == QLatin1String(each.raw))
            return each.transform;
    }
    return std::nullopt;
}

QString title(TextTransform transform) {
    return QString::fromLatin1(row(transform).title);
}

QString description(TextTransform transform) {
    return QString::fromLatin1(row(transform).description);
}

std::expected<QString, TextActionError> apply(TextTransform transform, const QString& text) {
    if (text.isEmpty())
        return std::unexpected(TextActionError::empty);
    if (TextActionLimits::utf8Bytes(text) > TextActionLimits::input)
        return std::unexpected(TextActionError::tooLarge);
    QString result;
    switch (transform) {
    case TextTransform::plain:
        result = text;
        break;
    case TextTransform::uppercase:
        result = mappedCase(text, true);
        break;
    case TextTransform::lowercase:
        result = mappedCase(text, false);
        break;
    case TextTransform::cleanWhitespace:
        result = cleanedWhitespace(text);
        break;
    case TextTransform::joinLines:
        result = joinedWords(text);
        break;
    case TextTransform::sortLines:
        result = sortedLines(text);
        break;
    case TextTransform::uniqueLines:
        result = uniqueLines(text);
        break;
    }
    if (TextActionLimits::utf8Bytes(result) > TextActionLimits::output)
        return std::unexpected(TextActionError::outputTooLarge);
    return result;
}

} // namespace talvorn
