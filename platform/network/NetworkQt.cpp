/*
 * Runs HTTP requests, blocking TCP connections and one-answer loopback listeners on Qt's network
 * classes, and hands them out through one exported C function. A session turns a request into a
 * QNetworkRequest, starts it on its own manager and wraps the reply in an exchange the caller
 * reads from. The callbacks live in a state object shared with the Qt connections; the owner's
 * destructor clears its `alive` flag, so a signal that comes late tells nothing. A per-thread
 * count of running events decides whether a Qt object is deleted at once or by the event loop.
 */
#include "platform/network/NetworkLibrary.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTcpSocket>

namespace talvorn::platform {

// `error()` casts Qt's error number straight to HttpError, so both enumerations must give these
// errors the same values. A mismatch stops the build here rather than reporting the wrong error at
// run time.
static_assert(int(HttpError::insecureRedirect) == QNetworkReply::InsecureRedirectError);
static_assert(int(HttpError::unknownNetwork) == QNetworkReply::UnknownNetworkError);
static_assert(int(HttpError::unknownProxy) == QNetworkReply::UnknownProxyError);
static_assert(int(HttpError::contentAccessDenied) == QNetworkReply::ContentAccessDenied);
static_assert(int(HttpError::unknownContent) == QNetworkReply::UnknownContentError);
static_assert(int(HttpError::protocolFailure) == QNetworkReply::ProtocolFailure);
static_assert(int(HttpError::unknownServer) == QNetworkReply::UnknownServerError);

namespace {

// Nothing is sent from it and nothing kept in it, whatever a request asks.
class NoCookies final : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

QNetworkRequest::RedirectPolicy policyOf(HttpRequest::Redirects redirects) {
    switch (redirects) {
    case HttpRequest::Redirects::none:
        return QNetworkRequest::ManualRedirectPolicy;
    case HttpRequest::Redirects::sameOrigin:
        return QNetworkRequest::SameOriginRedirectPolicy;
    case HttpRequest::Redirects::noLessSafe:
        return QNetworkRequest::NoLessSafeRedirectPolicy;
    }
    // Reached only by a value outside the enumeration; no redirect is followed then.
    return QNetworkRequest::ManualRedirectPolicy;
}

QNetworkRequest outgoing(const HttpRequest& request) {
    QNetworkRequest made(request.url);
    // The cache is shut both ways: the answer is fetched from the network and is not stored
    // afterwards.
    made.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    made.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // With these three on Manual, Qt adds no stored cookies or remembered credentials of its own,
    // so a Cookie or Authorization header goes out only as the request's headers give it.
    made.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    made.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    made.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    made.setAttribute(QNetworkRequest::RedirectPolicyAttribute, policyOf(request.redirects));
    // Zero keeps Qt's own limit; it does not forbid redirects, which is the policy's part.
    if (request.maximumRedirects > 0)
        made.setMaximumRedirectsAllowed(request.maximumRedirects);
    for (const auto& [name, value] : request.headers)
        made.setRawHeader(name, value);
    // Zero or less leaves the timeout unset. A count beyond what an int holds is capped, so
    // 3000000000 becomes 2147483647 instead of turning negative in the cast.
    if (request.transferTimeout.count() > 0)
        made.setTransferTimeout(int(std::min<qint64>(request.transferTimeout.count(), std::numeric_limits<int>::max())));
    if (!request.extraAuthorities.isEmpty()) {
        // Starting from the default configuration adds the extra authorities to those already
        // accepted; an empty configuration would replace them. Data without a PEM certificate in
        // it adds nothing.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        for (const QByteArray& pem : request.extraAuthorities)
            tls.addCaCertificates(QSslCertificate::fromData(pem, QSsl::Pem));
        made.setSslConfiguration(tls);
    }
    return made;
}

// How many of this thread's exchange or listener events are being told now. An object the network
// layer is still emitting from (a reply in its `finished`, a manager whose reply that is) must not be
// deleted under it: within an event it goes later, on the loop that runs the event; outside one, on a
// thread that may run no loop at all, it goes at once.
thread_local int eventDepth = 0;

// Holds the count up for one scope, early returns included. Events can nest: if a callback runs a
// loop that tells another event, the count goes 1, 2, 1, and deletion is still put off for the
// outer one. A copy would lower the count twice, so copying is deleted.
struct InEvent {
    InEvent() { ++eventDepth; }
    ~InEvent() { --eventDepth; }
    InEvent(const InEvent&) = delete;
    InEvent& operator=(const InEvent&) = delete;
};

// Takes ownership; the caller must not use the object afterwards. The count is per thread, so this
// has to be called on the thread the object lives on.
void release(QObject* object) {
    if (eventDepth > 0)
        object->deleteLater();
    else
        delete object;
}

// What the reply's connections share with the exchange: once the exchange is gone they tell nothing,
// so an exchange destroyed in one of its own events is never called again.
struct ExchangeState {
    HttpExchange::Events events;
    bool alive = true;
};

class ExchangeQt final : public HttpExchange {
public:
    ExchangeQt(QNetworkReply* reply, Events events)
        : m_reply(reply)
        , m_state(std::make_shared<ExchangeState>(ExchangeState{std::move(events)})) {
        // The connections capture this copy of the state and not `this`, because a reply left to
        // deleteLater can outlive the exchange.
        const std::shared_ptr<ExchangeState> state = m_state;
        // Each call is the last thing its connection does: the exchange may be gone after it.
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [state] {
            // Raised before the callback runs, so an exchange or session destroyed inside it puts
            // off deleting the reply that is still emitting.
            const InEvent told;
            if (state->alive && state->events.responded)
                state->events.responded();
        });
        QObject::connect(reply, &QIODevice::readyRead, reply, [state] {
            const InEvent told;
            if (state->alive && state->events.readable)
                state->events.readable();
        });
        QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [state](qint64 sent, qint64 total) {
            const InEvent told;
            if (state->alive && state->events.sent)
                state->events.sent(sent, total);
        });
        QObject::connect(reply, &QNetworkReply::finished, reply, [state] {
            const InEvent told;
            if (state->alive && state->events.finished)
                state->events.finished();
        });
    }

