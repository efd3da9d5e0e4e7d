#pragma once

#include "platform/displays/DisplayServer.h"

#include <QByteArray>
#include <QString>

namespace talvorn::testing {

// A base EDID block with the maker code, product, serial and the optional name and serial descriptors,
// summing to 0 as a display sends it.
// A monitor's DDC/CI answer for `code`, with the checksum a monitor puts on it.
inline QByteArray ddcReply(int code, int value, int maximum, int result = 0) {
    QByteArray answer;
    for (const int byte : {0x6E, 0x88, 0x02, result, code, 0x00, maximum >> 8, maximum & 0xFF, value >> 8, value & 0xFF})
        answer.append(char(byte));
    quint8 sum = 0x50;
    for (const char byte : std::as_const(answer))
        sum ^= quint8(byte);
    answer.append(char(sum));
    return answer;
}

inline QByteArray edidBlock(const char vendor[3], quint16 product, quint32 serial, const QString& name = {},
                            const QString& serialText = {}) {
    QByteArray block(128, '\0');
    const unsigned char header[] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    for (int i = 0; i < 8; ++i)
        block[i] = char(header[i]);
    const unsigned maker = (unsigned(vendor[0] - 'A' + 1) << 10) | (unsigned(vendor[1] - 'A' + 1) << 5) |
                           unsigned(vendor[2] - 'A' + 1);
    block[8] = char(maker >> 8);
    block[9] = char(maker & 0xFF);
    block[10] = char(product & 0xFF);
    block[11] = char(product >> 8);
    for (int i = 0; i < 4; ++i)
        block[12 + i] = char((serial >> (8 * i)) & 0xFF);
    block[18] = 1;
    block[19] = 4;
    const auto descriptor = [&block](int offset, unsigned char tag, const QString& text) {
        block[offset + 3] = char(tag);
        QByteArray bytes = text.toLatin1().left(13);
        if (bytes.size() < 13)
            bytes += '\n';
        while (bytes.size() < 13)
            bytes += ' ';
        for (int i = 0; i < 13; ++i)
            block[offset + 5 + i] = bytes[i];
    };
    if (!name.isEmpty())
        descriptor(72, 0xFC, name);
    if (!serialText.isEmpty())
        descriptor(90, 0xFF, serialText);
    unsigned sum = 0;
    for (int i = 0; i < 127; ++i)
        sum += static_cast<unsigned char>(block[i]);
    block[127] = char((256 - sum % 256) % 256);
    return block;
}

// A mode with CVT-like totals whose rate is `hertz` (to within a thousandth).
inline platform::DisplayModeTiming timing(quint32 id, int width, int height, double hertz) {
    const int hTotal = width + 160;
    const int vTotal = height + 30;
    return platform::DisplayModeTiming{id,     width, height, quint64(hertz * hTotal * vTotal + 0.5),
                                       hTotal, vTotal};
}

// One connected, active output showing `current` at `frame`.
inline platform::DisplayOutput output(quint32 id, const QString& connector, QList<quint32> modes,
                                      quint32 current, QRect frame, quint32 crtc) {
    platform::DisplayOutput out;
    out.id = id;
    out.connector = connector;
    out.modes = std::move(modes);
    out.preferredModes = 1;
    out.currentMode = current;
    out.crtc = crtc;
    out.crtcFrame = frame;
    return out;
}

} // namespace talvorn::testing
