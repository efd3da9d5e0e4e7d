#include "Quorvel/FanDaemon.h"

#include "shared/FanRequest.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace quorvel {

namespace {

const QString hardwareStopped = QStringLiteral("Fan control stopped because hardware verification failed. Refresh before starting again.");
const QString safetyStopped = QStringLiteral("Fan control stopped after a safety, sensor or connection change.");

} // namespace

QString FanDaemon::VerificationFailure::message() const {
    QString text = QStringLiteral("Fan %1").arg(fan + 1);
    if (kind == Kind::response)
        return text + QStringLiteral(" stopped responding to the requested speed. Control returned to Automatic.");
    switch (target) {
    case FanTargetObservation::Failure::modeChanged:
    case FanTargetObservation::Failure::targetChanged:
        return text + QStringLiteral(" changed mode or target outside TALVORN. Control returned to Automatic.");
    case FanTargetObservation::Failure::timedOut:
        return text + QStringLiteral(" did not accept the requested speed. Control returned to Automatic.");
    case FanTargetObservation::Failure::clockChanged:
    case FanTargetObservation::Failure::invalidReading:
        break;
    }
    return text + QStringLiteral(" returned an invalid reading. Control returned to Automatic.");
}

FanDaemon::FanDaemon(Services services)
    : m_services(std::move(services)) {}

double FanDaemon::tickInterval() const {
    if (!m_client)
        return 1.0;
    for (const auto& [fan, output] : m_outputs)
        if (!output.verified)
            return 0.1;
    return 0.5;
}

void FanDaemon::disconnect(const QUuid& client) {
    if (m_client == client)
        returnToAutomatic(QStringLiteral("Fan control stopped because its connection closed."));
}

void FanDaemon::recoverAtStartup() {
    returnToAutomatic(m_stopReason);
    m_recoveredAtStartup = !m_recoveryFailed;
}

void FanDaemon::tick() {
    if (m_recoveryFailed) {
        recoverAtStartup();
        return;
    }
    if (!m_client)
        return;
    const auto step = regulate();
    if (step)
        return;
    if (const auto* verification = std::get_if<VerificationFailure>(&step.error()))
        returnToAutomatic(verification->message());
    else
        returnToAutomatic(hardwareStopped);
}

std::expected<std::map<qint64, talvorn::FanLimits>, FanHardwareAccess::Failure>
FanDaemon::validateReadings(const QList<talvorn::FanControlReading>& fans, double measuredUptime, double now) {
    using Failure = FanHardwareAccess::Failure;
    if (!std::isfinite(now) || !std::isfinite(measuredUptime) || now < measuredUptime || now - measuredUptime > 5.0)
        return std::unexpected(Failure::staleReading);
    if (fans.isEmpty() || fans.size() > 16)
        return std::unexpected(Failure::unsupported);
    std::map<qint64, talvorn::FanLimits> limits;
    for (const auto& fan : fans)
        if (!limits.emplace(fan.id, talvorn::FanLimits{fan.minimum, fan.maximum}).second)
            return std::unexpected(Failure::unsupported);
    for (const auto& fan : fans) {
        const double tolerance = std::max(fan.maximum * 0.05, 200.0);
        const bool plausible = fan.id >= 0 && fan.id <= 15 && std::isfinite(fan.minimum) && std::isfinite(fan.maximum) &&
                               fan.minimum > 0 && fan.maximum >= fan.minimum && fan.maximum <= 30000 &&
                               (fan.mode == 0 || fan.mode == 1) && fan.target >= fan.minimum &&
                               fan.target <= fan.maximum && std::isfinite(fan.actual) && fan.actual >= 0 &&
                               fan.actual <= fan.maximum + tolerance;
        if (!plausible)
            return std::unexpected(Failure::io);
    }
    return limits;
}

