#pragma once

#include "TALVORN/power/charge/ChargeReplyGate.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <sys/types.h>

namespace talvorn {

class HelperFrameReader;

namespace platform {
class ContinuousClock;
class LocalStream;
} // namespace platform

// One kept connection to Quorvel's socket, shared by the clients of one feature. Each call sends one
// frame (big-endian u32 length, u8 method, u32 call id, payload) and ends exactly once: with the reply's
// payload, or with none on a transport failure or when its time limit passes on the continuous clock; a
// reply that comes later finds nothing waiting and is dropped.
//
// The helper is believed only when its socket lies in a folder that belongs to the helper's user and is
// writable by that user alone, the socket itself belongs to that user, and SO_PEERCRED of the connected
// socket names that user; otherwise every call ends with none and nothing is written. Main thread only;
// `done` never runs from within `call`.
class QuorvelClient final : public QObject {
    Q_OBJECT

public:
    enum class Method : std::uint8_t { charge = 1, fan = 2, systemChargeLimit = 3, removal = 4, sleepGuard = 5 };

    struct Options {
        QString socketPath = QStringLiteral("/run/talvorn/quorvel.sock");
        // Whose helper to believe: root for the installed service; tests pass their own user.
        uid_t helperUser = 0;
    };

        QuorvelClient(Options options, platform::ContinuousClock& clock, QObject* parent = nullptr);
    ~QuorvelClient() override;

    void call(Method method, const QByteArray& payload, std::chrono::seconds limit,
              std::function<void(std::optional<QByteArray>)> done);
    // Drops the connection; calls in flight end with none. The next call connects anew.
    void invalidate();
    bool isConnected() const;

    // Keeps other processes of the same user from attaching to or dumping this one, which holds the
    // connection to a root helper: the application calls it first thing at start-up.
    static void protectProcess();

    // Why the socket's place cannot be trusted, or none when it can.
    static std::optional<QString> placeProblem(const QString& socketPath, uid_t helperUser);

private:
    void connectIfNeeded();
    void connected();
    // The socket's queue was full: the connection is waited for off the main thread.
    void connectWaiting();
    void readable();
    void failAll();
    void writeFrame(std::uint8_t method, std::uint32_t callId, const QByteArray& payload);

    Options m_options;
    platform::ContinuousClock& m_clock;
    platform::LocalStream* m_socket = nullptr;
    bool m_trusted = false;
    // A connection being waited for off the main thread, and the attempt it is: an answer for an
    // attempt given up since (the client failed meanwhile) is closed unread.
    bool m_connecting = false;
    std::uint64_t m_connectAttempt = 0;
    // The frames of the current connection; none between connections.
    std::unique_ptr<HelperFrameReader> m_reader;
    std::uint32_t m_nextCallId = 1;
    struct Pending;
    QHash<std::uint32_t, std::shared_ptr<Pending>> m_pending;
};

} // namespace talvorn
