#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>
#include <memory>

namespace talvorn::testing {

// A plain HTTP server on loopback that answers each path with a scripted status, headers and body, and
// keeps every request's head and body.
class ScriptedServer {
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        QByteArray extraHeaders;
    };
    ScriptedServer() {
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    *buffer += socket->readAll();
                    const qsizetype end = buffer->indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    const QByteArray head = buffer->left(end);
                    const QByteArray lengthHeader = "\r\ncontent-length: ";
                    const qsizetype at = head.toLower().indexOf(lengthHeader);
                    const qsizetype length = at < 0 ? 0 : head.mid(at + lengthHeader.size()).split('\r').first().toLongLong();
                    if (buffer->size() < end + 4 + length)
                        return;
                    heads << head;
                    bodies << buffer->mid(end + 4, length);
                    const QByteArray path = head.split(' ').value(1);
                    const Answer answer = answers.value(path, Answer{404, {}, {}});
                    socket->write("HTTP/1.1 " + QByteArray::number(answer.status) + " Scripted\r\nConnection: close\r\n"
                                  + answer.extraHeaders + "Content-Length: " + QByteArray::number(answer.body.size())
                                  + "\r\n\r\n" + answer.body);
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QString url(const QByteArray& path) const { return QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()) + QString::fromLatin1(path); }

    QTcpServer server;
    QHash<QByteArray, Answer> answers;
    QList<QByteArray> heads;
    QList<QByteArray> bodies;
};

} // namespace talvorn::testing
