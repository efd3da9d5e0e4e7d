/*
 * Builds the DDC/CI packets that ask for or set a monitor control, and decodes the reply to a
 * request. Both builders finish in withChecksum, while parseReply checks a reply's sum from a
 * different starting value. Nothing here does I/O or keeps state.
 */
#include "TALVORN/devices/displays/Ddc.h"

#include <algorithm>

namespace talvorn::Ddc {

namespace {

constexpr quint8 displayAddress = 0x6E;
constexpr quint8 hostAddress = 0x51;
// Replies are summed from the host's virtual address.
constexpr quint8 replyAddress = 0x50;
constexpr int replyLength = 11;

// Goes through quint8 because char may be signed: 0x88 could otherwise turn negative and spoil
// comparisons and shifts.
quint8 at(const QByteArray& bytes, int index) {
    return static_cast<quint8>(bytes.at(index));
}

// The two addresses enter the sum but not the returned bytes. Setting brightness to 50 sums 84 03
// 10 00 32 (hex) to 0x9A.
QByteArray withChecksum(QByteArray packet) {
    quint8 sum = displayAddress ^ hostAddress;
    for (const char byte : std::as_const(packet))
        sum ^= static_cast<quint8>(byte);
    packet.append(char(sum));
    return packet;
}

} // namespace

std::optional<Control> control(quint8 code) {
    for (const Control candidate : allControls) {
        if (quint8(candidate) == code)
            return candidate;
    }
    return std::nullopt;
}

QString controlName(Control control) {
    switch (control) {
    case Control::brightness:
        return QStringLiteral("Brightness");
    case Control::contrast:
        return QStringLiteral("Contrast");
    case Control::volume:
        return QStringLiteral("Volume");
    case Control::mute:
        return QStringLiteral("Mute");
    case Control::input:
        break;
    }
    return QStringLiteral("Input");
}

QByteArray requestPacket(Control control) {
    return withChecksum(QByteArray{"\x82\x01", 2} + char(quint8(control)));
}

QByteArray setPacket(Control control, int value) {
    const int clamped = std::clamp(value, 0, 65535);
    QByteArray packet{"\x84\x03", 2};
    packet.append(char(quint8(control)));
    // High byte first: 300 is 0x012C, sent as 0x01 then 0x2C.
    packet.append(char(clamped >> 8));
    packet.append(char(clamped & 0xFF));
    return withChecksum(packet);
}

std::optional<Reading> parseReply(const QByteArray& reply, Control control) {
    // The size test must come first, since the others index into the reply.
    if (reply.size() < replyLength || at(reply, 0) != displayAddress || at(reply, 2) != 0x02 ||
        at(reply, 3) != 0x00 || at(reply, 4) != quint8(control))
        return std::nullopt;
    quint8 sum = replyAddress;
    for (int i = 0; i < replyLength - 1; ++i)
        sum ^= at(reply, i);
    if (sum != at(reply, replyLength - 1))
        return std::nullopt;
    // The current value sits after the maximum in the reply, yet comes first in Reading.
    return Reading{(at(reply, 8) << 8) | at(reply, 9), (at(reply, 6) << 8) | at(reply, 7)};
}

} // namespace talvorn::Ddc
