/*
 * Turns a file name's raw bytes into text and back without loss, and makes a display form of that
 * text. `sequenceAt` decides which bytes are valid UTF-8. `fileNameText` decodes the valid runs
 * and puts one escape unit in place of each other byte, and `fileNameBytes` reverses this. The
 * display form is one-way: it must not be passed back to `fileNameBytes`.
 */
#include "TALVORN/files/duplicates/FileNameText.h"

#include <algorithm>

namespace talvorn {

namespace {

// Added to a byte from 0x80 to 0xFF, this gives the escape unit: 0xFF becomes 0xDCFF.
constexpr char16_t escapeBase = 0xDC00;

// The length of the valid UTF-8 sequence at `at`, or 0 when the byte there starts none.
qsizetype sequenceAt(QByteArrayView bytes, qsizetype at) {
    const auto byte = [&](qsizetype index) { return static_cast<unsigned char>(bytes[index]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    qsizetype length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // no overlong form
        if (lead == 0xED)
            high = 0x9F; // no encoded surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F; // nothing past U+10FFFF
    } else {
        return 0;
    }
    // Tested before the later bytes are read, so a sequence cut off at the end of the name counts
    // as invalid and no read passes the end.
    if (at + length > bytes.size())
        return 0;
    // Only the second byte has a narrowed range: ED A0 80 stops here because A0 is above 9F, and
    // its three bytes are then escaped one by one.
    if (byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (qsizetype next = 2; next < length; ++next)
        if (byte(at + next) < 0x80 || byte(at + next) > 0xBF)
            return 0;
    return length;
}

bool isEscape(char16_t unit) {
    return unit >= escapeBase + 0x80 && unit <= escapeBase + 0xFF;
}

} // namespace

QString fileNameText(QByteArrayView bytes) {
    QString text;
    text.reserve(bytes.size());
    qsizetype run = 0; // where the valid bytes not yet decoded begin
    qsizetype at = 0;
    while (at < bytes.size()) {
        if (const qsizetype length = sequenceAt(bytes, at)) {
            at += length;
            continue;
        }
        text += QString::fromUtf8(bytes.sliced(run, at - run));
        text += QChar(char16_t(escapeBase + static_cast<unsigned char>(bytes[at])));
        run = ++at;
    }
    // Each escape moves `run` to at least 1, so 0 means that no byte was escaped.
    if (run == 0)
        return QString::fromUtf8(bytes);
    text += QString::fromUtf8(bytes.sliced(run));
    return text;
}

QByteArray fileNameBytes(const QString& text) {
    const bool escaped = std::any_of(text.begin(), text.end(), [](QChar c) { return isEscape(c.unicode()); });
    if (!escaped)
        return text.toUtf8();
    QByteArray bytes;
    // UTF-8 needs at most three bytes for one UTF-16 unit; a surrogate pair takes four for two.
    bytes.reserve(text.size() * 3);
    qsizetype run = 0;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const char16_t unit = text[at].unicode();
        // An escape is a lone low surrogate: one after a high surrogate is half of a real character.
        if (!isEscape(unit) || (at > 0 && text[at - 1].isHighSurrogate()))
            continue;
        bytes += QStringView(text).sliced(run, at - run).toUtf8();
        bytes += char(unit - escapeBase);
        run = at + 1;
    }
    bytes += QStringView(text).sliced(run).toUtf8();
    return bytes;
}

QString shownFileName(const QString& text) {
    QString shown = text;
    // Units are replaced one for one, so indices stay valid, and a high surrogate is never
    // replaced, so looking back at `at - 1` still works.
    for (qsizetype at = 0; at < shown.size(); ++at) {
        const char16_t unit = shown[at].unicode();
        if (isEscape(unit) && !(at > 0 && shown[at - 1].isHighSurrogate()))
            shown[at] = QChar(0xFFFD);
        else if (unit < 0x20)
            shown[at] = QChar(char16_t(0x2400 + unit)); // the control pictures: a newline is "␊"
        else if (unit == 0x7F)
            shown[at] = QChar(0x2421);
    }
    return shown;
}

} // namespace talvorn
