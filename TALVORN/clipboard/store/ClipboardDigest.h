#pragma once

#include <QByteArray>
#include <QString>

namespace talvorn {

// SHA-256 as the clipboard records and the store use it.
class ClipboardDigest final {
public:
    // The 32 digest bytes.
    static QByteArray sha256(const QByteArray& bytes);
    // Two lower-case hexadecimal characters per byte, high nibble first.
    static QString hexString(const QByteArray& bytes);
    static QString sha256Hex(const QByteArray& bytes) { return hexString(sha256(bytes)); }
};

} // namespace talvorn
