#pragma once

#include "Quorvel/HelperFrame.h"
#include "Quorvel/PeerVerifier.h"

#include <QByteArray>
#include <QObject>
#include <QUuid>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace quorvel {

class ChargeListener;

// One accepted connection: its client identifier, its frames, its replies. It passes each request to
// the actor that serves it without reading it, re-checks the peer before every request, and closes the
// connection on a frame over the size limit, a 17th request in flight, an unknown method or a peer that
// changed. Owned by the listener; lives on the helper's thread.
class ChargeEndpoint final : public QObject {
    Q_OBJECT
public:
    static constexpr int maxInFlight = 16;

    ChargeEndpoint(int socket, PeerVerifier::Peer peer, ChargeListener& listener);
    ~ChargeEndpoint() override;

    const QUuid& client() const { return m_client; }
    bool connected() const { return *m_connected; }

signals:
    void closed(ChargeEndpoint* endpoint);

private:
    void readable();
    void writable();
    void serve(const HelperFrame& frame);
    void send(std::uint8_t method, std::uint32_t callId, const QByteArray& payload);
    void close();

    int m_socket;
    PeerVerifier::Peer m_peer;
    ChargeListener& m_listener;
    QUuid m_client = QUuid::createUuid();
    std::shared_ptr<bool> m_connected = std::make_shared<bool>(true);
    HelperFrameReader m_reader;
    QByteArray m_outgoing;
    int m_inFlight = 0;
    QSocketNotifier* m_readNotifier;
    QSocketNotifier* m_writeNotifier;
};

} // namespace quorvel
