#include "TALVORN/devices/media/MediaHttp.h"

#include "platform/network/Http.h"

#include <QPointer>

#include <memory>

namespace talvorn {

MediaHttpFetch mediaNetworkFetch(QObject* owner) {
    // The session is made at the first request: making one opens the network library, which most
    // starts never need.
    auto requests = std::make_shared<platform::HttpRequests>();
    return [requests, owner = QPointer<QObject>(owner)](
               const MediaHttpRequest& request, std::function<void(std::optional<MediaHttpResponse>)> done) {
        if (!owner) {
            done(std::nullopt);
            return;
        }
        platform::HttpRequest outgoing;
        outgoing.url = request.url;
        outgoing.method = request.method;
        outgoing.headers = request.headers;
        outgoing.body = request.body;
        outgoing.transferTimeout = std::chrono::milliseconds(request.timeoutMilliseconds);
        // A redirect could carry a token or a lookup anywhere: the service answers where it was asked.
        outgoing.redirects = platform::HttpRequest::Redirects::none;
        auto body = std::make_shared<QByteArray>();
        auto tooLarge = std::make_shared<bool>(false);
        const qint64 limit = request.bodyLimit;
        const auto sent = requests->send(
            outgoing,
            [body, tooLarge, limit, done](platform::HttpExchange& reply) {
                *body += reply.readAll();
                const std::optional<int> status = reply.status();
                if (*tooLarge || body->size() > limit || !status) {
                    done(std::nullopt);
                    return;
                }
                done(MediaHttpResponse{*status, *body});
            },
            [body, tooLarge, limit](platform::HttpExchange& reply) {
                *body += reply.readAll();
                if (body->size() > limit) {
                    *tooLarge = true;
                    reply.abort();
                }
            });
        if (!sent)
            done(std::nullopt);
    };
}

} // namespace talvorn
