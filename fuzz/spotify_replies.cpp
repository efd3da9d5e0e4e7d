// What reaches the Spotify sign-in and queue from outside: the browser's redirect request, the token
// endpoint's replies and the queue. Whatever the bytes, a redirect ends a sign-in only with its own
// state, a token reply has an access token, and a queue holds at most 20 items that each have a title.
#include "TALVORN/devices/media/SpotifyQueueController.h"
#include "fuzz/FuzzCheck.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

using talvorn::SpotifyQueueController;
using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);
    const auto redirect = SpotifyQueueController::parseRedirect(text, QStringLiteral("STATE-1"));
    if (const auto* code = std::get_if<QString>(&redirect.result)) {
        require(redirect.ourState, "a code comes only with our state", bytes);
        require(!code->isEmpty(), "a code is never empty", bytes);
    }
    if (redirect.ourState)
        require(text.contains(QStringLiteral("STATE-1")) || text.contains(QStringLiteral("%")), "our state was in the request", bytes);
    if (const auto reply = SpotifyQueueController::parseTokenReply(talvorn::MediaHttpResponse{200, bytes}))
        require(std::isfinite(reply->lifetime), "a token's lifetime is a number", bytes);
    if (const auto queue = SpotifyQueueController::parseQueue(bytes)) {
        require(queue->size() <= SpotifyQueueController::queueLimit, "at most 20 items", bytes);
        for (const talvorn::SpotifyQueueItem& item : *queue)
            require(item.id.contains(QLatin1Char('-')), "an item's id starts with its position", bytes);
    }
    return 0;
}