    ~ExchangeQt() override {
        // Must come before the abort below: aborting emits `finished` right away, which would
        // otherwise call back into an exchange being destroyed.
        m_state->alive = false;
        if (!m_reply)
            return;
        if (m_reply->isRunning())
            m_reply->abort();
        release(m_reply);
    }

    // Empty until a response's status has arrived, and for a request that failed without one, such
    // as a refused connection.
    std::optional<int> status() const override {
        if (!m_reply)
            return std::nullopt;
        const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid())
            return std::nullopt;
        return status.toInt();
    }

    // Empty when the server named no length, as with a chunked answer, which keeps that apart from
    // a stated length of 0.
    std::optional<qint64> contentLength() const override {
        if (!m_reply)
            return std::nullopt;
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (!length.isValid())
            return std::nullopt;
        return length.toLongLong();
    }

    QByteArray header(const QByteArray& name) const override { return m_reply ? m_reply->rawHeader(name) : QByteArray(); }
    QUrl url() const override { return m_reply ? m_reply->url() : QUrl(); }

    HttpError error() const override {
        // A reply its session took down with it ended as cancelled.
        return m_reply ? HttpError(int(m_reply->error())) : HttpError::operationCanceled;
    }

    QString errorString() const override {
        return m_reply ? m_reply->errorString()
                       : QCoreApplication::translate("NetworkQt", "The network session ended before the answer.");
    }

    qint64 bytesAvailable() const override { return m_reply ? m_reply->bytesAvailable() : 0; }
    // A vanished reply reads as -1, the value QIODevice gives on failure, while the QByteArray
    // reads below come back empty.
    qint64 read(char* into, qint64 most) override { return m_reply ? m_reply->read(into, most) : -1; }
    QByteArray read(qint64 most) override { return m_reply ? m_reply->read(most) : QByteArray(); }
    QByteArray readAll() override { return m_reply ? m_reply->readAll() : QByteArray(); }
    bool isRunning() const override { return m_reply && m_reply->isRunning(); }
    // A vanished reply counts as finished and not running, so a caller waiting on either one
    // stops.
    bool isFinished() const override { return !m_reply || m_reply->isFinished(); }

    // Unlike destruction this leaves `alive` set, so `finished` is told from within this call.
    void abort() override {
        if (m_reply && m_reply->isRunning())
            m_reply->abort();
    }

private:
    // The session's manager owns the reply as its child and may delete it first; the pointer then
    // turns null, which each method checks before use.
    QPointer<QNetworkReply> m_reply;
    std::shared_ptr<ExchangeState> m_state;
};

class SessionQt final : public HttpSession {
public:
    SessionQt()
        : m_network(new QNetworkAccessManager) {
        // The manager takes ownership of the jar.
        m_network->setCookieJar(new NoCookies(m_network));
        m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    }

    // The manager deletes the replies still its children, one of which may be telling the event this
    // runs in.
    ~SessionQt() override { release(m_network); }

    SessionQt(const SessionQt&) = delete;
    SessionQt& operator=(const SessionQt&) = delete;

    // GET and HEAD take the plain calls only without a body; a GET with a body falls through to
    // the custom request, which carries it. The method is compared by case, so "post" goes out as
    // a custom request too.
    std::unique_ptr<HttpExchange> send(const HttpRequest& request, HttpExchange::Events events) override {
        const QNetworkRequest made = outgoing(request);
        QNetworkReply* reply = nullptr;
        if (request.method == "GET" && request.body.isEmpty())
            reply = m_network->get(made);
        else if (request.method == "HEAD" && request.body.isEmpty())
            reply = m_network->head(made);
        else if (request.method == "POST")
            reply = m_network->post(made, request.body);
        else if (request.method == "PUT")
            reply = m_network->put(made, request.body);
        else
            reply = m_network->sendCustomRequest(made, request.method, request.body);
        // Zero keeps Qt's unlimited buffer. With a limit, Qt stops taking from the network until
        // the caller has read some of it.
        if (request.readBufferSize > 0)
            reply->setReadBufferSize(request.readBufferSize);
        return std::make_unique<ExchangeQt>(reply, std::move(events));
    }

private:
    // Owned, but a plain pointer: a smart pointer would delete it at once even inside one of its
    // replies' events.
    QNetworkAccessManager* m_network;
};

