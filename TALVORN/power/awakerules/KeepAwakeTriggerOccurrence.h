#pragma once

#include "TALVORN/power/keepawake/AwakeApplication.h"

#include <QString>
#include <variant>

namespace talvorn {

// One concrete time a trigger held: a running instance of the application, a schedule's day, or a
// display connection or conditions holding (no payload).
struct KeepAwakeTriggerOccurrence {
    struct Schedule {
        QString dayKey;
        friend bool operator==(const Schedule&, const Schedule&) = default;
    };
    struct DisplayConnection {
        friend bool operator==(const DisplayConnection&, const DisplayConnection&) = default;
    };
    struct SystemConditions {
        friend bool operator==(const SystemConditions&, const SystemConditions&) = default;
    };

    std::variant<AwakeApplication::ID, Schedule, DisplayConnection, SystemConditions> value;

    friend bool operator==(const KeepAwakeTriggerOccurrence&, const KeepAwakeTriggerOccurrence&) = default;
};

} // namespace talvorn
