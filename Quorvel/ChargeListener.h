#pragma once

#include "Quorvel/ChargeDaemon.h"
#include "Quorvel/ChargePowerMonitor.h"
#include "Quorvel/ConnectionRefusals.h"
#include "Quorvel/FanDaemon.h"
#include "Quorvel/HelperUpdateWatch.h"
#include "Quorvel/HelperActivity.h"
#include "Quorvel/NVMeHealthLog.h"
#include "Quorvel/PeerAuthority.h"
#include "Quorvel/PeerVerifier.h"
#include "Quorvel/SleepWakeEvents.h"
#include "Quorvel/SleepGuardDaemon.h"
#include "Quorvel/SystemChargeLimitDaemon.h"
#include "Quorvel/SystemChargeLimitWriter.h"

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QSocketNotifier;

namespace quorvel {

class ChargeEndpoint;

// Everything the helper's frame is given: where it listens, who may connect, the hardware, the clocks
// and what to do when it is ready or must end. Nothing in the frame reads the real system directly.
struct HelperConfig {
    // A socket that systemd already listens on, or -1 to bind `socketPath`.
    int listenSocket = -1;
    QString socketPath;
    PeerVerifier peers;
    ChargeHardwareAccess& chargeHardware;
    FanHardwareAccess& fanHardware;
    std::function<talvorn::BatterySnapshot()> sampleBattery;
    std::function<bool()> chargeCompetitor;
    std::function<bool()> fanCompetitor;
    HelperClock& clock;
    Sleeper& sleeper;
    SleepWakeEvents* powerEvents = nullptr;
    HelperLog log;
    std::optional<talvorn::HardwareRuntimeLocation::Failure> locationFailure;
    std::function<std::optional<talvorn::HardwareRuntimeLocation::Failure>()> runtimeFailure;
    // The running executable, watched for replacement; empty for no watch.
    QString executablePath;
    // Called once recovery is done and connections are about to be accepted.
    std::function<void()> ready;
    // Called for the update exit.
    std::function<void()> exitForUpdate;
    // The lid-closed sleep guard: the setting it changes and the folder of its journal. Without them the
    // sleep-guard method is not served.
    SleepSettingAccess* sleepSetting = nullptr;
    std::optional<StateFolder> sleepGuardFolder = std::nullopt;
    // The battery's own charge limit: the thresholds with the journal, and the limit as read. Without
    // storage the charge-limit method is not served.
    SystemChargeLimitStorage* chargeLimitStorage = nullptr;
    std::function<std::optional<talvorn::NativeChargeLimitState>()> chargeLimitStatus = {};
    std::function<QString()> bootId = {};
    std::function<bool()> isRoot = {};
    std::function<void(const char* point)> crashPoint = {};
    // Who may drive the helper at all; without one every connection is refused.
    PeerAuthority* authority = nullptr;
    // The NVMe health log reader; without one the drive-health method is not served.
    const NVMeHealthLog* driveHealth = nullptr;
};

// The helper's frame: holds the two actors and the count of requests in progress, recovers at start,
// then accepts connections, regulates the fans, enforces charging every 2 seconds and exits for an
// update only when idle.
class ChargeListener final : public QObject {
    Q_OBJECT
public:
    // Admitted connections: one TALVORN per active session needs one; a few spare ones cover a restart
    // while the old connection is still being torn down. Far below the descriptor limit, so that a flood
    // of connections is refused here, with the reason logged, rather than failing elsewhere.
    static constexpr int maxConnections = 8;
    // Connections whose authority check is still open, counted apart from the admitted ones: anyone may
    // connect and wait for a check, so each user gets only a few such places and can never take the
    // active user's.
    static constexpr int maxPendingPerUser = 2;
    static constexpr int maxPending = 16;
    // Connections taken from the socket in one turn of the event loop: a user who connects without pause
    // delays the others' replies by at most this many checks.
    static constexpr int acceptBatch = 4;
    // Connections looked at in one turn: those turned away unasked cost a credentials read each, so a turn
    // goes on past them, through the socket's whole queue (16) and what arrives meanwhile, and a
    // connection of the active user behind a refused user's queue is taken in the same turn instead of
    // one rest per four refusals later.
    static constexpr int drainBatch = 32;
    // After a turn whose connections were all turned away, the socket rests this long: a user who is
    // refused and reconnects without pause then costs the helper a few hundred cheap refusals a second,
    // not a core, while the others wait in the socket's queue, whose order the kernel keeps.
    static constexpr int restAfterRefusalsMs = 20;
    // Once the authority refused a user, that user's next connections are turned away without asking it
    // again but for a few a second, for a few seconds: a refused user who connects without pause costs
    // the helper and polkit a bounded amount of work, and a session that became active meanwhile is let
    // in moments later.
    static constexpr double refusalMemorySeconds = 5.0;
    static constexpr int checksPerSecondAfterRefusal = 2;

