#pragma once

#include "Quorvel/ChargeHardwareAccess.h"
#include "Quorvel/ChargeSession.h"
#include "Quorvel/HelperClock.h"
#include "Quorvel/HelperLog.h"
#include "Quorvel/Sleeper.h"
#include "shared/BatterySnapshot.h"
#include "shared/ChargeReply.h"
#include "shared/ChargeRequest.h"
#include "shared/HardwareRuntimeLocation.h"

#include <QByteArray>
#include <QList>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

namespace quorvel {

// The actor that owns battery charge control. It lives on the helper's one thread, so requests, the
// enforcement tick and power events are served one at a time; only a verification run waits, through
// the injected sleeper, and other work runs while it does. Every request ends in exactly one reply.
class ChargeDaemon final {
public:
    using Reply = std::function<void(const QByteArray&)>;
    using Location = talvorn::HardwareRuntimeLocation::Failure;

    struct Services {
        ChargeHardwareAccess& hardware;
        std::function<talvorn::BatterySnapshot()> sampleBattery;
        std::function<bool()> competitor;
        Sleeper& pause;
        HelperClock& clock;
        std::optional<Location> locationFailure;
        const HelperLog& log;
    };

    static constexpr qsizetype maxRequestBytes = 4096;

    explicit ChargeDaemon(Services services);
    ~ChargeDaemon();
    ChargeDaemon(const ChargeDaemon&) = delete;
    ChargeDaemon& operator=(const ChargeDaemon&) = delete;

    // Serves one request; `connected` tells whether the asking connection is still open when the request
    // is admitted, so no control is granted to a client that is already gone.
    void handle(const QByteArray& bytes, const QUuid& client, const std::function<bool()>& connected, Reply reply);
    QByteArray reply(const QUuid& id, const std::optional<QString>& message) const;

    void disconnect(const QUuid& client);
    bool isIdle() const;
    void returnToSystem();
    void enforce();
    void willSleep(quint64 sequence);
    void didWake(quint64 sequence);
    void powerMonitoringFailed();
    void beginRemoval();
    // Start-up recovery: hands back whatever an earlier run left and records the outcome in `fault`.
    void recoverAtStartup();

    // State, read by the frame, the removal step and tests.
    const std::optional<QUuid>& owner() const { return m_owner; }
    const std::optional<QString>& fault() const { return m_fault; }
    bool verified() const { return m_verified; }
    bool dischargeVerified() const { return m_dischargeVerified; }
    bool validating() const { return m_validating; }
    bool sleeping() const { return m_sleeping; }
    bool powerMonitoringAvailable() const { return m_powerMonitoringAvailable; }
    double lastWrite() const { return m_lastWrite; }
    const ChargeSession& session() const { return m_session; }

private:
    struct Run;
    using Failure = ChargeHardwareAccess::Failure;

    QByteArray refusal(const QUuid& id, const QString& message) const;
    QByteArray dispatch(const talvorn::ChargeRequest& request, const QUuid& client, Reply& reply, bool& deferred);
    bool clientOwns(const QUuid& client) const { return m_owner && *m_owner == client; }
    ChargeHardwareAccess::Result act(ChargeDecision decision);

    void validate(const QUuid& id, const QUuid& client, bool discharge, Reply reply);
    void pausePhase(std::shared_ptr<Run> run);
    void returnStep(std::shared_ptr<Run> run);
    void returnPhase(std::shared_ptr<Run> run);
    bool guardHolds(const Run& run);
    void fail(std::shared_ptr<Run> run, const std::optional<Failure>& failure, const QString& validationMessage);
    void succeed(std::shared_ptr<Run> run);
    void wait(double seconds, std::shared_ptr<Run> run, std::function<void(std::shared_ptr<Run>)> next);
    bool fresh(const talvorn::BatterySnapshot& sample, const QDateTime& since);

    Services m_services;
    ChargeSession m_session;
    std::optional<QUuid> m_owner;
    bool m_verified = false;
    bool m_dischargeVerified = false;
    std::optional<QString> m_dischargeUnavailableReason;
    std::optional<QString> m_fault;
    bool m_validating = false;
    std::optional<QUuid> m_validationToken;
    QList<QUuid> m_replay;
    double m_lastWrite = -100.0;
    bool m_sleeping = false;
    bool m_powerMonitoringAvailable = true;
    quint64 m_powerEventSequence = 0;
    bool m_removing = false;
    // Lets a wait that ends after the daemon is gone do nothing.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace quorvel
