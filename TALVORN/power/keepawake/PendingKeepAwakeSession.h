#pragma once

#include "TALVORN/power/keepawake/KeepAwakeCondition.h"

#include <QString>
#include <QUuid>
#include <optional>

namespace talvorn {

// A conditional session that waits for its watcher to begin tracking the target.
struct PendingKeepAwakeSession {
    QUuid id;
    qint64 number = 0;
    KeepAwakeCondition condition;
    // Once active, the session runs for at most this many seconds.
    double maximumDuration = 0;
    bool keepDisplayAwake = false;
    std::optional<QString> name;

    friend bool operator==(const PendingKeepAwakeSession&, const PendingKeepAwakeSession&) = default;
};

} // namespace talvorn
