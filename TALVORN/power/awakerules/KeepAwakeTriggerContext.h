#pragma once

#include "TALVORN/power/awakerules/AwakeSystemSnapshot.h"
#include "TALVORN/power/awakerules/KeepAwakeRuleApplication.h"
#include "TALVORN/power/keepawake/AwakeApplication.h"

#include <QList>
#include <QString>
#include <optional>

namespace talvorn {

// One moment's state handed to rule evaluation. Only what the system conditions read so far.
struct KeepAwakeTriggerContext {
    struct Application {
        KeepAwakeRuleApplication target;
        AwakeApplication::ID process;
    };

    QList<Application> applications;
    bool hasExternalDisplay = false;
    std::optional<QString> frontmostBundleID;
    std::optional<int> batteryPercentage;
    std::optional<bool> batteryCharging;
    std::optional<bool> isMirroring;
    AwakeSystemSnapshot system;
};

} // namespace talvorn
