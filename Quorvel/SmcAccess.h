#pragma once

#include "Quorvel/SmcConnection.h"
#include "Quorvel/SmcService.h"

#include <QByteArray>
#include <QString>
#include <expected>
#include <optional>

namespace quorvel {

// The read-only key layer: key information, reads, and the six data types' decode and encode rules.
// Every failure is the absence of a value.
namespace SmcAccess {

struct KeyInfo {
    int size = 0;
    QString type;
    std::uint8_t attributes = 0;
};

enum class ChargeControlKeys { chte, ch0bAndCh0c, none };

// Command 9 or 5 only, a key of exactly four bytes; the reply counts when its result byte is 0.
std::optional<SmcKeyData> call(const QString& key, std::uint8_t command, std::uint8_t dataSize, SmcConnection& connection);
std::optional<KeyInfo> keyInfo(const QString& key, SmcConnection& connection);
std::optional<QByteArray> readBytes(const QString& key, SmcConnection& connection);
std::optional<double> decode(const QByteArray& bytes, const QString& type);
std::optional<QByteArray> encode(double value, const QString& type, int size);
// Key information, read, decode.
std::optional<double> readValue(const QString& key, SmcConnection& connection);

ChargeControlKeys probeControlKeys(SmcConnection& connection);
// Opens its own connection; none without a service or when it cannot be opened.
ChargeControlKeys probeControlKeys(SmcService& service);

} // namespace SmcAccess

} // namespace quorvel
