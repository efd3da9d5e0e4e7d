#pragma once

#include "platform/PlatformError.h"

#include <QByteArray>
#include <QJsonObject>
#include <QStringList>
#include <expected>
#include <optional>

namespace talvorn::platform {

// What a later copy of TALVORN hands the running one: the files it was opened with and the startup id
// its launcher gave it (DESKTOP_STARTUP_ID), with which the running copy's window may come forward, or
// a command for the running copy to perform (a keep-awake verb of the command line), whose answer the
// later copy waits for (ActivationReply). On the socket it is a 4-byte big-endian length followed by
// the JSON object {"files": [absolute paths], "startupId": "…", "command": {…}} ("startupId" left out
// when empty, "command" when absent). The bounds hold on both sides: the sender refuses to send more,
// the receiver refuses to read more.
struct ActivationRequest {
    static constexpr quint32 maxBodyBytes = 1024 * 1024;
    static constexpr qsizetype maxFiles = 1024;
    static constexpr qsizetype maxPathBytes = 4096;
    static constexpr qsizetype maxStartupIdBytes = 1024;

    QStringList files;
    QString startupId;
    // The application reads it; this layer only carries it.
    std::optional<QJsonObject> command{};

    friend bool operator==(const ActivationRequest&, const ActivationRequest&) = default;

    // A full sentence when a bound is broken, a path is not absolute or the startup id holds a control
    // character.
    std::expected<void, PlatformError> validate() const;

    QJsonObject toJson() const;
    static std::expected<ActivationRequest, PlatformError> fromJson(const QJsonObject& object);

    // The length prefix and the body; the request must be valid.
    QByteArray encode() const;
    // Decodes and validates a body (the bytes after the length prefix).
    static std::expected<ActivationRequest, PlatformError> decodeBody(const QByteArray& body);
};

} // namespace talvorn::platform
