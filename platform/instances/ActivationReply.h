#pragma once

#include "platform/PlatformError.h"

#include <QByteArray>
#include <QString>
#include <expected>
#include <optional>

namespace talvorn::platform {

// What the running copy of TALVORN answers a request that carries a command: whether it performed it,
// and the text the later copy prints (the result, or the sentence saying why it failed). On the socket:
// one status byte ('O' performed, 'E' failed), a 4-byte big-endian length and that many bytes of UTF-8,
// at most maxTextBytes.
struct ActivationReply {
    static constexpr qsizetype maxTextBytes = 4096;
    static constexpr char performed = 'O';
    static constexpr char failed = 'E';

    bool succeeded = false;
    QString text;

    friend bool operator==(const ActivationReply&, const ActivationReply&) = default;

    // A text beyond the bound is cut there, never in the middle of a character.
    QByteArray encode() const;
    // None while `bytes` (from the status byte on) is not complete yet; a sentence when they are not a
    // reply.
    static std::optional<std::expected<ActivationReply, PlatformError>> decode(const QByteArray& bytes);
};

} // namespace talvorn::platform