std::expected<void, std::variant<FanHardwareAccess::Failure, FanDaemon::VerificationFailure>> FanDaemon::regulate() {
    using Failure = FanHardwareAccess::Failure;
    const auto snapshot = m_services.hardware.snapshot();
    if (!snapshot)
        return std::unexpected(snapshot.error());
    const double now = m_services.uptime();
    const auto limits = validateReadings(snapshot->fans, snapshot->measuredUptime, now);
    if (!limits)
        return std::unexpected(limits.error());
    if (*limits != m_limits)
        return std::unexpected(Failure::unsupported);
    m_sample = *snapshot;
    const auto evaluation = m_regulator.evaluate(snapshot->temperatures, !m_services.competitor(), now);
    if (std::holds_alternative<FanRegulator::StopReason>(evaluation)) {
        returnToAutomatic(safetyStopped);
        return {};
    }
    const auto readingOf = [&](qint64 fan) -> const talvorn::FanControlReading* {
        for (const auto& reading : snapshot->fans)
            if (reading.id == fan)
                return &reading;
        return nullptr;
    };
    for (auto& [fan, output] : m_outputs) {
        const auto* reading = readingOf(fan);
        if (!reading)
            return std::unexpected(Failure::io);
        const auto outcome = output.observation.observe(reading->mode, reading->target, reading->actual, now);
        if (outcome == FanTargetObservation::Outcome::confirmed)
            output.verified = true;
        else if (outcome == FanTargetObservation::Outcome::failed)
            return std::unexpected(VerificationFailure{VerificationFailure::Kind::target, fan, *output.observation.failure});
        if (!output.response.observe(reading->actual, now))
            return std::unexpected(VerificationFailure{VerificationFailure::Kind::response, fan});
    }
    for (const auto& [fan, speed] : std::get<FanRegulator::Targets>(evaluation)) {
        const auto fanLimits = m_limits.find(fan);
        if (fanLimits == m_limits.end())
            return std::unexpected(Failure::unsupported);
        const double desired = std::round(speed);
        if (const auto existing = m_outputs.find(fan); existing != m_outputs.end()) {
            const Output& output = existing->second;
            if (!(output.verified && output.response.hasResponded && now - output.writtenAt >= 1.0 &&
                  std::fabs(desired - output.requested) >= 25.0))
                continue;
        }
        const double t = m_services.uptime();
        const auto observation = FanTargetObservation::make(desired, fanLimits->second, t);
        if (!observation)
            return std::unexpected(Failure::unsupported);
        if (auto written = m_services.hardware.setTarget(desired, fan); !written)
            return std::unexpected(written.error());
        const auto* reading = readingOf(fan);
        if (!reading)
            return std::unexpected(Failure::io);
        FanResponseObservation response;
        response.requested = desired;
        response.startedAt = t;
        response.bestError = std::fabs(reading->actual - desired);
        response.lastProgressAt = t;
        response.lastReadingAt = t;
        m_outputs[fan] = Output{desired, t, *observation, response, false};
    }
    return {};
}

void FanDaemon::returnToAutomatic(const std::optional<QString>& reason) {
    m_regulator.stop();
    m_client.reset();
    m_lease.reset();
    m_profile.reset();
    m_outputs.clear();
    m_limits.clear();
    m_stopReason = reason;
    m_sample.reset();
    m_recoveryFailed = !m_services.hardware.restoreAutomatic();
}

void FanDaemon::refresh() {
    const auto snapshot = m_services.hardware.snapshot();
    std::expected<std::map<qint64, talvorn::FanLimits>, FanHardwareAccess::Failure> limits =
        snapshot ? validateReadings(snapshot->fans, snapshot->measuredUptime, m_services.uptime())
                 : std::unexpected(snapshot.error());
    if (limits) {
        m_sample = *snapshot;
        m_unavailableReason.reset();
        return;
    }
    m_sample.reset();
    m_unavailableReason =
        limits.error() == FanHardwareAccess::Failure::staleReading
            ? QStringLiteral("Waiting for current fan readings. TALVORN will check again automatically.")
            : QStringLiteral("Fan control is unavailable for this computer or its current readings. Refresh to check again.");
}

