/*
 * Packs messages into length-prefixed frames and cuts a byte stream back into them. The reader
 * keeps unfinished bytes between calls, so a frame may arrive in pieces, or several in one call.
 * For a 3-byte payload the length field holds 8 and the whole frame takes 12 bytes.
 */
#include "shared/HelperFrame.h"

#include <QtEndian>

namespace talvorn {

std::optional<QByteArray> HelperFrame::encode() const {
    const qsizetype length = 5 + payload.size();
    if (length > qsizetype(maxLength))
        return std::nullopt;
    QByteArray bytes(9, '\0');
    qToBigEndian<quint32>(quint32(length), bytes.data());
    bytes[4] = char(method);
    qToBigEndian<quint32>(callId, bytes.data() + 5);
    bytes.append(payload);
    return bytes;
}

std::optional<QList<HelperFrame>> HelperFrameReader::feed(const QByteArray& bytes) {
    if (m_broken)
        return std::nullopt;
    m_buffer.append(bytes);
    QList<HelperFrame> frames;
    qsizetype offset = 0;
    while (m_buffer.size() - offset >= 4) {
        const quint32 length = qFromBigEndian<quint32>(m_buffer.constData() + offset);
        // Checked before waiting for the body, so a bad length is not buffered for. Frames already
        // completed in this same call are dropped with it.
        if (length > HelperFrame::maxLength || length < 5) {
            m_broken = true;
            m_buffer.clear();
            return std::nullopt;
        }
        if (m_buffer.size() - offset < 4 + qsizetype(length))
            break;
        HelperFrame frame;
        frame.method = std::uint8_t(m_buffer[offset + 4]);
        frame.callId = qFromBigEndian<quint32>(m_buffer.constData() + offset + 5);
        frame.payload = m_buffer.mid(offset + 9, qsizetype(length) - 5);
        frames.append(std::move(frame));
        offset += 4 + qsizetype(length);
    }
    m_buffer.remove(0, offset);
    return frames;
}

} // namespace talvorn