    explicit ChargeListener(HelperConfig config, QObject* parent = nullptr);
    ~ChargeListener() override;

    // Recovery, power notifications, then listening and the loops. False (with the reason logged) when
    // the socket cannot be set up. Connections are accepted once every recovery is over.
    bool start();
    // The hand-back on stop: fans and charging at once, then the sleep guard once its queue reaches it;
    // `done` hears true when all are back, possibly before the call returns.
    void handBack(std::function<void(bool handedBack)> done);
    // The removal hand-back: fans, charging, the system charge limit, the sleep guard; `done` gets the
    // reply for request `id`, "system" only when everything is back with the system.
    void removal(const QUuid& id, std::function<void(const QByteArray&)> done);

    ChargeDaemon& charge() { return m_charge; }
    FanDaemon& fans() { return m_fans; }
    HelperActivity& activity() { return m_activity; }
    SleepGuardDaemon* sleepGuard() { return m_sleepGuard.get(); }
    SystemChargeLimitDaemon* chargeLimit() { return m_chargeLimit.get(); }
    const NVMeHealthLog* driveHealth() const { return m_config.driveHealth; }
    const PeerVerifier& peers() const { return m_config.peers; }
    PeerAuthority* authority() const { return m_config.authority; }
    const HelperLog& log() const { return m_config.log; }
    HelperClock& clock() const { return m_config.clock; }
    int connections() const { return int(m_endpoints.size()); }
    int admittedConnections() const;
    // Called by an endpoint whose peer the authority allowed: false when the admitted places are taken.
    bool admit(const ChargeEndpoint& endpoint);
    // A refused connection, for the once-a-minute record of each user's refusals.
    void refused(uid_t uid, const QString& reason);
    // What the authority answered for a user, for the memory of refusals.
    void authorityAnswered(uid_t uid, bool allowed);
    // The most bytes any connection has waiting to be sent.
    qsizetype largestPendingOutput() const;

    // One pass of the service loop and of the fan task; the loops call them, tests may too.
    void servicePass();

private:
    bool listen();
    void activate();
    void acceptPending();
    // True when the connection was taken in (its check begun), false when it was turned away.
    bool take(int socket);
    bool mayAskAuthority(uid_t uid);
    void serviceLoop();
    void fanLoop();

    HelperConfig m_config;
    ChargeDaemon m_charge;
    FanDaemon m_fans;
    HelperActivity m_activity;
    ChargePowerMonitor m_monitor;
    std::unique_ptr<SleepGuardDaemon> m_sleepGuard;
    std::unique_ptr<SystemChargeLimitWriter> m_chargeLimitWriter;
    std::unique_ptr<SystemChargeLimitDaemon> m_chargeLimit;
    ConnectionRefusals m_refusals;
    struct RefusedUser {
        double refusedAt = 0;
        double windowStart = 0;
        int checks = 0;
    };
    std::map<uid_t, RefusedUser> m_refusedUsers;
    bool m_accepting = false;
    int m_listenSocket = -1;
    bool m_ownsSocketPath = false;
    QSocketNotifier* m_acceptNotifier = nullptr;
    std::vector<std::unique_ptr<ChargeEndpoint>> m_endpoints;
    std::optional<HelperUpdateWatch> m_updateWatch;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace quorvel
