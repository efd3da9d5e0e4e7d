#pragma once

#include "platform/power/Power.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeKeepAwake.h"
#include "platform/testing/FakePowerEvents.h"
#include "platform/testing/FakePowerSource.h"
#include "platform/testing/FakeProcessExits.h"
#include "platform/testing/FakeSystemReadings.h"
#include "platform/testing/FakeUserProcesses.h"

#include <memory>

namespace talvorn::platform {

// The power facilities on fakes, for a model whose power tools must run but whose lock, events,
// clock and processes nobody inspects: scenes, sweeps and benchmarks of the pages.
inline Power fakePower() {
    Power power;
    power.keepAwake = std::make_unique<FakeKeepAwake>();
    power.events = std::make_unique<FakePowerEvents>();
    power.source = std::make_unique<FakePowerSource>();
    power.clock = std::make_unique<FakeContinuousClock>();
    power.processExits = std::make_unique<FakeProcessExits>();
    power.processes = std::make_shared<FakeUserProcesses>();
    power.readings = std::make_shared<FakeSystemReadings>();
    return power;
}

} // namespace talvorn::platform
