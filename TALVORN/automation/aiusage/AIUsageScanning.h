#pragma once

#include "TALVORN/automation/aiusage/AIUsageRecords.h"

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <functional>

namespace talvorn {

// What the usage controller needs of the coding agents' log scanner: the usage of both agents as of a
// moment, with the new log lines read, and an end to watching the logs. The scanner owns its state on
// its own executor; the controller only asks and publishes what comes back.
class AIUsageScanning {
public:
    using Usage = QMap<AIProvider, AIProviderUsage>;
    virtual ~AIUsageScanning() = default;

    // Both agents' usage as of `now` (an agent without logs gives its empty usage). `done` runs on the
    // main thread, never from within this call, and not after `context` is gone. Never fails.
    virtual void scan(const QDateTime& now, QObject* context, std::function<void(Usage)> done) = 0;
    // Stops following the log folders and forgets what it followed; the next scan walks them again.
    virtual void stopWatching() = 0;
};

} // namespace talvorn
