#pragma once

#include "platform/PlatformError.h"

#include <QByteArray>
#include <QJsonObject>
#include <QStringList>
#include <expected>

namespace talvorn::platform {

// What a later copy of TALVORN hands the running one: the files it was opened with. On the socket it
// is a 4-byte big-endian length followed by the JSON object {"files": [absolute paths]}. The bounds hold
// on both sides: the sender refuses to send more, the receiver refuses to read more.
struct ActivationRequest {
    static constexpr quint32 maxBodyBytes = 1024 * 1024;
    static constexpr qsizetype maxFiles = 1024;
    static constexpr qsizetype maxPathBytes = 4096;

    QStringList files;

    // A full sentence when a bound is broken or a path is not absolute.
    std::expected<void, PlatformError> validate() const;

    QJsonObject toJson() const;
    static std::expected<ActivationRequest, PlatformError> fromJson(const QJsonObject& object);

    // The length prefix and the body; the request must be valid.
    QByteArray encode() const;
    // Decodes and validates a body (the bytes after the length prefix).
    static std::expected<ActivationRequest, PlatformError> decodeBody(const QByteArray& body);
};

} // namespace talvorn::platform
