#pragma once

#include "platform/power/PowerHubFeed.h"

#include <QStringList>

namespace talvorn::platform {

// A feed that watches nothing: tests drive the hub through its own calls and read here what the hub
// asked of its feed.
class FakePowerHubFeed final : public PowerHubFeed {
public:
    void attach(PowerHub&) override {}
    bool start() override {
        ++starts;
        running = !startFails;
        return running;
    }
    void stop() override { running = false; }
    void takeDelayLock(const QString& reason) override {
        lockRequests.append(reason);
        lockReason = reason;
    }
    void releaseDelayLock() override { lockReason.clear(); }

    bool startFails = false;
    bool running = false;
    int starts = 0;
    // Every reason a lock was asked with, oldest first; `lockReason` is the one held now (empty: none).
    QStringList lockRequests;
    QString lockReason;
};

} // namespace talvorn::platform
