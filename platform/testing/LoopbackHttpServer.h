#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

namespace talvorn::testing {

// A plain HTTP server on loopback for tests and benchmarks: each request target gets a scripted
// status, headers and body, one request per connection, and every request's head and body are kept.
// Unknown targets answer 404.
class LoopbackHttpServer {
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        QByteArray extraHeaders = {};
    };

    LoopbackHttpServer() {
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    *buffer += socket->readAll();
                    const qsizetype end = buffer->indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    const QByteArray head = buffer->left(end);
                    const QByteArray lengthHeader = "\r\ncontent-length: ";
                    const qsizetype at = head.toLower().indexOf(lengthHeader);
                    const qsizetype length =
                        at < 0 ? 0 : head.mid(at + lengthHeader.size()).split('\r').first().trimmed().toLongLong();
                    if (buffer->size() < end + 4 + length)
                        return;
                    heads << head;
                    bodies << buffer->mid(end + 4, length);
                    QByteArray target = head.split(' ').value(1);
                    if (ignoreQuery && target.contains('?'))
                        target.truncate(target.indexOf('?'));
                    const auto found = answers.constFind(target);
                    if (found == answers.constEnd())
                        ++unanswered;
                    const Answer answer = found == answers.constEnd() ? Answer{404, {}, {}} : *found;
                    socket->write("HTTP/1.1 " + QByteArray::number(answer.status) + " Scripted\r\nConnection: close\r\n"
                                  + commonHeaders + answer.extraHeaders + "Content-Length: "
                                  + QByteArray::number(answer.body.size()) + "\r\n\r\n" + answer.body);
                    socket->disconnectFromHost();
                });
            }
        });
    }

    bool listen() { return server.listen(QHostAddress::LocalHost); }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()); }
    QString url(const QByteArray& path) const { return base() + QString::fromLatin1(path); }

    QHash<QByteArray, Answer> answers;
    // Answers match the target without its query.
    bool ignoreQuery = false;
    // Sent with every answer, before its own headers; each line ends "\r\n".
    QByteArray commonHeaders;
    QList<QByteArray> heads;
    QList<QByteArray> bodies;
    // Requests for a target with no answer.
    long unanswered = 0;
    QTcpServer server;
};

} // namespace talvorn::testing
