#pragma once

#include "Quorvel/ChargeCycle.h"
#include "Quorvel/ChargeDecision.h"
#include "Quorvel/ChargePolicy.h"
#include "shared/ChargeProfile.h"

#include <QUuid>
#include <optional>

namespace quorvel {

// One period of charge control: the lease the client renews, the profile, Top Up, a cycle and the policy.
// All times are continuous uptime seconds; the session never touches hardware.
struct ChargeSession {
    struct Lease {
        QUuid id;
        double expiresAt = 0;
        friend bool operator==(const Lease&, const Lease&) = default;
    };
    enum class TopUpEnd { full, cancelled, timedOut, profileChanged, interrupted };
    enum class EndReason { stopped, expired, clockChanged, unavailable };

    std::optional<Lease> lease;
    talvorn::ChargeProfile profile;
    std::optional<double> topUpDeadline;
    std::optional<TopUpEnd> lastTopUpEnd;
    std::optional<EndReason> endReason;
    std::optional<ChargeCycle> cycle;
    std::optional<QString> lastCycleMessage;
    std::optional<double> lastUptime;
    ChargePolicy policy;

    void end();
    std::optional<Lease> begin(double uptime, bool allowed);
    bool isLeaseActive(double uptime);
    bool renew(const QUuid& lease, double uptime);
    bool startTopUp(const QUuid& lease, double uptime, double duration);
    void cancelTopUp(const QUuid& lease);
    bool select(const talvorn::ChargeProfile& profile, const QUuid& lease, double uptime);
    ChargeDecision decide(const talvorn::BatterySnapshot& sample, const QDateTime& now, bool ready, double uptime);

private:
    bool matches(const QUuid& id) const { return lease && lease->id == id; }
    // The clock check shared by isLeaseActive and decide: false when the session has ended.
    bool clockHolds(double uptime);
};

} // namespace quorvel
