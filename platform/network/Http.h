#pragma once

#include "platform/PlatformError.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <chrono>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace talvorn::platform {

// Why the network layer ended an exchange, in its own numbering (Qt Network's, whose library the
// module of NetworkLibrary.h holds): below `contentAccessDenied` the connection itself failed; from
// there on the server answered, with a status the layer counts as an error.
enum class HttpError : int {
    none = 0,
    connectionRefused = 1,
    remoteHostClosed = 2,
    hostNotFound = 3,
    timeout = 4,
    operationCanceled = 5,
    sslHandshakeFailed = 6,
    temporaryNetworkFailure = 7,
    networkSessionFailed = 8,
    backgroundRequestNotAllowed = 9,
    tooManyRedirects = 10,
    insecureRedirect = 11,
    unknownNetwork = 99,
    proxyConnectionRefused = 101,
    proxyConnectionClosed = 102,
    proxyNotFound = 103,
    proxyTimeout = 104,
    proxyAuthenticationRequired = 105,
    unknownProxy = 199,
    contentAccessDenied = 201,
    contentOperationNotPermitted = 202,
    contentNotFound = 203,
    authenticationRequired = 204,
    contentReSend = 205,
    contentConflict = 206,
    contentGone = 207,
    unknownContent = 299,
    protocolUnknown = 301,
    protocolInvalidOperation = 302,
    protocolFailure = 399,
    internalServerError = 401,
    operationNotImplemented = 402,
    serviceUnavailable = 403,
    unknownServer = 499,
};

// One request. Every exchange keeps nothing: no cache is read or written, no cookie is sent or kept,
// no credentials are asked for or reused.
struct HttpRequest {
    enum class Redirects {
        // The redirecting answer ends the exchange; its status and Location header are read.
        none,
        // Followed while they stay on the first address's scheme, host and port.
        sameOrigin,
        // Followed unless one goes from https to http.
        noLessSafe,
    };

    QUrl url;
    QByteArray method = QByteArrayLiteral("GET");
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    Redirects redirects = Redirects::none;
    // More redirects than this end the exchange with `tooManyRedirects`; zero leaves the layer's own.
    int maximumRedirects = 0;
    // With no data moving for this long the exchange ends with `operationCanceled`; zero waits on.
    std::chrono::milliseconds transferTimeout{0};
    // Certificates (PEM) trusted besides the system's: a test server's own authority.
    QList<QByteArray> extraAuthorities;
    // The most the exchange holds unread before it stops reading from the server; zero holds all.
    qint64 readBufferSize = 0;
};

// One request under way, then its answer. Its events come on the thread that sent it, from its event
// loop, never before `send` has returned; an exchange may be destroyed in one of them, after which
// none comes. Destroying a running exchange aborts it
// without `finished`.
class HttpExchange {
public:
    struct Events {
        // The status and the headers are in.
        std::function<void()> responded;
        // Bytes of the body wait to be read.
        std::function<void()> readable;
        // Bytes of the request's body sent, of how many.
        std::function<void(qint64 sent, qint64 total)> sent;
        // Told once, when the exchange ended for any reason, `abort` included; what is left unread
        // can still be read.
        std::function<void()> finished;
    };

    virtual ~HttpExchange() = default;

    // The HTTP status, once the headers are in.
    virtual std::optional<int> status() const = 0;
    // The Content-Length the server announced.
    virtual std::optional<qint64> contentLength() const = 0;
    // A header of the answer by name, empty when it has none.
    virtual QByteArray header(const QByteArray& name) const = 0;
    // Where the answer came from, after the redirects that were followed.
    virtual QUrl url() const = 0;
    virtual HttpError error() const = 0;
    // The network layer's sentence for `error`.
    virtual QString errorString() const = 0;
    virtual qint64 bytesAvailable() const = 0;
    virtual qint64 read(char* into, qint64 most) = 0;
    virtual QByteArray read(qint64 most) = 0;
    virtual QByteArray readAll() = 0;
    virtual bool isRunning() const = 0;
    virtual bool isFinished() const = 0;
    // Ends a running exchange with `operationCanceled`; `finished` is told.
    virtual void abort() = 0;
};

// A network session: connections are kept and shared by its exchanges. Used on the thread that made
// it; its exchanges may outlive it, ended.
class HttpSession {
public:
    virtual ~HttpSession() = default;

    virtual std::unique_ptr<HttpExchange> send(const HttpRequest& request, HttpExchange::Events events) = 0;

    // A session on the calling thread. The network library is opened with the first one, not at start.
    static std::expected<std::unique_ptr<HttpSession>, PlatformError> make();
};

// The requests of one owner, each answered once: the session is made with the first request, each
// exchange is held until it ends and let go after its `finished`. Destroying it ends what is still
// under way without a word. Used on one thread.
class HttpRequests {
public:
    using Id = quint64;

    // `finished` reads the ended exchange; `readable`, when given, reads the body as it comes (and
    // may abort the exchange). The sentence why nothing was sent when the network library is missing.
    std::expected<Id, PlatformError> send(const HttpRequest& request, std::function<void(HttpExchange&)> finished,
                                          std::function<void(HttpExchange&)> readable = {});
    // Ends the request without its `finished`; nothing when it has already ended.
    void cancel(Id id);

private:
    struct Running {
        std::unique_ptr<HttpExchange> exchange;
        // Inside its `readable`: an abort or a cancel there ends it, but it goes once the call returns.
        bool reading = false;
        bool ended = false;
    };

    std::unique_ptr<HttpSession> m_session;
    std::map<Id, Running> m_running;
    Id m_next = 0;
};

} // namespace talvorn::platform