class TcpClientQt final : public TcpClient {
public:
    // Qt reads a wait of -1 as no limit, so the time is raised to at least 1: a caller whose
    // remaining time came out as -1 waits a millisecond, not for good. The other two waits do the
    // same.
    bool connectToHost(const QString& host, quint16 port, int milliseconds) override {
        m_socket.connectToHost(host, port);
        return m_socket.waitForConnected(std::max(1, milliseconds));
    }
    bool canReadLine() const override { return m_socket.canReadLine(); }
    qint64 bytesAvailable() const override { return m_socket.bytesAvailable(); }
    // Waits for new bytes; those already buffered do not count, so look at canReadLine() first.
    bool waitForReadyRead(int milliseconds) override { return m_socket.waitForReadyRead(std::max(1, milliseconds)); }
    QByteArray readLine(qint64 most) override { return m_socket.readLine(most); }
    // Only queues the bytes. On a thread without an event loop they leave during one of the waits.
    void write(const QByteArray& bytes) override { m_socket.write(bytes); }
    bool waitForBytesWritten(int milliseconds) override { return m_socket.waitForBytesWritten(std::max(1, milliseconds)); }

private:
    QTcpSocket m_socket;
};

// Shared by the listener, its server and each accepted socket, which may outlive both.
struct ListenerState {
    LoopbackListener::Events events;
    qint64 limit = 0;
    bool alive = true;
};

class LoopbackListenerQt final : public LoopbackListener {
public:
    LoopbackListenerQt(QTcpServer* server, std::shared_ptr<ListenerState> state)
        : m_server(server)
        , m_state(std::move(state)) {}

    ~LoopbackListenerQt() override {
        // A connection accepted but not yet read is from now on closed without an answer.
        m_state->alive = false;
        if (!m_server)
            return;
        m_server->close();
        // Its connections are not its children, so an answer being written still goes out.
        release(m_server);
    }

private:
    QPointer<QTcpServer> m_server;
    std::shared_ptr<ListenerState> m_state;
};

class NetworkLibraryQt final : public NetworkLibrary {
public:
    std::unique_ptr<HttpSession> httpSession() const override { return std::make_unique<SessionQt>(); }
    std::unique_ptr<TcpClient> tcpClient() const override { return std::make_unique<TcpClientQt>(); }

    std::expected<std::unique_ptr<LoopbackListener>, PlatformError>
    listenOnLoopback(quint16 port, qint64 limit, LoopbackListener::Events events) const override {
        auto* server = new QTcpServer;
        // The loopback address only: nothing off this computer can reach it.
        if (!server->listen(QHostAddress::LocalHost, port)) {
            // Copied out before the server that holds it is deleted.
            const QString reason = server->errorString();
            delete server;
            return std::unexpected(PlatformError{
                QCoreApplication::translate("NetworkQt", "TALVORN could not listen on port %1 of this computer: %2.")
                    .arg(port)
                    .arg(reason)});
        }
        // A limit below 1 becomes 1, so the read always asks for at least one byte.
        auto state = std::make_shared<ListenerState>(ListenerState{std::move(events), std::max<qint64>(1, limit)});
        QObject::connect(server, &QTcpServer::acceptError, server, [state] {
            const InEvent told;
            if (state->alive && state->events.failed)
                state->events.failed();
        });
        QObject::connect(server, &QTcpServer::newConnection, server, [server, state] {
            // One signal may stand for several waiting connections, so all are taken.
            while (QTcpSocket* socket = server->nextPendingConnection()) {
                // Qt makes the socket a child of the server. Without a parent it survives the
                // server's deletion and frees itself once disconnected.
                socket->setParent(nullptr);
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, state] {
                    // One read answers the connection; whatever comes after it is not read.
                    QObject::disconnect(socket, &QTcpSocket::readyRead, socket, nullptr);
                    const InEvent told;
                    const QByteArray request = socket->read(state->limit);
                    if (state->alive && state->events.answer)
                        socket->write(state->events.answer(request));
                    // Qt closes the socket only after the bytes written above have gone out.
                    socket->disconnectFromHost();
                });
            }
        });
        return std::make_unique<LoopbackListenerQt>(server, std::move(state));
    }
};

} // namespace

} // namespace talvorn::platform

// C linkage keeps the name unmangled, so it can be looked up as a symbol. The object is made on
// the first call and shared by later ones; callers must not delete it.
extern "C" __attribute__((visibility("default"))) const talvorn::platform::NetworkLibrary* talvorn_network_library() {
    static const talvorn::platform::NetworkLibraryQt library;
    return &library;
}
