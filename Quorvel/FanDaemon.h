/*
 * Turns client requests, timer ticks and power events into fan control through an injected
 * hardware interface. Raw request bytes enter through handle with the client's id and leave as
 * reply bytes; ticks, disconnects, sleep and wake have entry points of their own. The held state
 * ties one client and its lease to a profile, and keeps limits and the last output per fan. A
 * failed recovery is stored apart from the client, so it can outlast the connection.
 */
#pragma once

#include "Quorvel/FanHardwareAccess.h"
#include "Quorvel/FanRegulator.h"
#include "Quorvel/FanTargetObservation.h"
#include "shared/FanReply.h"
#include "shared/FanRequest.h"
#include "shared/HardwareRuntimeLocation.h"

#include <QByteArray>
#include <QList>
#include <QUuid>
#include <functional>
#include <map>
#include <optional>
#include <variant>

namespace quorvel {

// The actor that owns fan control: at most one connection holds it, under a 10-second lease; every
// written target is verified, and any doubt hands every fan back to automatic control with a reason the
// application can show. Runs on the helper's one thread and never waits.
class FanDaemon final {
public:
    using Location = talvorn::HardwareRuntimeLocation::Failure;

    // hardware is held by reference, so the object behind it must outlive the daemon that keeps
    // this struct.
    struct Services {
        FanHardwareAccess& hardware;
        std::function<double()> uptime;
        std::function<bool()> competitor;
        std::function<std::optional<Location>()> runtimeFailure;
    };

    struct Output {
        double requested = 0;
        double writtenAt = 0;
        FanTargetObservation observation;
        FanResponseObservation response;
        bool verified = false;
    };

    // target starts as timedOut even when kind is response, so read kind first.
    struct VerificationFailure {
        enum class Kind { target, response };
        Kind kind;
        qint64 fan;
        FanTargetObservation::Failure target = FanTargetObservation::Failure::timedOut;
        QString message() const;
    };

    static constexpr qsizetype maxRequestBytes = 32768;

    explicit FanDaemon(Services services);

    double tickInterval() const;
    void disconnect(const QUuid& client);
    // A failed recovery keeps this false even with no client: the absence of a connection alone
    // does not make the daemon idle.
    bool isIdle() const { return !m_client && !m_recoveryFailed; }
    void tick();
    QByteArray handle(const QByteArray& bytes, const QUuid& client, const std::function<bool()>& connected);
    QByteArray reply(const QUuid& id, const QUuid& client, const std::optional<QString>& message);
    void refresh();
    void returnToAutomatic(const std::optional<QString>& reason);
    void recoverAtStartup();
    void willSleep(quint64 sequence);
    void didWake(quint64 sequence);
    void powerMonitoringFailed();
    void beginRemoval();

    // Static and given both times as arguments, so the result depends on the inputs and not on the
    // daemon's state or clock.
    static std::expected<std::map<qint64, talvorn::FanLimits>, FanHardwareAccess::Failure>
    validateReadings(const QList<talvorn::FanControlReading>& fans, double measuredUptime, double now);

    const std::optional<QUuid>& client() const { return m_client; }
    bool recoveryFailed() const { return m_recoveryFailed; }
    const std::optional<QString>& stopReason() const { return m_stopReason; }
    bool sleeping() const { return m_sleeping; }
    bool powerMonitoringAvailable() const { return m_powerMonitoringAvailable; }
    const std::map<qint64, Output>& outputs() const { return m_outputs; }

private:
    // The error keeps a failed hardware call apart from a target or response that did not verify;
    // the latter names the fan.
    std::expected<void, std::variant<FanHardwareAccess::Failure, VerificationFailure>> regulate();
    QByteArray start(const talvorn::FanRequest& request, const QUuid& client);

    Services m_services;
    FanRegulator m_regulator;
    std::optional<QUuid> m_client;
    std::optional<QUuid> m_lease;
    std::optional<talvorn::FanProfile> m_profile;
    std::map<qint64, talvorn::FanLimits> m_limits;
    std::map<qint64, Output> m_outputs;
    std::optional<FanHardwareSnapshot> m_sample;
    bool m_recoveryFailed = false;
    bool m_recoveredAtStartup = false;
    std::optional<QString> m_stopReason;
    std::optional<QString> m_unavailableReason;
    bool m_sleeping = false;
    bool m_powerMonitoringAvailable = true;
    bool m_removing = false;
    quint64 m_powerEventSequence = 0;
    QList<QUuid> m_replay;
};

} // namespace quorvel
