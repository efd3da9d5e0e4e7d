#include "TALVORN/power/charge/QuorvelClient.h"

#include "platform/power/ContinuousClock.h"
#include "platform/sockets/LocalStream.h"
#include "shared/HelperFrame.h"
#include "shared/HelperSocketPlace.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>
#include <QtEndian>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn {
namespace {

// How long a connection waits for a place in the helper's full queue; each call's own limit still holds.
constexpr std::chrono::milliseconds queueWait{5000};

} // namespace

struct QuorvelClient::Pending {
    std::uint8_t method = 0;
    QByteArray payload;
    bool written = false;
    std::shared_ptr<ChargeReplyGate> gate;
    std::unique_ptr<platform::ContinuousClock::Wakeup> timeout;
};

QuorvelClient::QuorvelClient(Options options, platform::ContinuousClock& clock, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_clock(clock) {}

QuorvelClient::~QuorvelClient() {
    // The callers go away with the client: nobody is told.
    m_pending.clear();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        delete m_socket;
    }
}

std::optional<QString> QuorvelClient::placeProblem(const QString& socketPath, uid_t helperUser) {
    return helperSocketPlaceProblem(socketPath, helperUser);
}

void QuorvelClient::protectProcess() { ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0); }

bool QuorvelClient::isConnected() const { return m_socket && m_trusted; }

void QuorvelClient::call(Method method, const QByteArray& payload, std::chrono::seconds limit,
                         std::function<void(std::optional<QByteArray>)> done) {
    const std::uint32_t callId = m_nextCallId++;
    if (m_nextCallId == 0)
        m_nextCallId = 1;
    auto pending = std::make_shared<Pending>();
    pending->method = std::uint8_t(method);
    pending->payload = payload;
    QPointer<QuorvelClient> self(this);
    // The caller hears the outcome from the event loop: never from within `call`, never while the client
    // walks its table of calls.
    pending->gate = std::make_shared<ChargeReplyGate>([self, callId, done = std::move(done)](std::optional<QByteArray> bytes) {
        if (!self)
            return;
        self->m_pending.remove(callId);
        QMetaObject::invokeMethod(self, [done, bytes = std::move(bytes)] { done(bytes); }, Qt::QueuedConnection);
    });
    const std::weak_ptr<ChargeReplyGate> weakGate = pending->gate;
    pending->timeout = m_clock.wakeAt(m_clock.continuousNow() + limit, [weakGate] {
        if (const auto gate = weakGate.lock())
            gate->finish(std::nullopt);
    });
    m_pending.insert(callId, pending);
    if (!HelperFrame{pending->method, callId, payload}.encode()) {
        pending->gate->finish(std::nullopt);
        return;
    }
    connectIfNeeded();
    if (m_trusted && m_pending.contains(callId) && !pending->written) {
        writeFrame(pending->method, callId, pending->payload);
        pending->written = true;
    }
}

void QuorvelClient::connectIfNeeded() {
    if (m_socket || m_connecting)
        return;
    if (placeProblem(m_options.socketPath, m_options.helperUser)) {
        failAll();
        return;
    }
    m_trusted = false;
    m_reader = std::make_unique<HelperFrameReader>();
    auto stream = platform::LocalStream::connectTo(m_options.socketPath, this);
    if (!stream) {
        // Most often the queue is full: another user's client may fill it as fast as the helper turns
        // it away, and the helper rests between refusals. A helper that is gone fails there as fast.
        connectWaiting();
        return;
    }
    m_socket = stream->release();
    connect(m_socket, &platform::LocalStream::readyRead, this, &QuorvelClient::readable);
    connect(m_socket, &platform::LocalStream::failed, this, [this] { failAll(); });
    connect(m_socket, &platform::LocalStream::disconnected, this, [this] { failAll(); });
    // A Unix socket is connected as soon as connect() returns.
    connected();
}

void QuorvelClient::connectWaiting() {
    m_connecting = true;
    const std::uint64_t attempt = ++m_connectAttempt;
    QThreadPool::globalInstance()->start([path = m_options.socketPath, attempt, self = QPointer<QuorvelClient>(this)] {
        auto descriptor = platform::LocalStream::connectWaiting(path, queueWait);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, attempt, descriptor = std::move(descriptor)] {
                if (!self || !self->m_connecting || self->m_connectAttempt != attempt) {
                    if (descriptor)
                        ::close(*descriptor);
                    return;
                }
                self->m_connecting = false;
                if (!descriptor) {
                    self->failAll();
                    return;
                }
                self->m_reader = std::make_unique<HelperFrameReader>();
                self->m_socket = new platform::LocalStream(*descriptor, self);
                connect(self->m_socket, &platform::LocalStream::readyRead, self, &QuorvelClient::readable);
                connect(self->m_socket, &platform::LocalStream::failed, self, [client = self.data()] { client->failAll(); });
                connect(self->m_socket, &platform::LocalStream::disconnected, self,
                        [client = self.data()] { client->failAll(); });
                self->connected();
            },
            Qt::QueuedConnection);
    });
}

void QuorvelClient::connected() {
    const auto peer = m_socket->peerCredentials();
    if (!peer || peer->uid != m_options.helperUser) {
        failAll();
        return;
    }
    m_trusted = true;
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
        if (!it.value()->written) {
            writeFrame(it.value()->method, it.key(), it.value()->payload);
            it.value()->written = true;
        }
    }
}

void QuorvelClient::writeFrame(std::uint8_t method, std::uint32_t callId, const QByteArray& payload) {
    // The size was checked when the call was made.
    if (const auto frame = HelperFrame{method, callId, payload}.encode())
        m_socket->write(*frame);
}

void QuorvelClient::readable() {
    if (!m_socket || !m_trusted || !m_reader) {
        failAll();
        return;
    }
    const auto frames = m_reader->feed(m_socket->readAll());
    // A stream that cannot be split any more says nothing we could believe.
    if (!frames) {
        failAll();
        return;
    }
    for (const HelperFrame& frame : *frames) {
        // A late reply finds its call gone; a reply to another method is no answer.
        if (const auto pending = m_pending.value(frame.callId)) {
            if (frame.method == (HelperFrame::replyBit | pending->method))
                pending->gate->finish(frame.payload);
            else
                pending->gate->finish(std::nullopt);
        }
    }
}

void QuorvelClient::failAll() {
    m_trusted = false;
    m_connecting = false;
    if (m_socket) {
        platform::LocalStream* socket = std::exchange(m_socket, nullptr);
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    m_reader.reset();
    const auto pending = m_pending.values();
    for (const auto& call : pending)
        call->gate->finish(std::nullopt);
}

void QuorvelClient::invalidate() { failAll(); }

} // namespace talvorn
