/*
 * Carries one client's requests from a socket to the objects that serve them and brings the
 * replies back under the same call id. Control runs from start through authorise to the read
 * notifier, then through readable, drain, serve and send; writable returns to drain once output
 * has left. The steps share the connected flag, the request queue, the output buffer and the
 * authorising flag, from which updateReading works out whether to read. Since close can run inside
 * serve, send or flush, drain and updateReading check the connected flag again.
 */
#include "Quorvel/ChargeEndpoint.h"

#include "Quorvel/ChargeListener.h"

#include <QPointer>
#include <QSocketNotifier>
#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace quorvel {

namespace {

constexpr std::uint8_t chargeMethod = 1;
constexpr std::uint8_t fanMethod = 2;
constexpr std::uint8_t chargeLimitMethod = 3;
constexpr std::uint8_t removalMethod = 4;
constexpr std::uint8_t sleepGuardMethod = 5;
constexpr std::uint8_t driveHealthMethod = 6;

} // namespace

ChargeEndpoint::ChargeEndpoint(int socket, PeerVerifier::Peer peer, ChargeListener& listener)
    : m_socket(socket)
    , m_peer(peer)
    , m_listener(listener)
    , m_readNotifier(new QSocketNotifier(socket, QSocketNotifier::Read, this))
    , m_writeNotifier(new QSocketNotifier(socket, QSocketNotifier::Write, this)) {
    // A QSocketNotifier starts enabled. Left on, the read one would deliver requests before
    // admission, and the write one would fire again and again on an idle socket with nothing to
    // send.
    m_readNotifier->setEnabled(false);
    m_writeNotifier->setEnabled(false);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &ChargeEndpoint::readable);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &ChargeEndpoint::writable);
}

void ChargeEndpoint::start() {
    authorise([this] {
        if (!m_listener.admit(*this)) {
            close();
            return;
        }
        m_admitted = true;
        updateReading();
    });
}

ChargeEndpoint::~ChargeEndpoint() {
    *m_connected = false;
    // close() merely shuts the socket down; the descriptor is released here, so its number is not
    // reused while this object still works with it.
    if (m_socket >= 0)
        ::close(m_socket);
}

void ChargeEndpoint::authorise(std::function<void()> then) {
    m_authorising = true;
    updateReading();
    PeerAuthority* authority = m_listener.authority();
    if (!authority) {
        m_listener.log().write(HelperLog::Level::error, QStringLiteral("Listener"),
                               QStringLiteral("A connection was refused: the helper has no authority to ask."));
        close();
        return;
    }
    // The answer may come after this object is gone or closed: the QPointer covers the first case,
    // the connected flag the second.
    QPointer<ChargeEndpoint> self(this);
    authority->check({m_peer.pid, m_peer.startTime, m_peer.uid}, [self, then](PeerAuthority::Verdict verdict) {
        if (!self || !*self->m_connected)
            return;
        self->m_authorising = false;
        self->m_listener.authorityAnswered(self->m_peer.uid, verdict.allowed);
        if (!verdict.allowed) {
            self->m_listener.refused(self->m_peer.uid,
                                     QStringLiteral("process %1: %2").arg(self->m_peer.pid).arg(verdict.reason));
            self->close();
            return;
        }
        // Set before then() runs, because drain() compares against it and would otherwise ask
        // again at once. The minute counts from the answer, not from the question.
        self->m_authorisedAt = self->m_listener.clock().continuous();
        then();
    });
}

void ChargeEndpoint::updateReading() {
    if (!*m_connected)
        return;
    // Waiting frames also stop the reading, so a busy client is held back by the socket's own
    // buffer. With 65536 bytes unsent reading is off, with 65535 it may be on.
    m_readNotifier->setEnabled(m_admitted && !m_authorising && m_queue.isEmpty() && m_outgoing.size() < outputPauseBytes);
}

void ChargeEndpoint::readable() {
    char buffer[16384];
    const ssize_t got = ::recv(m_socket, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
        close();
        return;
    }
    if (got < 0)
        return;
    const auto frames = m_reader.feed(QByteArray(buffer, qsizetype(got)));
    if (!frames) {
        close();
        return;
    }
    m_queue.append(*frames);
    drain();
}

void ChargeEndpoint::drain() {
    // Replies that are not taken stop the serving as well as the reading.
    while (*m_connected && !m_authorising && !m_queue.isEmpty() && m_outgoing.size() < outputPauseBytes) {
        // Not a number (an unreadable clock) asks again as well.
        if (!(m_listener.clock().continuous() - m_authorisedAt < authorisationSeconds)) {
            // The frame stays queued, and drain() takes it up again after a yes. With a yes at 100
            // s, a request at 159 s is served and one at 160 s lands here.
            authorise([this] { drain(); });
            return;
        }
        // Taken out by value, so a close() during serving can clear the queue without destroying
        // the frame in use.
        serve(m_queue.takeFirst());
    }
    updateReading();
}

