// The hardware verification runs of ChargeDaemon: the charging check (pause, then resume) and the
// discharge check (adapter cut off, then back). A run holds the actor's marks while it waits, checks its
// guard after every wait, and gives control back only while it still holds its own token.
#include "Quorvel/ChargeDaemon.h"

namespace quorvel {

struct ChargeDaemon::Run {
    QUuid id;
    QUuid client;
    bool discharge = false;
    QUuid token;
    QString stage;
    QDateTime start;
    QDateTime returnStart;
    bool evidence = false;
    int pauseCount = 0;
    int returnCount = 0;
    Reply reply;
};

namespace {

const QString changedReason = QStringLiteral("Hardware or connection verification changed.");
const QString noEvidence =
    QStringLiteral("Fresh battery-flow evidence did not confirm the requested pause or discharge.");
const QString unavailableReason =
    QStringLiteral("A reliable adapter connection could not be confirmed during discharge. Discharge and calibration "
                   "are unavailable in this service session.");

bool dischargeObserved(const talvorn::BatterySnapshot& sample, const QDateTime& since, const QDateTime& now) {
    return sample.hardwareUpdatedAt && *sample.hardwareUpdatedAt >= since && *sample.hardwareUpdatedAt <= now.addSecs(1) &&
           sample.adapterPhysicallyConnected == true && sample.hardwareIsCharging == false && sample.currentMilliamps &&
           *sample.currentMilliamps < -100;
}

} // namespace

bool ChargeDaemon::fresh(const talvorn::BatterySnapshot& sample, const QDateTime& since) {
    return sample.hardwareUpdatedAt && *sample.hardwareUpdatedAt >= since &&
           *sample.hardwareUpdatedAt <= m_services.clock.now().addSecs(1);
}

void ChargeDaemon::validate(const QUuid& id, const QUuid& client, bool discharge, Reply respond) {
    const talvorn::BatterySnapshot sample = m_services.sampleBattery();
    const bool ready = m_services.hardware.eligible() && sample.isPresent == true && sample.isExternalPower == true &&
                       sample.isCharging == true && sample.currentMilliamps && *sample.currentMilliamps > 100 &&
                       sample.temperatureCelsius && *sample.temperatureCelsius < 40;
    if (!ready) {
        respond(reply(id, QStringLiteral("Connect power and wait until the battery is charging below 40 °C.")));
        return;
    }
    if (discharge) {
        if (!sample.percentage || *sample.percentage < 30 || sample.adapterPhysicallyConnected != true) {
            respond(reply(id, QStringLiteral("Discharge checking requires a connected adapter and at least 30% battery.")));
            return;
        }
        m_dischargeVerified = false;
    }
    auto run = std::make_shared<Run>();
    run->id = id;
    run->client = client;
    run->discharge = discharge;
    run->token = QUuid::createUuid();
    run->reply = std::move(respond);
    m_owner = client;
    m_validating = true;
    m_validationToken = run->token;
    m_verified = false;
    run->stage = QStringLiteral("starting the hardware check");
    run->start = m_services.clock.now();
    const auto takeover = discharge ? m_services.hardware.disconnectAdapter() : m_services.hardware.pauseCharging();
    if (!takeover) {
        fail(run, takeover.error(), {});
        return;
    }
    wait(5, run, [this](std::shared_ptr<Run> next) {
        next->stage = next->discharge ? QStringLiteral("confirming battery discharge")
                                      : QStringLiteral("confirming charging has paused");
        pausePhase(std::move(next));
    });
}

void ChargeDaemon::wait(double seconds, std::shared_ptr<Run> run, std::function<void(std::shared_ptr<Run>)> next) {
    std::weak_ptr<bool> alive = m_alive;
    m_services.pause.after(seconds, [this, alive, run, next = std::move(next)](bool completed) {
        if (alive.expired() || !*alive.lock())
            return;
        if (!completed) {
            fail(run, Failure::io, {});
            return;
        }
        next(run);
    });
}

bool ChargeDaemon::guardHolds(const Run& run) {
    return m_owner == run.client && m_validating && m_validationToken == run.token && !m_services.competitor();
}

void ChargeDaemon::pausePhase(std::shared_ptr<Run> run) {
    if (!guardHolds(*run)) {
        fail(run, Failure::foreignState, {});
        return;
    }
    const talvorn::BatterySnapshot sample = m_services.sampleBattery();
    if (!sample.temperatureCelsius || *sample.temperatureCelsius >= 40) {
        fail(run, std::nullopt, QStringLiteral("A safe battery temperature was not available."));
        return;
    }
    bool confirmed = false;
    if (run->discharge) {
        if (sample.adapterPhysicallyConnected != true) {
            m_dischargeUnavailableReason = unavailableReason;
            fail(run, std::nullopt, unavailableReason);
            return;
        }
        if (!sample.percentage || *sample.percentage < 25) {
            fail(run, std::nullopt, QStringLiteral("The battery-level reading was too low or unavailable."));
            return;
        }
        const auto adapter = m_services.hardware.adapterKeys();
        if (!adapter) {
            fail(run, Failure::unsupported, {});
            return;
        }
        const auto engaged = m_services.hardware.isEngaged(*adapter);
        if (!engaged) {
            fail(run, engaged.error(), {});
            return;
        }
        confirmed = *engaged && dischargeObserved(sample, run->start, m_services.clock.now());
    } else {
        if (sample.isExternalPower != true) {
            fail(run, Failure::io, {});
            return;
        }
        const auto charge = m_services.hardware.chargeKeys();
        if (!charge) {
            fail(run, Failure::unsupported, {});
            return;
        }
        const auto engaged = m_services.hardware.isEngaged(*charge);
        if (!engaged) {
            fail(run, engaged.error(), {});
            return;
        }
        confirmed = *engaged && fresh(sample, run->start) && sample.hardwareIsCharging == false &&
                    sample.currentMilliamps && *sample.currentMilliamps <= 100;
    }
    if (confirmed) {
        run->evidence = true;
        returnStep(run);
        return;
    }
    wait(2, run, [this](std::shared_ptr<Run> next) {
        if (next->pauseCount == 39) {
            next->evidence = false;
            returnStep(std::move(next));
            return;
        }
        ++next->pauseCount;
        pausePhase(std::move(next));
    });
}

void ChargeDaemon::returnStep(std::shared_ptr<Run> run) {
    run->returnStart = m_services.clock.now();
    run->stage = QStringLiteral("restoring adapter and charging control");
    if (auto restored = m_services.hardware.restore(); !restored) {
        fail(run, restored.error(), {});
        return;
    }
    run->stage = QStringLiteral("confirming charging has resumed");
    returnPhase(run);
}

void ChargeDaemon::returnPhase(std::shared_ptr<Run> run) {
    if (!guardHolds(*run)) {
        fail(run, Failure::foreignState, {});
        return;
    }
    const talvorn::BatterySnapshot sample = m_services.sampleBattery();
    const std::optional<bool> adapter = run->discharge ? sample.adapterPhysicallyConnected : sample.isExternalPower;
    if (adapter != true) {
        fail(run, std::nullopt, QStringLiteral("The adapter-presence reading changed during recovery."));
        return;
    }
    const bool resumed = fresh(sample, run->returnStart) && sample.hardwareIsCharging == true &&
                         sample.isExternalPower == true && sample.currentMilliamps && *sample.currentMilliamps > 100;
    if (resumed) {
        if (!run->evidence)
            fail(run, std::nullopt, noEvidence);
        else
            succeed(run);
        return;
    }
    wait(2, run, [this](std::shared_ptr<Run> next) {
        if (next->returnCount == 39) {
            fail(next, std::nullopt,
                 next->evidence ? QStringLiteral("Fresh charging evidence did not arrive before the check timed out.")
                                : noEvidence);
            return;
        }
        ++next->returnCount;
        returnPhase(std::move(next));
    });
}

void ChargeDaemon::fail(std::shared_ptr<Run> run, const std::optional<Failure>& failure, const QString& validationMessage) {
    const QString description = failure ? ChargeHardwareAccess::failureName(*failure)
                                         : QStringLiteral("ValidationFailure(message: \"%1\")").arg(validationMessage);
    m_services.log.write(HelperLog::Level::error, QStringLiteral("Validation"),
                         QStringLiteral("Check failed while %1: %2").arg(run->stage, description));
    if (m_validationToken == run->token) {
        returnToSystem();
        m_verified = false;
        m_dischargeVerified = false;
    }
    const QString reason = failure ? changedReason : validationMessage;
    const QString message =
        m_fault.value_or(QStringLiteral("The check stopped while %1. %2 Control was returned to the system.").arg(run->stage, reason));
    run->reply(reply(run->id, message));
}

void ChargeDaemon::succeed(std::shared_ptr<Run> run) {
    m_verified = true;
    m_owner.reset();
    m_validating = false;
    m_validationToken.reset();
    if (run->discharge) {
        m_dischargeVerified = true;
        run->reply(reply(run->id, QStringLiteral("Battery discharge and return to external power were confirmed on this computer.")));
        return;
    }
    run->reply(reply(run->id, QStringLiteral("Charging paused and resumed successfully on this computer.")));
}

} // namespace quorvel
