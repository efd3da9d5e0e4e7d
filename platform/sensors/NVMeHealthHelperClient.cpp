/*
 * Fetches one disk's health log from a helper process over a Unix stream socket, or says why there
 * is none. read() holds the mutex for the whole exchange: it checks the quiet period, connects if
 * needed, sends one framed request and collects frames until one carries its call id. A failure
 * after connecting closes the socket and drops the frame reader with it, so no half-received frame
 * reaches the next connection.
 */
#include "platform/sensors/NVMeHealthHelperClient.h"

#include "platform/sockets/LocalStream.h"
#include "shared/HelperFrame.h"
#include "shared/HelperSocketPlace.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace talvorn::platform {

namespace {

constexpr std::uint8_t driveHealthMethod = 6;

} // namespace

NVMeHealthHelperClient::NVMeHealthHelperClient(Options options) : m_options(std::move(options)) {}

NVMeHealthHelperClient::~NVMeHealthHelperClient() { disconnect(); }

void NVMeHealthHelperClient::disconnect() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_reader.reset();
}

std::expected<void, QString> NVMeHealthHelperClient::connectIfNeeded() {
    if (m_fd >= 0)
        return {};
    if (const auto problem = helperSocketPlaceProblem(m_options.socketPath, m_options.helperUser))
        return std::unexpected(*problem);
    const QByteArray path = m_options.socketPath.toLocal8Bit();
    sockaddr_un address{};
    // Equal length is refused too, which leaves room for the closing zero byte that the zeroed
    // address supplies.
    if (size_t(path.size()) >= sizeof address.sun_path)
        return std::unexpected(QStringLiteral("The helper's socket path is too long."));
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::unexpected(QStringLiteral("No socket could be made for the helper."));
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return std::unexpected(QStringLiteral("The helper is not running."));
    }
    // The peer's uid is compared before the descriptor is stored, so a non-negative m_fd means
    // this check passed and no request goes out before it.
    const auto peer = LocalStream::peerCredentials(fd);
    if (!peer || peer->uid != m_options.helperUser) {
        ::close(fd);
        return std::unexpected(QStringLiteral("The helper's socket is served by someone other than the helper's user."));
    }
    m_fd = fd;
    m_reader = std::make_unique<HelperFrameReader>();
    return {};
}

std::expected<DriveHealthLogReply, QString> NVMeHealthHelperClient::read(const QString& disk) {
    std::lock_guard lock(m_mutex);
    // Repeated calls in the quiet period do not restart the timer, so with 30000 ms the first call
    // after that time tries again.
    if (m_sinceFailure.isValid() && m_sinceFailure.elapsed() < m_options.quietAfterFailure.count())
        return std::unexpected(m_lastFailure);
    m_sinceFailure.invalidate();
    if (const auto connected = connectIfNeeded(); !connected) {
        m_lastFailure = connected.error();
        m_sinceFailure.start();
        return std::unexpected(connected.error());
    }
    const std::uint32_t callId = m_nextCallId++;
    // The counter wraps from 4294967295 to 0, which is replaced by 1, so no call uses id 0.
    if (m_nextCallId == 0)
        m_nextCallId = 1;
    const auto frame = HelperFrame{driveHealthMethod, callId, disk.toLatin1()}.encode();
    const auto fail = [this](const QString& why) -> std::expected<DriveHealthLogReply, QString> {
        disconnect();
        m_lastFailure = why;
        m_sinceFailure.start();
        return std::unexpected(why);
    };
    if (!frame)
        return fail(QStringLiteral("The request is too long."));
    // A stream socket may take only part of the frame, so sending goes on from the bytes already
    // taken. MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE that could end
    // the application.
    for (qsizetype sent = 0; sent < frame->size();) {
        const ssize_t wrote = ::send(m_fd, frame->constData() + sent, size_t(frame->size() - sent), MSG_NOSIGNAL);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return fail(QStringLiteral("The helper closed the connection."));
        sent += wrote;
    }
    QElapsedTimer waited;
    waited.start();
    while (true) {
        // Recomputed on each pass, so interruptions and partial answers do not extend the wait:
        // with a limit of 3000 ms and 1200 gone, poll gets 1800.
        const qint64 left = m_options.limit.count() - waited.elapsed();
        if (left <= 0)
            return fail(QStringLiteral("The helper did not answer in time."));
        pollfd readable{m_fd, POLLIN, 0};
        const int ready = ::poll(&readable, 1, int(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue; // the deadline decides at the top
        char buffer[4096];
        const ssize_t got = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return fail(QStringLiteral("The helper closed the connection: it serves only the active user."));
        // An answer can arrive in pieces, so the reader is kept between passes; an empty list just
        // means more bytes are needed.
        const auto frames = m_reader->feed(QByteArray(buffer, int(got)));
        if (!frames)
            return fail(QStringLiteral("The helper's answer could not be read."));
        for (const HelperFrame& reply : *frames) {
            if (reply.callId != callId || reply.method != (HelperFrame::replyBit | driveHealthMethod))
                continue; // an answer to a read given up earlier
            auto decoded = DriveHealthLogReply::decode(reply.payload);
            if (!decoded)
                return fail(QStringLiteral("The helper's answer could not be read."));
            return *decoded;
        }
    }
}

} // namespace talvorn::platform
