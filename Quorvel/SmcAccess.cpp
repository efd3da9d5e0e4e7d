/*
 * Reads controller keys and turns their raw bytes into numbers and back. A typed read first asks
 * for the key's information, uses the size found there for the byte read, and decodes the bytes by
 * the reported type. Both steps go through call, which lets only the information and read commands
 * out, so nothing here can write a key. The probes use the same information step to decide which
 * set of charge keys the controller offers.
 */
#include "Quorvel/SmcAccess.h"

#include <cmath>
#include <cstring>

namespace quorvel::SmcAccess {

// Refuses a bad key or any other command, writeBytes included, before the connection is touched. A
// reply with a non-zero result byte counts as a failure, just like a missing one.
std::optional<SmcKeyData> call(const QString& key, std::uint8_t command, std::uint8_t dataSize, SmcConnection& connection) {
    const auto code = SmcKeyData::fourCharacterCode(key);
    if (!code || (command != SmcKeyData::keyInformation && command != SmcKeyData::readBytes))
        return std::nullopt;
    const auto reply = connection.call(SmcKeyData::request(*code, command, dataSize));
    if (!reply || reply->result() != 0)
        return std::nullopt;
    return reply;
}

std::optional<KeyInfo> keyInfo(const QString& key, SmcConnection& connection) {
    const auto reply = call(key, SmcKeyData::keyInformation, 0, connection);
    // Only byte 28 is returned as the size, so bytes 29 to 31 must be zero: 4 in byte 28 with 1 in
    // byte 29 would otherwise pass for a size of 4. The limit of 32 is the record's data area.
    if (!reply || reply->dataSize() == 0 || reply->dataSize() > 32 || !reply->upperSizeBytesZero())
        return std::nullopt;
    return KeyInfo{reply->dataSize(), reply->dataType(), reply->attributes()};
}

std::optional<QByteArray> readBytes(const QString& key, SmcConnection& connection) {
    const auto info = keyInfo(key, connection);
    // A key whose attributes lack bit 0x80 is not read at all.
    if (!info || (info->attributes & 0x80) == 0 || info->size > 32)
        return std::nullopt;
    const auto reply = call(key, SmcKeyData::readBytes, std::uint8_t(info->size), connection);
    if (!reply)
        return std::nullopt;
    return reply->data(info->size);
}

std::optional<double> decode(const QByteArray& bytes, const QString& type) {
    const auto byte = [&](int i) { return std::uint32_t(static_cast<unsigned char>(bytes[i])); };
    if (type == QLatin1String("flt ")) {
        if (bytes.size() != 4)
            return std::nullopt;
        // This type has its lowest byte first, unlike the integer and fixed-point types below.
        // Building the word by shifts keeps the result independent of the host's byte order.
        const std::uint32_t raw = byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
        float value;
        std::memcpy(&value, &raw, 4);
        if (!std::isfinite(value))
            return std::nullopt;
        return double(value);
    }
    // Quarter steps, high byte first: 0x1F 0x40 is 8000, which gives 2000.0.
    if (type == QLatin1String("fpe2")) {
        if (bytes.size() != 2)
            return std::nullopt;
        return double(byte(0) << 8 | byte(1)) * 0.25;
    }
    if (type == QLatin1String("sp78")) {
        if (bytes.size() != 2)
            return std::nullopt;
        // The cast to a signed 16-bit value carries the sign: 0x19 0x80 is 6528, giving 25.5, and
        // 0xFF 0x80 is -128, giving -0.5.
        return double(std::int16_t(std::uint16_t(byte(0) << 8 | byte(1)))) * 0.00390625;
    }
    if (type == QLatin1String("ui8 ")) {
        if (bytes.size() < 1)
            return std::nullopt;
        return double(byte(0));
    }
    if (type == QLatin1String("ui16")) {
        if (bytes.size() != 2)
            return std::nullopt;
        return double(byte(0) << 8 | byte(1));
    }
    if (type == QLatin1String("ui32")) {
        if (bytes.size() != 4)
            return std::nullopt;
        return double(byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3));
    }
    return std::nullopt;
}

// The inverse of decode for "flt " and "fpe2" only; another type, or a size that does not fit the
// type, gives nothing.
std::optional<QByteArray> encode(double value, const QString& type, int size) {
    if (type == QLatin1String("flt ") && size == 4) {
        const float single = float(value);
        std::uint32_t raw;
        std::memcpy(&raw, &single, 4);
        const char bytes[4] = {char(raw), char(raw >> 8), char(raw >> 16), char(raw >> 24)};
        return QByteArray(bytes, 4);
    }
    if (type == QLatin1String("fpe2") && size == 2) {
        double scaled = value * 4.0;
        // Negative values become 0 and values above 16383.75 are held at 65535, so the result fits
        // two bytes. The fraction is then cut, not rounded: 2000.2 scales to 8000.8 and is stored
        // as 8000, which reads back as 2000.0.
        scaled = scaled <= 0 ? 0 : std::min(scaled, 65535.0);
        const auto raw = std::uint16_t(std::trunc(scaled));
        const char bytes[2] = {char(raw >> 8), char(raw)};
        return QByteArray(bytes, 2);
    }
    return std::nullopt;
}

std::optional<double> readValue(const QString& key, SmcConnection& connection) {
    // Repeats the steps of readBytes instead of calling it, because the type from the key
    // information is needed for decoding.
    const auto info = keyInfo(key, connection);
    if (!info || (info->attributes & 0x80) == 0)
        return std::nullopt;
    const auto reply = call(key, SmcKeyData::readBytes, std::uint8_t(info->size), connection);
    if (!reply)
        return std::nullopt;
    return decode(reply->data(info->size), info->type);
}

// CHTE wins when it is usable; otherwise CH0B and CH0C count only as a pair. An attribute value of
// at least 0xC0 means both top bits are set, so 0xD4 passes and 0x84 does not. A failed query is
// treated like an absent key.
ChargeControlKeys probeControlKeys(SmcConnection& connection) {
    const auto chte = keyInfo(QStringLiteral("CHTE"), connection);
    if (chte && chte->size == 4 && chte->attributes >= 0xC0)
        return ChargeControlKeys::chte;
    const auto b = keyInfo(QStringLiteral("CH0B"), connection);
    const auto c = keyInfo(QStringLiteral("CH0C"), connection);
    if (b && c && b->size == 1 && c->size == 1)
        return b->attributes >= 0xC0 && c->attributes >= 0xC0 ? ChargeControlKeys::ch0bAndCh0c : ChargeControlKeys::none;
    return ChargeControlKeys::none;
}

ChargeControlKeys probeControlKeys(SmcService& service) {
    if (!service.exists())
        return ChargeControlKeys::none;
    auto connection = service.open();
    if (!connection)
        return ChargeControlKeys::none;
    return probeControlKeys(*connection);
}

} // namespace quorvel::SmcAccess