QByteArray FanDaemon::handle(const QByteArray& bytes, const QUuid& client, const std::function<bool()>& connected) {
    const auto unsupported = [] {
        talvorn::FanReply reply;
        reply.id = QUuid::createUuid();
        reply.state = talvorn::FanReply::State::unavailable;
        reply.message = QStringLiteral("Unsupported fan control request.");
        return reply.encode();
    };
    if (bytes.size() > maxRequestBytes)
        return unsupported();
    const auto request = talvorn::FanRequest::decode(bytes);
    if (!request || request->version != 1)
        return unsupported();
    if (connected && !connected())
        return reply(request->id, client, QStringLiteral("The connection has closed."));
    if (m_replay.contains(request->id))
        return reply(request->id, client, QStringLiteral("This request has already been processed."));
    if (m_replay.size() >= 128)
        m_replay.removeFirst();
    m_replay.append(request->id);
    using Operation = talvorn::FanRequest::Operation;
    switch (request->operation) {
    case Operation::status:
        if (m_client)
            tick();
        else
            refresh();
        return reply(request->id, client, std::nullopt);
    case Operation::stop:
        if (m_client && *m_client != client)
            return reply(request->id, client, QStringLiteral("Another TALVORN connection owns fan control."));
        returnToAutomatic(std::nullopt);
        refresh();
        return reply(request->id, client, std::nullopt);
    case Operation::renew:
        if (m_client == client && request->lease && m_lease == request->lease) {
            if (m_regulator.renew(*request->lease, m_services.uptime()))
                tick();
            else
                returnToAutomatic(QStringLiteral("Fan control stopped because its connection expired."));
            return reply(request->id, client, std::nullopt);
        }
        if (!m_client && m_stopReason) {
            refresh();
            return reply(request->id, client, std::nullopt);
        }
        return reply(request->id, client, QStringLiteral("Fan ownership has changed."));
    case Operation::start:
        return start(*request, client);
    }
    return reply(request->id, client, std::nullopt);
}

QByteArray FanDaemon::start(const talvorn::FanRequest& request, const QUuid& client) {
    const QUuid id = request.id;
    if (const auto location = m_services.runtimeFailure())
        return reply(id, client, talvorn::HardwareRuntimeLocation::description(*location));
    if (!m_recoveredAtStartup || m_recoveryFailed || m_removing || m_sleeping || !m_powerMonitoringAvailable)
        return reply(id, client, QStringLiteral("The service must finish recovery and power protection before starting."));
    if (m_client)
        return reply(id, client, QStringLiteral("Stop the active profile before starting another."));
    if (m_services.competitor())
        return reply(id, client, QStringLiteral("Quit other fan utilities before starting fan control."));
    const auto snapshot = m_services.hardware.snapshot();
    const double now = m_services.uptime();
    std::expected<std::map<qint64, talvorn::FanLimits>, FanHardwareAccess::Failure> limits =
        snapshot ? validateReadings(snapshot->fans, snapshot->measuredUptime, now) : std::unexpected(snapshot.error());
    if (!limits) {
        m_unavailableReason = QStringLiteral("Current fan readings are unavailable. TALVORN will check again automatically.");
        return reply(id, client, std::nullopt);
    }
    bool valid = request.profile && !request.profile->validationMessage(*limits);
    if (valid)
        for (const auto& rule : request.profile->rules) {
            const auto reading = std::find_if(snapshot->fans.begin(), snapshot->fans.end(),
                                              [&](const auto& fan) { return fan.id == rule.fanID; });
            if (reading == snapshot->fans.end() || reading->mode != 0)
                valid = false;
        }
    if (!valid)
        return reply(id, client, QStringLiteral("Choose a valid profile with fans currently in Automatic."));
    for (const auto& rule : request.profile->rules) {
        if (rule.mode != talvorn::FanControlRule::Mode::curve)
            continue;
        const auto sensor = snapshot->temperatures.find(rule.sensorID);
        const bool current = sensor != snapshot->temperatures.end() && std::isfinite(sensor->second.celsius) &&
                             sensor->second.celsius >= 0 && sensor->second.celsius < 130 && std::isfinite(now) &&
                             std::isfinite(sensor->second.measuredUptime) &&
                             now - sensor->second.measuredUptime >= 0 && now - sensor->second.measuredUptime <= 5;
        if (!current)
            return reply(id, client,
                         QStringLiteral("This curve needs a current reading from its selected temperature sensor. "
                                        "Manual speeds remain available."));
    }
    const QUuid lease = QUuid::createUuid();
    if (!m_regulator.start(lease, *request.profile, *limits, now))
        return reply(id, client, QStringLiteral("The profile could not start."));
    m_client = client;
    m_lease = lease;
    m_profile = request.profile;
    m_limits = *limits;
    m_sample = *snapshot;
    m_stopReason.reset();
    m_unavailableReason.reset();
    std::set<qint64> fans;
    for (const auto& rule : request.profile->rules)
        fans.insert(rule.fanID);
    const bool claimed = m_services.hardware.claim(fans).has_value();
    if (!claimed || !regulate()) {
        returnToAutomatic(QStringLiteral("The profile could not start. Refresh and check fan availability."));
        return reply(id, client, std::nullopt);
    }
    return reply(id, client, std::nullopt);
}