void ChargeEndpoint::serve(const HelperFrame& frame) {
    // m_inFlight counts requests whose reply comes through a callback. Fan and drive health
    // requests are answered before serve() returns and leave it alone.
    if (!m_listener.peers().stillValid(m_peer) || m_inFlight >= maxInFlight) {
        close();
        return;
    }
    const std::uint32_t callId = frame.callId;
    const std::uint8_t method = frame.method;
    switch (method) {
    case chargeMethod: {
        ++m_inFlight;
        m_listener.activity().raise();
        std::weak_ptr<bool> connected = m_connected;
        QPointer<ChargeEndpoint> self(this);
        // Captured apart from self: the activity raised above must be lowered even if the endpoint
        // is gone when the reply comes, so the listener has to outlive open callbacks.
        ChargeListener& listener = m_listener;
        listener.charge().handle(
            frame.payload, m_client, [connected] { return !connected.expired() && *connected.lock(); },
            [self, &listener, callId](const QByteArray& reply) {
                if (self) {
                    --self->m_inFlight;
                    self->send(chargeMethod, callId, reply);
                }
                listener.activity().lower();
            });
        return;
    }
    case fanMethod: {
        m_listener.activity().raise();
        std::weak_ptr<bool> connected = m_connected;
        const QByteArray reply = m_listener.fans().handle(frame.payload, m_client, [connected] {
            return !connected.expired() && *connected.lock();
        });
        send(fanMethod, callId, reply);
        m_listener.activity().lower();
        return;
    }
    case chargeLimitMethod: {
        SystemChargeLimitDaemon* daemon = m_listener.chargeLimit();
        // Without this daemon the method counts as unknown, and the break leads to close().
        if (!daemon)
            break;
        ++m_inFlight;
        m_listener.activity().raise();
        QPointer<ChargeEndpoint> self(this);
        ChargeListener& listener = m_listener;
        daemon->handle(frame.payload, [self, &listener, callId](const QByteArray& reply) {
            if (self) {
                --self->m_inFlight;
                self->send(chargeLimitMethod, callId, reply);
            }
            listener.activity().lower();
        });
        return;
    }
    case sleepGuardMethod: {
        SleepGuardDaemon* daemon = m_listener.sleepGuard();
        if (!daemon)
            break;
        ++m_inFlight;
        m_listener.activity().raise();
        QPointer<ChargeEndpoint> self(this);
        ChargeListener& listener = m_listener;
        daemon->handle(frame.payload, m_client, [self, &listener, callId](const QByteArray& reply) {
            if (self) {
                --self->m_inFlight;
                self->send(sleepGuardMethod, callId, reply);
            }
            listener.activity().lower();
        });
        return;
    }
    case removalMethod: {
        const QUuid id = QUuid::fromString(QString::fromLatin1(frame.payload));
        ++m_inFlight;
        m_listener.activity().raise();
        QPointer<ChargeEndpoint> self(this);
        ChargeListener& listener = m_listener;
        listener.removal(id, [self, &listener, callId](const QByteArray& reply) {
            if (self) {
                --self->m_inFlight;
                self->send(removalMethod, callId, reply);
            }
            listener.activity().lower();
        });
        return;
    }
    case driveHealthMethod: {
        const NVMeHealthLog* health = m_listener.driveHealth();
        if (!health)
            break;
        m_listener.activity().raise();
        send(driveHealthMethod, callId, health->handle(frame.payload));
        m_listener.activity().lower();
        return;
    }
    default:
        break;
    }
    // A method this helper does not serve: not ours at all.
    close();
}

void ChargeEndpoint::send(std::uint8_t method, std::uint32_t callId, const QByteArray& payload) {
    if (!*m_connected)
        return;
    const auto bytes = HelperFrame{std::uint8_t(HelperFrame::replyBit | method), callId, payload}.encode();
    // A reply that cannot be encoded becomes an empty one with the same call id, so the caller
    // still gets an answer.
    if (!bytes) {
        const auto empty = HelperFrame{std::uint8_t(HelperFrame::replyBit | method), callId, {}}.encode();
        m_outgoing.append(*empty);
    } else {
        m_outgoing.append(*bytes);
    }
    if (m_outgoing.size() > outputDropBytes) {
        m_listener.log().write(HelperLog::Level::notice, QStringLiteral("Listener"),
                               QStringLiteral("Process %1 was disconnected: it does not take its replies.").arg(m_peer.pid));
        close();
        return;
    }
    flush();
}

void ChargeEndpoint::flush() {
    while (!m_outgoing.isEmpty()) {
        // MSG_NOSIGNAL turns a write to a departed peer into an error instead of a SIGPIPE, which
        // would by default end the process. After a partial send the loop goes round again with
        // the rest.
        const ssize_t sent = ::send(m_socket, m_outgoing.constData(), size_t(m_outgoing.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EAGAIN || errno == EINTR)
                break;
            close();
            return;
        }
        m_outgoing.remove(0, sent);
    }
    m_writeNotifier->setEnabled(!m_outgoing.isEmpty());
}

void ChargeEndpoint::writable() {
    // Flushing first can bring the buffer below the pause mark, which lets drain() go on serving
    // and reading.
    flush();
    drain();
}

void ChargeEndpoint::close() {
    // Lets closed be emitted once at most: the flag falls before the actors are told, so a call
    // that comes back in from them returns here.
    if (!*m_connected)
        return;
    *m_connected = false;
    m_queue.clear();
    m_outgoing.clear();
    m_readNotifier->setEnabled(false);
    m_writeNotifier->setEnabled(false);
    ::shutdown(m_socket, SHUT_RDWR);
    m_listener.fans().disconnect(m_client);
    m_listener.charge().disconnect(m_client);
    if (SleepGuardDaemon* guard = m_listener.sleepGuard())
        guard->clientLeft(m_client);
    emit closed(this);
}

} // namespace quorvel
