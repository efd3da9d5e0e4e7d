#pragma once

#include "platform/PlatformError.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <sys/socket.h>
#include <sys/un.h>

class QSocketNotifier;

namespace talvorn::platform {

// One connected AF_UNIX stream socket served by the event loop of the thread that made it (the main
// thread for every user so far). Reads are gathered into a buffer as they arrive; writes are queued
// and leave as fast as the peer takes them, however slowly it reads. Signals come only from the event
// loop, never from within a call, so a slot may call anything, `deleteLater()` included.
class LocalStream final : public QObject {
    Q_OBJECT

public:
    // A Unix stream socket is taken into the listener's queue or refused on the spot, so this never
    // waits. Fails with a sentence that names the path.
    static std::expected<std::unique_ptr<LocalStream>, PlatformError> connectTo(const QString& path,
                                                                              QObject* parent = nullptr);
    // For a listener whose queue is full, which connectTo is refused by at once: waits up to `limit` for
    // a place in the queue, which the kernel hands out in the order the callers came. Blocks, so it runs
    // off the main thread; the connected descriptor is non-blocking, for a LocalStream made on the
    // thread that serves it.
    static std::expected<int, PlatformError> connectWaiting(const QString& path, std::chrono::milliseconds limit);
    // The address of `path`, or a sentence when it does not fit in one.
    static std::expected<sockaddr_un, PlatformError> addressOf(const QString& path);
    // Who is at the other end of the connected socket `descriptor`, as the kernel saw them connect.
    static std::optional<ucred> peerCredentials(int descriptor);

    // Takes over a connected non-blocking descriptor and closes it when done.
    explicit LocalStream(int descriptor, QObject* parent = nullptr);
    ~LocalStream() override;
    LocalStream(const LocalStream&) = delete;
    LocalStream& operator=(const LocalStream&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // -1 once closed.
    int descriptor() const { return m_fd; }
    std::optional<ucred> peerCredentials() const { return peerCredentials(m_fd); }

    // What has arrived and not been read; it stays readable after the stream closed.
    qsizetype bytesAvailable() const { return m_readBuffer.size(); }
    QByteArray read(qsizetype most);
    QByteArray readAll();

    // Queues `bytes` behind what is already queued. Nothing is sent on a closed stream.
    void write(const QByteArray& bytes);
    qsizetype bytesToWrite() const { return m_writeBuffer.size() - m_written; }
    // Sends what is queued, then closes; `disconnected` follows.
    void closeAfterWriting();
    // Closes now and drops what is queued; no signal follows.
    void abort();
    // Why the stream failed; empty while it has not.
    const QString& errorString() const { return m_error; }

signals:
    void readyRead();
    // The stream broke: the peer reset it, or it went away before taking what was queued. `disconnected`
    // follows.
    void failed(const QString& message);
    // Once, when the peer ended the stream, after a failure, or when closeAfterWriting has sent all.
    void disconnected();

private:
    void readable();
    void writable();
    void fail(int error);
    void close();

    int m_fd = -1;
    QSocketNotifier* m_readNotifier = nullptr;
    QSocketNotifier* m_writeNotifier = nullptr;
    QByteArray m_readBuffer;
    QByteArray m_writeBuffer;
    qsizetype m_written = 0;
    bool m_closing = false;
    QString m_error;
};

} // namespace talvorn::platform
