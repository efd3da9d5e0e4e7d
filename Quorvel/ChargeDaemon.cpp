#include "Quorvel/ChargeDaemon.h"

#include <cmath>

namespace quorvel {

namespace {

const QString pausedMessage = QStringLiteral("Charging control is paused for a system power transition.");
const QString returnFailedMessage = QStringLiteral("Charging could not be returned to the system. Retry Return to System.");
const QString recoveryFailedMessage =
    QStringLiteral("Charging recovery failed. Keep the helper installed and retry Return to System.");
const QString enforcementFailedMessage = QStringLiteral("Charging control stopped because hardware verification failed.");
const QString offMessage = QStringLiteral("TALVORN charging control is off.");

} // namespace

ChargeDaemon::ChargeDaemon(Services services)
    : m_services(std::move(services)) {}

ChargeDaemon::~ChargeDaemon() { *m_alive = false; }

QByteArray ChargeDaemon::refusal(const QUuid& id, const QString& message) const {
    talvorn::ChargeReply reply;
    reply.id = id;
    reply.state = QStringLiteral("error");
    reply.message = message;
    return reply.encode();
}

QByteArray ChargeDaemon::reply(const QUuid& id, const std::optional<QString>& message) const {
    talvorn::ChargeReply reply;
    reply.id = id;
    if (!m_powerMonitoringAvailable) {
        reply.state = QStringLiteral("error");
        reply.message = QStringLiteral(
            "Sleep protection could not start. Restart the charging service before controlling charging.");
    } else if (m_fault) {
        reply.state = QStringLiteral("error");
        reply.message = *m_fault;
    } else {
        reply.state = m_validating ? QStringLiteral("checking") : m_owner ? QStringLiteral("active") : QStringLiteral("system");
        reply.message = message.value_or(m_owner ? QStringLiteral("Charging control is active.") : offMessage);
    }
    if (m_session.lease)
        reply.lease = m_session.lease->id;
    if (m_owner) {
        reply.limit = m_session.profile.limit;
        reply.profile = m_session.profile;
    }
    reply.topUp = m_session.topUpDeadline.has_value();
    reply.verified = m_verified;
    reply.dischargeVerified = m_dischargeVerified;
    reply.dischargeUnavailableReason = m_dischargeUnavailableReason;
    if (m_session.cycle)
        reply.cycle = m_session.cycle->progress(m_services.clock.continuous());
    reply.cycleMessage = m_session.lastCycleMessage;
    return reply.encode();
}

void ChargeDaemon::handle(const QByteArray& bytes, const QUuid& client, const std::function<bool()>& connected,
                          Reply respond) {
    const QString unsupported = QStringLiteral("Unsupported charging request.");
    if (bytes.size() > maxRequestBytes) {
        respond(refusal(QUuid::createUuid(), unsupported));
        return;
    }
    const auto request = talvorn::ChargeRequest::decode(bytes);
    if (!request || request->version != 1) {
        respond(refusal(QUuid::createUuid(), unsupported));
        return;
    }
    if (m_replay.contains(request->id)) {
        respond(refusal(request->id, QStringLiteral("This request has already been processed.")));
        return;
    }
    if (m_replay.size() >= 128)
        m_replay.removeFirst();
    m_replay.append(request->id);
    if (connected && !connected()) {
        respond(reply(request->id, QStringLiteral("The connection has closed.")));
        return;
    }
    using Operation = talvorn::ChargeRequest::Operation;
    if (request->operation != Operation::stop && m_services.locationFailure) {
        respond(refusal(request->id, m_fault.value_or(talvorn::HardwareRuntimeLocation::description(*m_services.locationFailure))));
        return;
    }
    if (m_sleeping || !m_powerMonitoringAvailable || m_removing) {
        if (request->operation == Operation::status) {
            respond(reply(request->id, std::nullopt));
            return;
        }
        if (request->operation != Operation::stop) {
            respond(reply(request->id, pausedMessage));
            return;
        }
    }
    bool deferred = false;
    const QByteArray answer = dispatch(*request, client, respond, deferred);
    if (!deferred)
        respond(answer);
}

QByteArray ChargeDaemon::dispatch(const talvorn::ChargeRequest& request, const QUuid& client, Reply& respond,
                                  bool& deferred) {
    using Operation = talvorn::ChargeRequest::Operation;
    const QUuid id = request.id;
    const auto competing = [this] { return m_services.competitor(); };
    switch (request.operation) {
    case Operation::status:
        return reply(id, std::nullopt);
    case Operation::stop: {
        std::optional<QString> message;
        if (!m_owner || clientOwns(client))
            returnToSystem();
        else
            message = QStringLiteral("Another TALVORN window owns charging control.");
        if (!m_powerMonitoringAvailable && !m_owner && !m_fault) {
            talvorn::ChargeReply off;
            off.id = id;
            off.state = QStringLiteral("system");
            off.message = offMessage;
            return off.encode();
        }
        return reply(id, message);
    }
    case Operation::validate:
    case Operation::validateDischarge: {
        const bool discharge = request.operation == Operation::validateDischarge;
        if (discharge && m_dischargeUnavailableReason)
            return reply(id, m_dischargeUnavailableReason);
        if (m_owner || m_validating || m_fault || competing())
            return reply(id, QStringLiteral("Stop other charging utilities before checking charging control."));
        if (discharge && !m_verified)
            return reply(id, QStringLiteral("Check charging control before checking discharge support."));
        deferred = true;
        validate(id, client, discharge, std::move(respond));
        return {};
    }
    case Operation::start: {
        if (!m_verified || m_owner || m_fault || competing() || !request.profile || !request.profile->isAcceptable())
            return reply(id, QStringLiteral("Check charging control and stop other charging utilities first."));
        m_session = ChargeSession{};
        m_session.profile = *request.profile;
        if (m_session.begin(m_services.clock.continuous(), true)) {
            m_owner = client;
            enforce();
        }
        return reply(id, std::nullopt);
    }
    case Operation::renew:
        if (!clientOwns(client) || !request.lease)
            return reply(id, QStringLiteral("Charging ownership has changed."));
        if (!m_session.renew(*request.lease, m_services.clock.continuous()))
            returnToSystem();
        enforce();
        return reply(id, std::nullopt);
    case Operation::topUp: {
        if (!clientOwns(client) || !request.lease)
            return reply(id, QStringLiteral("Start charging control first."));
        const bool started = m_session.startTopUp(*request.lease, m_services.clock.continuous(), 14400);
        enforce();
        return reply(id, started ? std::nullopt : std::optional(QStringLiteral("Top Up could not be started.")));
    }
    case Operation::cancelTopUp:
        if (!clientOwns(client) || !request.lease)
            return reply(id, QStringLiteral("Charging ownership has changed."));
        m_session.cancelTopUp(*request.lease);
        enforce();
        return reply(id, std::nullopt);
    case Operation::selectProfile: {
        if (!clientOwns(client) || !request.lease || !request.profile || m_session.topUpDeadline || m_session.cycle)
            return reply(id, QStringLiteral("Profile changes require your active limit with Top Up off."));
        const bool selected = m_session.select(*request.profile, *request.lease, m_services.clock.continuous());
        enforce();
        return reply(id, selected ? std::nullopt
                                  : std::optional(QStringLiteral("The charging profile could not be applied.")));
    }
    case Operation::discharge:
    case Operation::calibrate: {
        if (!clientOwns(client) || !request.lease || !m_verified || !m_dischargeVerified || competing())
            return reply(id, QStringLiteral("Start a limit after verifying charging and discharge support first."));
        const bool calibrate = request.operation == Operation::calibrate;
        const std::optional<qint64> target = calibrate ? std::optional<qint64>(20) : request.dischargeTarget;
        const talvorn::BatterySnapshot sample = m_services.sampleBattery();
        const double uptime = m_services.clock.continuous();
        const bool holds = m_session.lease && m_session.lease->id == *request.lease &&
                           m_session.isLeaseActive(uptime) && m_dischargeVerified && !m_session.cycle &&
                           !m_session.topUpDeadline && sample.isExternalPower == true &&
                           sample.adapterPhysicallyConnected == true && sample.percentage && std::isfinite(uptime) &&
                           uptime >= 0 && *sample.percentage >= 30 && *sample.percentage <= 100 && target &&
                           *target >= 20 && *target <= 90 &&
                           (calibrate ? *target == 20 : *target < *sample.percentage);
        std::optional<QString> message;
        if (holds) {
            m_session.cycle = ChargeCycle::start(calibrate ? ChargeCycle::Kind::calibration : ChargeCycle::Kind::discharge,
                                                 int(*target), uptime);
            m_session.lastCycleMessage.reset();
        } else {
            message = QStringLiteral("The cycle could not start. Keep power connected, at least 30% battery, and Top Up off.");
        }
        enforce();
        return reply(id, message);
    }
    }
    return reply(id, std::nullopt);
}

void ChargeDaemon::disconnect(const QUuid& client) {
    if (clientOwns(client))
        returnToSystem();
}

bool ChargeDaemon::isIdle() const { return !m_owner && !m_validating && !m_fault; }

void ChargeDaemon::returnToSystem() {
    m_session.end();
    m_owner.reset();
    m_validating = false;
    m_validationToken.reset();
    if (m_services.hardware.restore())
        m_fault.reset();
    else
        m_fault = returnFailedMessage;
}

void ChargeDaemon::recoverAtStartup() {
    if (m_services.hardware.restore())
        m_fault.reset();
    else
        m_fault = recoveryFailedMessage;
}

void ChargeDaemon::enforce() {
    if (m_validating || m_sleeping || !m_powerMonitoringAvailable)
        return;
    if (!m_owner) {
        if (m_fault) {
            if (m_services.hardware.restore())
                m_fault.reset();
            else
                m_fault = recoveryFailedMessage;
        }
        return;
    }
    const talvorn::BatterySnapshot sample = m_services.sampleBattery();
    const QDateTime now = m_services.clock.now();
    const double uptime = m_services.clock.continuous();
    const bool ready = m_verified && !m_services.competitor();
    const ChargeDecision decision = m_session.decide(sample, now, ready, uptime);
    if (decision == ChargeDecision::system) {
        returnToSystem();
        return;
    }
    if (!act(decision)) {
        returnToSystem();
        m_fault = enforcementFailedMessage;
        m_verified = false;
    }
}

ChargeHardwareAccess::Result ChargeDaemon::act(ChargeDecision decision) {
    ChargeHardwareAccess& hardware = m_services.hardware;
    const auto spaced = [this](double& at) {
        at = m_services.clock.continuous();
        const double since = at - m_lastWrite;
        return !std::isnan(since) && since >= 5.0;
    };
    if (decision == ChargeDecision::discharge) {
        if (!m_dischargeVerified)
            return std::unexpected(Failure::unsupported);
        const auto adapter = hardware.adapterKeys();
        if (!adapter)
            return std::unexpected(Failure::unsupported);
        const auto engaged = hardware.isEngaged(*adapter);
        if (!engaged)
            return std::unexpected(engaged.error());
        if (*engaged) {
            const auto journal = hardware.journalPresent(ChargeHardwareAccess::Journal::adapter);
            if (!journal)
                return std::unexpected(journal.error());
            if (!*journal)
                return std::unexpected(Failure::foreignState);
            return {};
        }
        double at = 0;
        if (!spaced(at))
            return {};
        const auto charge = hardware.chargeKeys();
        if (!charge)
            return std::unexpected(Failure::unsupported);
        const auto chargeEngaged = hardware.isEngaged(*charge);
        if (!chargeEngaged)
            return std::unexpected(chargeEngaged.error());
        if (*chargeEngaged) {
            const auto journal = hardware.journalPresent(ChargeHardwareAccess::Journal::charge);
            if (!journal)
                return std::unexpected(journal.error());
            if (!*journal)
                return std::unexpected(Failure::foreignState);
            if (auto restored = hardware.restore(); !restored)
                return restored;
        }
        if (auto cut = hardware.disconnectAdapter(); !cut)
            return cut;
        m_lastWrite = at;
        return {};
    }
    if (auto reconnected = hardware.reconnectAdapter(); !reconnected)
        return reconnected;
    const auto charge = hardware.chargeKeys();
    if (!charge)
        return std::unexpected(Failure::unsupported);
    const auto engaged = hardware.isEngaged(*charge);
    if (!engaged)
        return std::unexpected(engaged.error());
    if (*engaged) {
        const auto journal = hardware.journalPresent(ChargeHardwareAccess::Journal::charge);
        if (!journal)
            return std::unexpected(journal.error());
        if (!*journal)
            return std::unexpected(Failure::foreignState);
    }
    const bool hold = decision == ChargeDecision::holdCharging;
    if (*engaged == hold)
        return {};
    double at = 0;
    if (!spaced(at))
        return {};
    auto written = hold ? hardware.pauseCharging() : hardware.restore();
    if (!written)
        return written;
    m_lastWrite = at;
    return {};
}

void ChargeDaemon::willSleep(quint64 sequence) {
    if (sequence <= m_powerEventSequence)
        return;
    m_powerEventSequence = sequence;
    m_sleeping = true;
    returnToSystem();
    m_verified = false;
    m_dischargeVerified = false;
}

void ChargeDaemon::didWake(quint64 sequence) {
    if (sequence <= m_powerEventSequence)
        return;
    m_powerEventSequence = sequence;
    returnToSystem();
    m_verified = false;
    m_dischargeVerified = false;
    m_sleeping = false;
}

void ChargeDaemon::powerMonitoringFailed() {
    m_powerMonitoringAvailable = false;
    returnToSystem();
    m_verified = false;
    m_dischargeVerified = false;
}

void ChargeDaemon::beginRemoval() {
    m_removing = true;
    returnToSystem();
}

} // namespace quorvel
