/*
 * Plays the service end of a local socket, so that a test can see and script the exchange with a
 * client. Incoming bytes gather in one buffer per socket, are cut into frames, stored in `frames`
 * and handed to `answer`; a payload it returns goes out through `reply` at once, otherwise the
 * test may call `reply` later with the stored frame.
 */
#pragma once

#include "platform/sockets/LocalListener.h"
#include "platform/sockets/LocalStream.h"

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QPointer>
#include <QtEndian>
#include <functional>
#include <optional>

namespace talvorn::testing {

// Quorvel as far as the application's client can tell: a socket in a folder of the test's own, which
// records every frame and answers it with what `answer` gives (none: no answer until `reply`).
class ScriptedQuorvel final : public QObject {
public:
    struct Frame {
        std::uint8_t method = 0;
        std::uint32_t callId = 0;
        QByteArray payload;
        // Becomes null when the stream is destroyed, so a late `reply` to a closed connection does
        // nothing.
        QPointer<platform::LocalStream> from;
    };

    explicit ScriptedQuorvel(const QString& folder) {
        QDir().mkpath(folder + QStringLiteral("/run"));
        QFile::setPermissions(folder + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        path = folder + QStringLiteral("/run/quorvel.sock");
        auto listener = platform::LocalListener::listen(path);
        // After a failed listen `path` is set but `m_server` stays null, which is why
        // dropConnections tests it.
        if (!listener)
            return;
        m_server = std::move(*listener);
        connect(m_server.get(), &platform::LocalListener::newConnection, this, [this] {
            while (auto accepted = m_server->nextPendingConnection()) {
                platform::LocalStream* socket = accepted.release();
                // The listener now owns the released socket, and dropConnections finds it among
                // the listener's children.
                socket->setParent(m_server.get());
                ++connections;
                connect(socket, &platform::LocalStream::readyRead, this, [this, socket] { readable(socket); });
            }
        });
    }

    QString path;
    int connections = 0;
    QList<Frame> frames;
    std::function<std::optional<QByteArray>(const Frame&)> answer = [](const Frame&) { return std::nullopt; };

    // Writes a big-endian length, the method byte, the big-endian call id and the payload. The
    // length does not count its own four bytes: a payload of 3 gives 5 + 3 = 8, and 12 bytes are
    // sent. Unless overridden, the method is the request's with the top bit set, so 0x02 is
    // answered as 0x82.
    void reply(const Frame& frame, const QByteArray& payload, std::optional<std::uint8_t> method = std::nullopt) {
        if (!frame.from)
            return;
        QByteArray bytes(9, '\0');
        qToBigEndian<quint32>(quint32(5 + payload.size()), bytes.data());
        bytes[4] = char(method.value_or(0x80 | frame.method));
        qToBigEndian<quint32>(frame.callId, bytes.data() + 5);
        bytes.append(payload);
        frame.from->write(bytes);
    }
    void dropConnections() {
        if (m_server)
            for (platform::LocalStream* socket : m_server->findChildren<platform::LocalStream*>())
                socket->abort();
    }

private:
    void readable(platform::LocalStream* socket) {
        QByteArray& buffer = m_buffers[socket];
        buffer.append(socket->readAll());
        // One read may bring several frames or only part of one. A length of 8 needs 12 buffered
        // bytes and yields a payload of 3; until they are there, the rest stays for the next read.
        while (buffer.size() >= 9) {
            const quint32 length = qFromBigEndian<quint32>(buffer.constData());
            if (buffer.size() < 4 + qsizetype(length))
                return;
            Frame frame{std::uint8_t(buffer[4]), qFromBigEndian<quint32>(buffer.constData() + 5),
                        buffer.mid(9, qsizetype(length) - 5), socket};
            buffer.remove(0, 4 + qsizetype(length));
            frames.append(frame);
            if (const auto bytes = answer(frame))
                reply(frame, *bytes);
        }
    }

    std::unique_ptr<platform::LocalListener> m_server;
    QHash<platform::LocalStream*, QByteArray> m_buffers;
};

} // namespace talvorn::testing
