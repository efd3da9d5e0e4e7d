#pragma once

#include "TALVORN/power/awakerules/AwakeSystemSampling.h"
#include "TALVORN/power/awakerules/KeepAwakeRuleApplication.h"

#include <QList>
#include <functional>
#include <memory>

namespace talvorn {

// What the rule editors read of the session, handed down from the page that opens them. Any of them
// may be empty: the editors then offer no running applications, no current values, or no Bluetooth
// settings button.
struct KeepAwakeRuleSources {
    // The running applications as targets, in the platform's order.
    std::function<QList<KeepAwakeRuleApplication>()> runningApplications;
    // A sampler of its own for each condition row, so one row's readings never reach another's.
    std::function<std::shared_ptr<AwakeSystemSampling>()> makeSampler;
    // Opens the desktop's Bluetooth settings, where the adapter is switched on and devices paired.
    std::function<void()> openBluetoothSettings;
};

} // namespace talvorn
