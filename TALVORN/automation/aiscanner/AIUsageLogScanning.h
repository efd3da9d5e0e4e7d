#pragma once

#include "TALVORN/automation/aiscanner/AIUsageScanner.h"
#include "TALVORN/automation/aiusage/AIUsageScanning.h"

#include <memory>

namespace talvorn {

// The log scanner as the usage controller asks for it: each scan runs off the main thread, one at a
// time, and answers on the main thread while the asker lives. The scanner outlives a scan still
// running when this goes, so quitting never waits for a walk of the logs.
class AIUsageLogScanning final : public AIUsageScanning {
public:
    explicit AIUsageLogScanning(std::shared_ptr<AIUsageScanner> scanner);

    void scan(const QDateTime& now, QObject* context, std::function<void(Usage)> done) override;
    void stopWatching() override;

private:
    std::shared_ptr<AIUsageScanner> m_scanner;
};

} // namespace talvorn
