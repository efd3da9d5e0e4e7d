#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace talvorn {

// The bytes of DDC/CI with the MCCS control codes, as they go over the monitor's I2C bus: what the
// host writes begins with its own address 0x51, what the monitor answers with its address 0x6E.
namespace Ddc {

enum class Control : quint8 {
    brightness = 0x10,
    contrast = 0x12,
    volume = 0x62,
    mute = 0x8D,
    input = 0x60,
};

inline constexpr Control allControls[] = {Control::brightness, Control::contrast, Control::volume,
                                          Control::mute, Control::input};

std::optional<Control> control(quint8 code);
QString controlName(Control control);

// Get VCP Feature: 0x82 0x01 code checksum (the XOR of 0x6E, 0x51 and the bytes before it).
QByteArray requestPacket(Control control);
// Set VCP Feature: 0x84 0x03 code high low checksum; the value clamped to 0…65535.
QByteArray setPacket(Control control, int value);

struct Reading {
    int value = 0;
    int maximum = 0;
    friend bool operator==(const Reading&, const Reading&) = default;
};

// A VCP feature reply (0x6E 0x88 0x02 result code type mh ml sh sl checksum) for `control`; none
// unless it has every byte, reports no error, names that code and carries the right checksum (the
// XOR of 0x50 and every byte before it): a reply with a bad checksum is no reply.
std::optional<Reading> parseReply(const QByteArray& reply, Control control);

} // namespace Ddc

} // namespace talvorn
