#pragma once

#include <QHostAddress>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <memory>
#include <optional>

namespace talvorn::testing {

// A speed-test service on this computer that answers the Apple paths ("/api/v1/gm/small", "large",
// "slurp") over plain http, or over TLS with a certificate the test makes, with fault modes for each
// kind of request. One request per connection. Runs on the thread that made it (the test's).
class LoopbackSpeedServer final : public QObject {
public:
    enum class Body {
        // The whole body at once, as fast as the socket takes it.
        full,
        // The headers, then nothing.
        stall,
        // 1,000 bytes every 50 ms.
        drip,
    };

    struct Modes {
        int latencyStatus = 200;
        qint64 latencyBytes = 1;
        // Latency replies after this many answer 500 (probe loss under load); none when negative.
        int latencyFailAfter = -1;
        int downloadStatus = 200;
        qint64 downloadBytes = 2'000'000;
        Body download = Body::full;
        int uploadStatus = 200;
        // Upload requests after this many are never read (a slow reader); none when negative.
        int uploadStallAfter = -1;
        // Sent with a 301.
        QByteArray location = "https://elsewhere.invalid/";
        // Every answer sets a cookie, which a client that keeps none never sends back.
        bool cookie = false;
    };

    explicit LoopbackSpeedServer(std::optional<QSslConfiguration> tls = std::nullopt) {
        QTcpServer* server = &m_plain;
        if (tls) {
            m_tls.setSslConfiguration(*tls);
            server = &m_tls;
            connect(&m_tls, &QSslServer::pendingConnectionAvailable, this, [this] { accept(m_tls); });
        } else {
            connect(&m_plain, &QTcpServer::newConnection, this, [this] { accept(m_plain); });
        }
        server->listen(QHostAddress::LocalHost);
        m_base = QUrl(QStringLiteral("%1://%2:%3")
                          .arg(tls ? QStringLiteral("https") : QStringLiteral("http"),
                               tls ? QStringLiteral("localhost") : QStringLiteral("127.0.0.1"))
                          .arg(server->serverPort()));
    }

    QUrl base() const { return m_base; }
    Modes modes;
    int latencyRequests = 0;
    int downloadRequests = 0;
    int uploadRequests = 0;
    qint64 uploadBytes = 0;
    // Each request's line and headers, as they came.
    QList<QByteArray> heads;

private:
    struct Exchange {
        QByteArray head;
        QByteArray path;
        QByteArray method;
        qint64 bodyLeft = -1;
        bool answered = false;
        bool stalled = false;
        qint64 toSend = 0;
    };

    void accept(QTcpServer& server) {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            auto exchange = std::make_shared<Exchange>();
            connect(socket, &QIODevice::readyRead, socket, [this, socket, exchange] { read(socket, exchange); });
            connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    static QByteArray reasonFor(int status) { return status == 200 ? "OK" : status == 301 ? "Moved" : "Error"; }

    void head(QTcpSocket* socket, int status, qint64 length) {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " " + reasonFor(status) + "\r\n";
        if (status == 301)
            head += "Location: " + modes.location + "\r\n";
        if (modes.cookie)
            head += "Set-Cookie: visit=1; Path=/\r\n";
        head += "Content-Length: " + QByteArray::number(length) + "\r\nConnection: close\r\n\r\n";
        socket->write(head);
    }

    void read(QTcpSocket* socket, const std::shared_ptr<Exchange>& exchange) {
        if (exchange->stalled)
            return;
        if (exchange->bodyLeft < 0) {
            exchange->head += socket->readAll();
            const qsizetype end = exchange->head.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray rest = exchange->head.mid(end + 4);
            heads.append(exchange->head.left(end));
            const QList<QByteArray> lines = exchange->head.left(end).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            exchange->method = first.value(0);
            exchange->path = first.value(1);
            exchange->bodyLeft = 0;
            for (const QByteArray& line : lines)
                if (line.toLower().startsWith("content-length:"))
                    exchange->bodyLeft = line.mid(15).trimmed().toLongLong();
            if (exchange->path.endsWith("/slurp")) {
                ++uploadRequests;
                if (modes.uploadStallAfter >= 0 && uploadRequests > modes.uploadStallAfter) {
                    // Never read again: the client's writes pile up in the socket buffers.
                    exchange->stalled = true;
                    socket->setReadBufferSize(1);
                    return;
                }
            }
            exchange->bodyLeft -= rest.size();
            uploadBytes += rest.size();
        } else {
            const QByteArray more = socket->readAll();
            exchange->bodyLeft -= more.size();
            uploadBytes += more.size();
        }
        if (exchange->bodyLeft > 0 || exchange->answered)
            return;
        exchange->answered = true;
        answer(socket, exchange);
    }

    void answer(QTcpSocket* socket, const std::shared_ptr<Exchange>& exchange) {
        const QByteArray& path = exchange->path;
        if (path.endsWith("/small")) {
            ++latencyRequests;
            const bool lost = modes.latencyFailAfter >= 0 && latencyRequests > modes.latencyFailAfter;
            const int status = lost ? 500 : modes.latencyStatus;
            const qint64 bytes = status == 200 ? modes.latencyBytes : 0;
            head(socket, status, bytes);
            socket->write(QByteArray(bytes, 'x'));
            socket->disconnectFromHost();
            return;
        }
        if (path.endsWith("/slurp")) {
            head(socket, modes.uploadStatus, 2);
            socket->write("ok");
            socket->disconnectFromHost();
            return;
        }
        if (path.endsWith("/large")) {
            ++downloadRequests;
            if (modes.downloadStatus != 200) {
                head(socket, modes.downloadStatus, 0);
                socket->disconnectFromHost();
                return;
            }
            head(socket, 200, modes.downloadBytes);
            exchange->toSend = modes.downloadBytes;
            if (modes.download == Body::stall)
                return;
            if (modes.download == Body::drip) {
                auto* drip = new QTimer(socket);
                connect(drip, &QTimer::timeout, socket, [socket, exchange] {
                    const qint64 piece = std::min<qint64>(1000, exchange->toSend);
                    socket->write(QByteArray(piece, 'd'));
                    exchange->toSend -= piece;
                });
                drip->start(50);
                return;
            }
            // In pieces as the socket drains, so a large body never sits in memory.
            const auto more = [socket, exchange] {
                static const QByteArray piece(256 * 1024, 'd');
                while (exchange->toSend > 0 && socket->bytesToWrite() < 1024 * 1024) {
                    const qint64 size = std::min<qint64>(piece.size(), exchange->toSend);
                    socket->write(piece.constData(), size);
                    exchange->toSend -= size;
                }
                if (exchange->toSend == 0)
                    socket->disconnectFromHost();
            };
            connect(socket, &QIODevice::bytesWritten, socket, more);
            more();
            return;
        }
        head(socket, 404, 0);
        socket->disconnectFromHost();
    }

    QSslServer m_tls;
    QTcpServer m_plain;
    QUrl m_base;
};

} // namespace talvorn::testing
