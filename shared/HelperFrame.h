#pragma once

#include <QByteArray>
#include <QList>
#include <cstdint>
#include <optional>

namespace talvorn {

// One message on Quorvel's socket, read and written by both programs with this one code: a big-endian u32 length (of everything after it), a u8 method, a
// big-endian u32 call id and the payload. Requests carry methods 1 to 6; a reply carries 0x80 | method and
// the request's call id, so replies may come back in any order.
struct HelperFrame {
    static constexpr std::uint32_t maxLength = 64 * 1024;
    static constexpr std::uint8_t replyBit = 0x80;

    std::uint8_t method = 0;
    std::uint32_t callId = 0;
    QByteArray payload;

    friend bool operator==(const HelperFrame&, const HelperFrame&) = default;

    // Nothing when the payload would make the frame longer than the limit.
    std::optional<QByteArray> encode() const;
};

// Splits the bytes of one connection into frames. A length over the limit, or too short to hold the method
// and call id, breaks the stream for good: the connection must then be closed.
class HelperFrameReader final {
public:
    // The frames completed by these bytes; nothing once the stream is broken.
    std::optional<QList<HelperFrame>> feed(const QByteArray& bytes);
    bool broken() const { return m_broken; }
    qsizetype buffered() const { return m_buffer.size(); }

private:
    QByteArray m_buffer;
    bool m_broken = false;
};

} // namespace talvorn
