#include "platform/instances/ActivationReply.h"

#include <QtEndian>

namespace talvorn::platform {

QByteArray ActivationReply::encode() const {
    QByteArray body = text.toUtf8();
    if (body.size() > maxTextBytes) {
        qsizetype end = maxTextBytes;
        // Back to the first byte of the character that would be cut.
        while (end > 0 && (static_cast<unsigned char>(body[end]) & 0xC0) == 0x80)
            --end;
        body.truncate(end);
    }
    QByteArray bytes(5, '\0');
    bytes[0] = succeeded ? performed : failed;
    qToBigEndian(quint32(body.size()), bytes.data() + 1);
    return bytes + body;
}

std::optional<std::expected<ActivationReply, PlatformError>> ActivationReply::decode(const QByteArray& bytes) {
    if (bytes.isEmpty())
        return std::nullopt;
    if (bytes[0] != performed && bytes[0] != failed)
        return std::unexpected(PlatformError{
            QStringLiteral("The running copy of TALVORN gave an answer this copy cannot read.")});
    if (bytes.size() < 5)
        return std::nullopt;
    const quint32 length = qFromBigEndian<quint32>(bytes.constData() + 1);
    if (length > quint32(maxTextBytes))
        return std::unexpected(PlatformError{
            QStringLiteral("The running copy of TALVORN gave an answer longer than any it sends.")});
    if (bytes.size() < 5 + qsizetype(length))
        return std::nullopt;
    return ActivationReply{bytes[0] == performed, QString::fromUtf8(bytes.mid(5, length))};
}

} // namespace talvorn::platform
