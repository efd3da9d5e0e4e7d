#pragma once

#include "Quorvel/HelperLog.h"
#include "Quorvel/ReplayList.h"
#include "Quorvel/Sleeper.h"
#include "Quorvel/SystemChargeLimitWriter.h"
#include "shared/BatterySnapshot.h"
#include "shared/HardwareRuntimeLocation.h"
#include "shared/NativeChargeLimitState.h"
#include "shared/SystemChargeLimitReply.h"
#include "shared/SystemChargeLimitRequest.h"

#include <QByteArray>
#include <functional>
#include <memory>
#include <optional>

namespace quorvel {

// Serves the battery's own charge limit: status, set, restore and the one-time charge to 100 %. Every
// change goes through the writer (journal first), is confirmed by reading the limit back (up to 12 reads
// 200 ms apart) and is rolled back to the journalled thresholds when anything fails. At launch it
// finishes or rolls back what an earlier run left, and puts the user's limit back after a reboot that
// reset it. Lives on the helper's thread; `busy` keeps a second change out while one waits.
class SystemChargeLimitDaemon final {
public:
    static constexpr int confirmationReads = 12;
    static constexpr double confirmationPause = 0.2;

    struct Services {
        SystemChargeLimitWriter& writer;
        // The limit as the driver reports it now, or nothing when it cannot be read.
        std::function<std::optional<talvorn::NativeChargeLimitState>()> status;
        std::function<bool()> competitor;
        std::optional<talvorn::HardwareRuntimeLocation::Failure> locationFailure;
        Sleeper& sleeper;
        std::function<void(const char* point)> crashPoint = {};
        HelperLog log = HelperLog();
    };

    explicit SystemChargeLimitDaemon(Services services);
    ~SystemChargeLimitDaemon();

    // One request as JSON bytes; `done` gets the reply bytes, at once or after the confirmation.
    void handle(const QByteArray& request, std::function<void(const QByteArray&)> done);
    // Runs once before the listener accepts; `done` runs when it is over.
    void recoverAtLaunch(std::function<void()> done);
    // The removal hand-back: refuses new limits from now on and puts the previous thresholds back.
    // `done(true)` when they are back; a failed step lets new limits in again, so the helper stays usable.
    void prepareForRemoval(std::function<void(bool)> done);
    // The 2-second tick: ends a one-time charge to 100 % once the battery is full, at 99 % or unplugged.
    // The battery is sampled only while such a charge runs. A write-back that fails is logged once and
    // tried again on every later tick until it takes; so is a limit set while the thresholds could not be
    // written over the helper's own raised or earlier values.
    void tick(const std::function<talvorn::BatterySnapshot()>& sampleBattery);

    bool busy() const { return m_busy; }
    bool removing() const { return m_removing; }
    // No change, restore or recovery is waiting for its confirmation. A journal that keeps the user's limit
    // in force is no work in progress: the next helper takes it over.
    bool isIdle() const { return !m_busy; }

private:
    using Outcome = std::optional<QString>; // the failure's sentence, or nothing on success
    void serve(const talvorn::SystemChargeLimitRequest& request, talvorn::SystemChargeLimitReply reply,
               std::function<void(talvorn::SystemChargeLimitReply)> finish);
    void restorePrevious(std::function<void(Outcome)> done);
    void confirm(int target, int attempt, std::function<void(std::optional<bool>)> done);
    void rollBack(const QString& cause, std::function<void(QString)> done);
    void fillOwned(talvorn::SystemChargeLimitReply& reply);
    void crashPoint(const char* point) const;

    Services m_services;
    bool m_busy = false;
    bool m_removing = false;
    bool m_writeBackFailing = false;
    ReplayList m_replay;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace quorvel
