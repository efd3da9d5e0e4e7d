#pragma once

#include "shared/HelperFrame.h"
#include "Quorvel/PeerVerifier.h"

#include <QByteArray>
#include <QObject>
#include <QList>
#include <QUuid>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace quorvel {

using talvorn::HelperFrame;
using talvorn::HelperFrameReader;

class ChargeListener;

// One accepted connection: its client identifier, its frames, its replies. Nothing is read from it until
// the authority admitted the peer; the authority is asked again before a request once a minute has passed
// since its last yes, so a session that became inactive loses control. It passes each request to the
// actor that serves it without reading it, re-checks the peer's executable before every request, and
// closes the connection on a frame over the size limit, a 17th request in flight, an unknown method, a
// peer that changed or was refused. A peer that does not take its replies is not read from until they
// drain, and is dropped when they pile up past a bound. Owned by the listener; lives on the helper's
// thread.
class ChargeEndpoint final : public QObject {
    Q_OBJECT
public:
    static constexpr int maxInFlight = 16;
    static constexpr double authorisationSeconds = 60.0;
    // Reading and serving stop while this much waits to be sent; the last reply served and those still
    // in flight add at most maxInFlight + 1 frames, so a connection past the drop bound is not one that
    // is merely slow.
    static constexpr qsizetype outputPauseBytes = 64 * 1024;
    static constexpr qsizetype outputDropBytes = outputPauseBytes + (maxInFlight + 1) * (64 * 1024 + 4);

    ChargeEndpoint(int socket, PeerVerifier::Peer peer, ChargeListener& listener);
    ~ChargeEndpoint() override;

    // Asks the authority about the peer; reading starts once it said yes.
    void start();

    const QUuid& client() const { return m_client; }
    const PeerVerifier::Peer& peer() const { return m_peer; }
    bool connected() const { return *m_connected; }
    bool admitted() const { return m_admitted; }
    qsizetype pendingOutput() const { return m_outgoing.size(); }

signals:
    void closed(ChargeEndpoint* endpoint);

private:
    void authorise(std::function<void()> then);
    void readable();
    void writable();
    void flush();
    void drain();
    void updateReading();
    void serve(const HelperFrame& frame);
    void send(std::uint8_t method, std::uint32_t callId, const QByteArray& payload);
    void close();

    int m_socket;
    PeerVerifier::Peer m_peer;
    ChargeListener& m_listener;
    QUuid m_client = QUuid::createUuid();
    std::shared_ptr<bool> m_connected = std::make_shared<bool>(true);
    HelperFrameReader m_reader;
    QList<HelperFrame> m_queue;
    bool m_admitted = false;
    bool m_authorising = false;
    double m_authorisedAt = 0;
    QByteArray m_outgoing;
    int m_inFlight = 0;
    QSocketNotifier* m_readNotifier;
    QSocketNotifier* m_writeNotifier;
};

} // namespace quorvel