QByteArray FanDaemon::reply(const QUuid& id, const QUuid& client, const std::optional<QString>& message) {
    using State = talvorn::FanReply::State;
    const bool competing = m_services.competitor();
    const auto location = m_services.runtimeFailure();
    const double now = m_services.uptime();
    talvorn::FanReply reply;
    reply.id = id;
    QString fallback;
    const bool allResponded = !m_outputs.empty() && std::all_of(m_outputs.begin(), m_outputs.end(), [](const auto& entry) {
        return entry.second.verified && entry.second.response.hasResponded;
    });
    const bool foreign = m_sample && std::any_of(m_sample->fans.begin(), m_sample->fans.end(),
                                                 [](const auto& fan) { return fan.mode != 0; });
    if (m_recoveryFailed) {
        reply.state = State::recoveryFailed;
        fallback = QStringLiteral("Automatic could not be confirmed. Keep the service installed and retry Return to Automatic.");
    } else if (m_unavailableReason) {
        reply.state = State::unavailable;
        fallback = *m_unavailableReason;
    } else if (m_client && allResponded) {
        reply.state = State::active;
        fallback = QStringLiteral("The profile is active. Fan response was observed.");
    } else if (m_client) {
        reply.state = State::settling;
        fallback = QStringLiteral("Waiting for the target and fan response.");
    } else if (location) {
        reply.state = State::unavailable;
        fallback = talvorn::HardwareRuntimeLocation::description(*location);
    } else if (m_removing) {
        reply.state = State::stopped;
        fallback = QStringLiteral("The service is prepared for removal. Finish removing it, then reinstall before "
                                  "starting another profile.");
    } else if (m_stopReason) {
        reply.state = State::stopped;
        fallback = *m_stopReason;
    } else if (!m_sample) {
        reply.state = State::unavailable;
        fallback = QStringLiteral("Refresh to read the current fan state.");
    } else if (foreign) {
        reply.state = State::externalControl;
        fallback = QStringLiteral("Another controller is managing the fan. TALVORN has no active profile.");
    } else if (competing) {
        reply.state = State::automatic;
        fallback = QStringLiteral("The system manages the fans automatically. Quit other fan utilities before starting "
                                  "a TALVORN profile.");
    } else {
        reply.state = State::automatic;
        fallback = QStringLiteral("The system manages the fans automatically.");
    }
    reply.message = message && !m_recoveryFailed ? *message : fallback;
    if (m_client == client)
        reply.lease = m_lease;
    reply.profile = m_profile;
    if (m_sample) {
        reply.fans = m_sample->fans;
        for (const auto& [key, temperature] : m_sample->temperatures) // std::map: ascending key order
            if (std::isfinite(temperature.celsius) && temperature.celsius >= 0 && temperature.celsius < 130 &&
                std::isfinite(temperature.measuredUptime) && temperature.measuredUptime <= now &&
                now - temperature.measuredUptime <= 5)
                reply.sensors.append({key, temperature.celsius});
        reply.measuredUptime = m_sample->measuredUptime;
    }
    reply.canStart = !location && !m_client && m_recoveredAtStartup && !m_recoveryFailed && !m_removing && !m_sleeping &&
                     m_powerMonitoringAvailable && !m_unavailableReason && m_sample && !foreign && !competing;
    return reply.encode();
}

void FanDaemon::willSleep(quint64 sequence) {
    if (sequence <= m_powerEventSequence)
        return;
    m_powerEventSequence = sequence;
    m_sleeping = true;
    returnToAutomatic(QStringLiteral("Fan control stopped for sleep. Start a profile to resume after waking."));
}

void FanDaemon::didWake(quint64 sequence) {
    if (sequence <= m_powerEventSequence)
        return;
    m_powerEventSequence = sequence;
    returnToAutomatic(QStringLiteral("Fan control stopped for a power transition. Start a profile to resume."));
    m_sleeping = false;
}

void FanDaemon::powerMonitoringFailed() {
    m_powerMonitoringAvailable = false;
    returnToAutomatic(QStringLiteral("Sleep protection is unavailable. Restart the service before controlling fans."));
}

void FanDaemon::beginRemoval() {
    m_removing = true;
    returnToAutomatic(QStringLiteral("Fan control is off. The service is ready for removal."));
}

} // namespace quorvel
