#include "platform/capture/DevToolsMessageReader.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace talvorn::platform {

std::unexpected<PlatformError> DevToolsMessageReader::breakWith(const QString& message) {
    m_broken = true;
    m_pending.clear();
    return std::unexpected(PlatformError{message});
}

std::expected<QList<QJsonObject>, PlatformError> DevToolsMessageReader::feed(QByteArrayView bytes) {
    if (m_broken)
        return std::unexpected(PlatformError{QStringLiteral("The browser's messages could not be read.")});
    QList<QJsonObject> messages;
    while (!bytes.isEmpty()) {
        const qsizetype end = bytes.indexOf('\0');
        const qsizetype taken = end < 0 ? bytes.size() : end;
        if (m_pending.size() + taken > m_maximumBytes)
            return breakWith(QStringLiteral("The browser sent a message too long to read."));
        m_pending.append(bytes.first(taken));
        if (end < 0)
            break;
        bytes = bytes.sliced(end + 1);
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(m_pending, &error);
        m_pending.clear();
        if (error.error != QJsonParseError::NoError || !document.isObject())
            return breakWith(QStringLiteral("The browser sent a message that is not valid JSON."));
        messages.append(document.object());
    }
    return messages;
}

} // namespace talvorn::platform
