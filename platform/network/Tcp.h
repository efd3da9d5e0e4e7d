#pragma once

#include "platform/PlatformError.h"

#include <QByteArray>
#include <QString>
#include <expected>
#include <functional>
#include <memory>

namespace talvorn::platform {

// A TCP connection out, used blocking on a worker thread (a line protocol's client). Any thread, one at
// a time; the network library is opened with the first one.
class TcpClient {
public:
    virtual ~TcpClient() = default;

    // True once connected within `milliseconds`.
    virtual bool connectToHost(const QString& host, quint16 port, int milliseconds) = 0;
    virtual bool canReadLine() const = 0;
    virtual qint64 bytesAvailable() const = 0;
    // True when more bytes came within `milliseconds`.
    virtual bool waitForReadyRead(int milliseconds) = 0;
    // One line with its end, at most `most` bytes.
    virtual QByteArray readLine(qint64 most) = 0;
    virtual void write(const QByteArray& bytes) = 0;
    virtual bool waitForBytesWritten(int milliseconds) = 0;

    static std::expected<std::unique_ptr<TcpClient>, PlatformError> make();
};

// A listener on the loopback address only, for a sign-in page's redirect back to this computer: each
// connection's first read is answered and the connection closed. Main thread; destroying it stops
// listening (an answer being written still goes out).
class LoopbackListener {
public:
    struct Events {
        // A connection's first bytes, at most the listener's limit; what it answers is sent back
        // before the connection closes.
        std::function<QByteArray(const QByteArray& request)> answer;
        // Connections can no longer be taken.
        std::function<void()> failed;
    };

    virtual ~LoopbackListener() = default;

    // Listening on 127.0.0.1 at `port`, or the sentence why not (the port is taken).
    static std::expected<std::unique_ptr<LoopbackListener>, PlatformError> listen(quint16 port, qint64 limit,
                                                                                   Events events);
};

} // namespace talvorn::platform
