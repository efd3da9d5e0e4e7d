/*
 * Connects a test to a stream socket and exchanges HelperFrame messages with a listener that runs
 * in the same thread. Since one thread serves both ends, nothing here may block: both directions
 * use non-blocking calls and give the Qt event loop a turn before each one. Incoming bytes pass
 * through one reader that lives as long as the client, and the frames it completes queue up until
 * receive hands them out in order. The object owns its descriptor and cannot be copied, so one
 * destructor closes it.
 */
#pragma once

#include "shared/HelperFrame.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <cstring>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace quorvel::testing {

using talvorn::HelperFrame;
using talvorn::HelperFrameReader;

// A client end of the helper's socket for tests in the helper's own process: it keeps the event loop
// turning while it waits, so the listener in the same thread can answer.
class SocketClient final {
public:
    explicit SocketClient(const QString& path) {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray bytes = path.toLocal8Bit();
        std::memcpy(address.sun_path, bytes.constData(), size_t(bytes.size()));
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    // Takes over a descriptor already connected to the helper.
    explicit SocketClient(int connected) : m_fd(connected), m_connected(connected >= 0) {}
    ~SocketClient() { close(); }
    SocketClient(const SocketClient&) = delete;
    SocketClient& operator=(const SocketClient&) = delete;

    bool connected() const { return m_connected; }
    int descriptor() const { return m_fd; }
    void close() {
        if (m_fd >= 0)
            ::close(m_fd);
        // Forgetting the descriptor makes a second call harmless, so a test may close early and
        // still let the destructor run.
        m_fd = -1;
    }
    bool sendRaw(const QByteArray& bytes) {
        qsizetype sent = 0;
        // Each round lets the listener read first. Without that turn, a message larger than the
        // socket buffer would meet EAGAIN forever, as no other thread drains it. MSG_NOSIGNAL
        // turns a vanished peer into a false return instead of a SIGPIPE that ends the test
        // process.
        while (sent < bytes.size()) {
            pump(0);
            const ssize_t n = ::send(m_fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && errno != EAGAIN)
                return false;
            if (n > 0)
                sent += n;
        }
        return true;
    }
    bool send(std::uint8_t method, std::uint32_t callId, const QByteArray& payload) {
        return sendRaw(*HelperFrame{method, callId, payload}.encode());
    }
    // The next frame, or nothing when the helper closed the connection or `seconds` passed.
    std::optional<HelperFrame> receive(double seconds = 5) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < qint64(seconds * 1000)) {
            // One recv can complete several frames, so the queue is emptied before the socket is
            // read again. Frames that came just before a close are therefore still delivered.
            if (!m_pending.isEmpty())
                return m_pending.takeFirst();
            pump(10);
            pollfd entry{m_fd, POLLIN, 0};
            if (::poll(&entry, 1, 0) > 0) {
                char buffer[65536];
                const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
                if (n <= 0) {
                    m_closed = true;
                    return std::nullopt;
                }
                const auto frames = m_reader.feed(QByteArray(buffer, qsizetype(n)));
                if (frames)
                    m_pending.append(*frames);
            }
        }
        return std::nullopt;
    }
    bool closedByPeer() const { return m_closed; }

private:
    static void pump(int milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, milliseconds);
    }

    int m_fd = -1;
    bool m_connected = false;
    bool m_closed = false;
    HelperFrameReader m_reader;
    QList<HelperFrame> m_pending;
};

} // namespace quorvel::testing
