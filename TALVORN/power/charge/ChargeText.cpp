/*
 * Tests and trims names by Unicode scalar and measures them by grapheme cluster, so a character
 * outside the 16-bit range is never split. isAcceptableName combines these helpers into one check.
 */
#include "TALVORN/power/charge/ChargeText.h"

#include <QTextBoundaryFinder>

namespace talvorn::ChargeText {
namespace {

// Tab, the line breaks up to 0x0D and 0x85 are control characters by category, so the switch below
// would miss them.
bool isSpace(char32_t scalar) {
    if ((scalar >= 0x09 && scalar <= 0x0D) || scalar == 0x85)
        return true;
    switch (QChar::category(scalar)) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

} // namespace

bool containsControlCharacters(const QString& text) {
    for (const char32_t scalar : text.toUcs4()) {
        const auto category = QChar::category(scalar);
        if (category == QChar::Other_Control || category == QChar::Other_Format)
            return true;
    }
    return false;
}

QString trimmed(const QString& text) {
    const QList<uint> scalars = text.toUcs4();
    qsizetype begin = 0;
    qsizetype end = scalars.size();
    while (begin < end && isSpace(scalars[begin]))
        ++begin;
    while (end > begin && isSpace(scalars[end - 1]))
        --end;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(scalars.constData() + begin), end - begin);
}

qsizetype characterCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // Each boundary found closes one cluster: "e" plus a combining accent counts as 1, and empty
    // text as 0.
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

bool isAcceptableName(const QString& name, qsizetype maximumCharacters) {
    // The length is taken from the untrimmed name, so outer spaces count towards the limit.
    return !trimmed(name).isEmpty() && characterCount(name) <= maximumCharacters && !containsControlCharacters(name);
}

} // namespace talvorn::ChargeText
