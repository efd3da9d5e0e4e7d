#pragma once

#include "platform/PlatformError.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <expected>

namespace talvorn::platform {

// Splits what a browser writes on its DevTools pipe into messages: each is one JSON object followed by
// a NUL byte. Bytes may arrive in any pieces. A message that is too long or is not a JSON object breaks
// the stream for good, since nothing after it can be trusted to start a message.
class DevToolsMessageReader {
public:
    // A screenshot band of 1440 × 16,384 pixels as base64 PNG stays well below this.
    static constexpr qsizetype maximumMessageBytes = 256 * 1024 * 1024;

    explicit DevToolsMessageReader(qsizetype maximumBytes = maximumMessageBytes)
        : m_maximumBytes(maximumBytes) {}

    // The messages completed by `bytes`, in order.
    std::expected<QList<QJsonObject>, PlatformError> feed(QByteArrayView bytes);
    // Bytes of a message not yet ended.
    qsizetype pendingBytes() const { return m_pending.size(); }
    bool broken() const { return m_broken; }

private:
    std::unexpected<PlatformError> breakWith(const QString& message);

    QByteArray m_pending;
    qsizetype m_maximumBytes;
    bool m_broken = false;
};

} // namespace talvorn::platform
