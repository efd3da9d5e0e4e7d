#pragma once

#include "Quorvel/FanHardwareAccess.h"
#include "shared/FanProfile.h"

#include <QUuid>
#include <map>
#include <optional>
#include <variant>

namespace quorvel {

// The running fan profile under its lease: turns rules, temperatures and the time since the last call
// into one target per fan, holding speed inside the hysteresis band and lowering it no faster than the
// rule allows. Any doubt stops it and forgets the profile. Never reads hardware or clocks.
struct FanRegulator {
    enum class StopReason { inactive, invalidProfile, sensorUnavailable, clockChanged, expired, competitor };
    struct Output {
        double temperature = 0;
        double rpm = 0;
    };
    using Targets = std::map<qint64, double>;
    using Evaluation = std::variant<Targets, StopReason>;

    std::optional<QUuid> owner;
    std::optional<talvorn::FanProfile> profile;
    std::map<qint64, talvorn::FanLimits> limits;
    std::map<qint64, Output> outputs;
    double deadline = 0;
    std::optional<double> lastEvaluation;

    bool start(const QUuid& lease, const talvorn::FanProfile& profile, const std::map<qint64, talvorn::FanLimits>& limits,
               double now);
    bool renew(const QUuid& lease, double now);
    Evaluation evaluate(const std::map<QString, FanTemperature>& temperatures, bool allowed, double now);
    void stop();
};

} // namespace quorvel
