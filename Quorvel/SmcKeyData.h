#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace quorvel {

// The controller's 80-byte key record, the same layout in both directions: key code at 0 (little-endian),
// data size at 28, data type at 32 (little-endian four-character code), attributes at 36, result at 40,
// command at 42, data bytes from 48.
struct SmcKeyData {
    static constexpr int size = 80;
    static constexpr std::uint8_t keyInformation = 9;
    static constexpr std::uint8_t readBytes = 5;
    static constexpr std::uint8_t writeBytes = 6;

    std::array<std::uint8_t, size> bytes{};

    friend bool operator==(const SmcKeyData&, const SmcKeyData&) = default;

    // The fold of a key's UTF-8 bytes, first byte most significant; nothing unless exactly four bytes.
    static std::optional<std::uint32_t> fourCharacterCode(const QString& key);
    static QString textOfCode(std::uint32_t code);

    static SmcKeyData request(std::uint32_t key, std::uint8_t command, std::uint8_t dataSize,
                              const QByteArray& data = {});

    std::uint32_t key() const;
    std::uint8_t dataSize() const { return bytes[28]; }
    bool upperSizeBytesZero() const { return bytes[29] == 0 && bytes[30] == 0 && bytes[31] == 0; }
    // Bytes 35, 34, 33, 32 in this order.
    QString dataType() const;
    std::uint8_t attributes() const { return bytes[36]; }
    std::uint8_t result() const { return bytes[40]; }
    std::uint8_t command() const { return bytes[42]; }
    QByteArray data(int count) const;

    void setDataSize(std::uint8_t value) { bytes[28] = value; }
    void setDataType(const QString& type);
    void setAttributes(std::uint8_t value) { bytes[36] = value; }
    void setResult(std::uint8_t value) { bytes[40] = value; }
    void setData(const QByteArray& data);
};

} // namespace quorvel
