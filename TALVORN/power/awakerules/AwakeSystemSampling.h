#pragma once

#include "TALVORN/power/awakerules/AwakePredicateKind.h"
#include "TALVORN/power/awakerules/AwakeSystemSnapshot.h"

#include <QFuture>
#include <functional>
#include <set>

namespace talvorn {

// What the rule monitor and the condition editor ask of a system sampler, so a test can stand in for
// it.
class AwakeSystemSampling {
public:
    // Asked from the sampler's executor; true once the caller no longer wants the result.
    using Cancelled = std::function<bool()>;

    virtual ~AwakeSystemSampling() = default;

    // One snapshot of the kinds asked for (the readings the trigger context does not carry); a field
    // whose kind was not asked for, or whose reading failed or was cancelled, is absent. Runs on the
    // sampler's own serial executor, where the future finishes; never fails.
    virtual QFuture<AwakeSystemSnapshot> sample(std::set<AwakePredicateKind> kinds, Cancelled cancelled = {}) = 0;
};

} // namespace talvorn
