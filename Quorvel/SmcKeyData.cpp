/*
 * Builds and takes apart the fixed key record exchanged with the controller. Key and type codes
 * are text with the first character most significant, yet lie in the record lowest byte first, so
 * their characters appear there in reverse.
 */
#include "Quorvel/SmcKeyData.h"

namespace quorvel {

std::optional<std::uint32_t> SmcKeyData::fourCharacterCode(const QString& key) {
    const QByteArray utf8 = key.toUtf8();
    if (utf8.size() != 4)
        return std::nullopt;
    // "CHTE" folds to 0x43485445. The cast to unsigned char keeps bytes of 0x80 and above from
    // being sign-extended.
    std::uint32_t code = 0;
    for (const char byte : utf8)
        code = code * 256u + static_cast<unsigned char>(byte);
    return code;
}

QString SmcKeyData::textOfCode(std::uint32_t code) {
    const char text[4] = {char(code >> 24), char(code >> 16), char(code >> 8), char(code)};
    return QString::fromUtf8(text, 4);
}

SmcKeyData SmcKeyData::request(std::uint32_t key, std::uint8_t command, std::uint8_t dataSize, const QByteArray& data) {
    // Starts zeroed, so fields not set here, such as attributes and result, go out as 0. The key
    // 0x43485445 is stored as 45 54 48 43.
    SmcKeyData record;
    for (int i = 0; i < 4; ++i)
        record.bytes[size_t(i)] = std::uint8_t(key >> (8 * i));
    record.bytes[28] = dataSize;
    record.bytes[42] = command;
    record.setData(data);
    return record;
}

std::uint32_t SmcKeyData::key() const {
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
           std::uint32_t(bytes[3]) << 24;
}

QString SmcKeyData::dataType() const {
    const char text[4] = {char(bytes[35]), char(bytes[34]), char(bytes[33]), char(bytes[32])};
    return QString::fromUtf8(text, 4);
}

QByteArray SmcKeyData::data(int count) const {
    // Guards the copy: 48 + 32 is exactly the end of the record.
    if (count < 0 || count > 32)
        return {};
    return QByteArray(reinterpret_cast<const char*>(bytes.data() + 48), count);
}

void SmcKeyData::setDataType(const QString& type) {
    // Padded or cut to four characters, so the indexes below are valid: "ui8" becomes "ui8 ".
    const QByteArray text = type.toLatin1().leftJustified(4, ' ', true);
    bytes[35] = std::uint8_t(text[0]);
    bytes[34] = std::uint8_t(text[1]);
    bytes[33] = std::uint8_t(text[2]);
    bytes[32] = std::uint8_t(text[3]);
}

void SmcKeyData::setData(const QByteArray& data) {
    // Always fills all 32 bytes, so shorter data leaves nothing of an earlier value behind; bytes
    // past 32 are dropped.
    for (int i = 0; i < 32; ++i)
        bytes[size_t(48 + i)] = i < data.size() ? std::uint8_t(data[i]) : 0;
}

} // namespace quorvel
