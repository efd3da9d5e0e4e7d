#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QUrl>
#include <functional>
#include <optional>
#include <utility>

namespace talvorn {

// One request of the media feature to a web service (the lyrics service, the music service).
struct MediaHttpRequest {
    QByteArray method = "GET";
    QUrl url;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int timeoutMilliseconds = 10000;
    // A body past this is no answer: the transfer is cut as soon as it passes.
    qint64 bodyLimit = 1048576;
};

// Its answer: the status and the body. Redirects are never followed; their status comes back as it is.
struct MediaHttpResponse {
    int status = 0;
    QByteArray body;
};

// Sends the request and answers once, on the main thread: the response, or nothing when there was no
// answer (no network, time-out, a body past its cap).
using MediaHttpFetch =
    std::function<void(const MediaHttpRequest&, std::function<void(std::optional<MediaHttpResponse>)>)>;

// The application's client: one network manager of its own on `owner`, made at the first request.
MediaHttpFetch mediaNetworkFetch(QObject* owner);

} // namespace talvorn
