#include "TALVORN/devices/media/MediaHttp.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

#include <memory>

namespace talvorn {

MediaHttpFetch mediaNetworkFetch(QObject* owner) {
    // Made at the first request: making one reads Qt's network plug-ins, which the tools that hold a
    // fetch did on the main thread as the application started, though most never send a request.
    auto network = std::make_shared<QPointer<QNetworkAccessManager>>();
    return [network, owner = QPointer<QObject>(owner)](
               const MediaHttpRequest& request, std::function<void(std::optional<MediaHttpResponse>)> done) {
        if (!*network && owner)
            *network = new QNetworkAccessManager(owner);
        if (!*network) {
            done(std::nullopt);
            return;
        }
        QNetworkRequest outgoing(request.url);
        for (const auto& [name, value] : request.headers)
            outgoing.setRawHeader(name, value);
        outgoing.setTransferTimeout(request.timeoutMilliseconds);
        // A redirect could carry a token or a lookup anywhere: the service answers where it was asked.
        outgoing.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply* reply = (*network)->sendCustomRequest(outgoing, request.method, request.body);
        auto body = std::make_shared<QByteArray>();
        auto tooLarge = std::make_shared<bool>(false);
        const qint64 limit = request.bodyLimit;
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, body, tooLarge, limit] {
            *body += reply->readAll();
            if (body->size() > limit) {
                *tooLarge = true;
                reply->abort();
            }
        });
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, body, tooLarge, limit, done = std::move(done)] {
            reply->deleteLater();
            *body += reply->readAll();
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            if (*tooLarge || body->size() > limit || !status.isValid()) {
                done(std::nullopt);
                return;
            }
            done(MediaHttpResponse{status.toInt(), *body});
        });
    };
}

} // namespace talvorn
