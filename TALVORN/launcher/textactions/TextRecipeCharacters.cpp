/*
 * Decides which code points are blank, trims text by such a test and checks UTF-8; trimming works
 * on code points, so a surrogate pair is not split.
 */
#include "TALVORN/launcher/textactions/TextRecipeCharacters.h"

#include <QList>
#include <QStringDecoder>
#include <unicode/uchar.h>

namespace talvorn::textrecipe {

// The tab is a control character in Unicode, so it needs its own test; the no-break space counts
// as a space separator.
bool isWhitespace(char32_t c) { return c == U'\t' || u_charType(UChar32(c)) == U_SPACE_SEPARATOR; }
bool isWhitespaceOrNewline(char32_t c) {
    return isWhitespace(c) || (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

QString trimmedBy(const QString& text, bool (*blank)(char32_t)) {
    const QList<uint> scalars = text.toUcs4();
    qsizetype from = 0;
    qsizetype to = scalars.size();
    while (from < to && blank(scalars[from]))
        ++from;
    // Stopping at `from` makes an all-blank text come out empty.
    while (to > from && blank(scalars[to - 1]))
        --to;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(scalars.constData()) + from, to - from);
}

std::optional<QString> validUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

char32_t firstScalar(const QString& character) {
    const QList<uint> scalars = character.toUcs4();
    return scalars.isEmpty() ? 0 : char32_t(scalars.first());
}

} // namespace talvorn::textrecipe
