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

} // namespace

ChargeEndpoint::ChargeEndpoint(int socket, PeerVerifier::Peer peer, ChargeListener& listener)
    : m_socket(socket)
    , m_peer(peer)
    , m_listener(listener)
    , m_readNotifier(new QSocketNotifier(socket, QSocketNotifier::Read, this))
    , m_writeNotifier(new QSocketNotifier(socket, QSocketNotifier::Write, this)) {
    m_writeNotifier->setEnabled(false);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &ChargeEndpoint::readable);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &ChargeEndpoint::writable);
}

ChargeEndpoint::~ChargeEndpoint() {
    *m_connected = false;
    if (m_socket >= 0)
        ::close(m_socket);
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
    for (const HelperFrame& frame : *frames) {
        if (!*m_connected)
            return;
        serve(frame);
    }
}

void ChargeEndpoint::serve(const HelperFrame& frame) {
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
        m_listener.activity().raise();
        send(sleepGuardMethod, callId, daemon->handle(frame.payload, m_client));
        m_listener.activity().lower();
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
    if (!bytes) {
        const auto empty = HelperFrame{std::uint8_t(HelperFrame::replyBit | method), callId, {}}.encode();
        m_outgoing.append(*empty);
    } else {
        m_outgoing.append(*bytes);
    }
    writable();
}

void ChargeEndpoint::writable() {
    while (!m_outgoing.isEmpty()) {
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

void ChargeEndpoint::close() {
    if (!*m_connected)
        return;
    *m_connected = false;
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
