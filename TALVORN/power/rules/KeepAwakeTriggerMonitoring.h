#pragma once

#include "TALVORN/power/awakerules/AwakePredicateKind.h"
#include "TALVORN/power/awakerules/KeepAwakeTriggerContext.h"
#include "TALVORN/power/rules/KeepAwakeTriggerMonitorEvent.h"

#include <functional>
#include <set>

namespace talvorn {

// What the rule controller needs of the rule trigger monitor, so a test can stand in for it.
// Main thread only.
class KeepAwakeTriggerMonitoring {
public:
    virtual ~KeepAwakeTriggerMonitoring() = default;

    // Set once by the rule controller; receives every event on the main thread.
    virtual void setOnEvent(std::function<void(KeepAwakeTriggerMonitorEvent)> handler) = 0;
    // The condition kinds the enabled rules test; takes effect at the next start.
    virtual const std::set<AwakePredicateKind>& kinds() const = 0;
    virtual void setKinds(const std::set<AwakePredicateKind>& kinds) = 0;
    // (Re)starts watching, keeping the latest sample; always true.
    virtual bool start(bool readsApplications, bool readsDisplays) = 0;
    virtual void stop() = 0;
    // True while the machine sleeps: sampling stops and the sample is dropped.
    virtual void setSuspended(bool suspended) = 0;
    // What the triggers are matched against now.
    virtual KeepAwakeTriggerContext context() const = 0;
};

} // namespace talvorn
