#pragma once

#include "TALVORN/island/sources/SystemNoticeTexts.h"
#include "platform/network/NetworkPath.h"
#include "platform/power/ContinuousClock.h"

#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn {

// The island's feed of system events; for now the network's: a change is told once it has held for
// a moment, so a burst of changes (a Wi-Fi roam, a cable swapped) gives at most one notice, comparing
// the settled state with the newest. Main thread.
class IslandSystemWatch final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds networkSettle{1500};

    IslandSystemWatch(platform::ContinuousClock& clock, platform::NetworkPath* network, QObject* parent = nullptr);
    ~IslandSystemWatch() override;

    // A network change worth a notice.
    std::function<void(const SystemNotice& notice)> onNetworkEvent;

    // Switching on starts from a fresh baseline: the first reading tells nothing.
    void startNetworkWatch(bool on);
    bool watchesNetwork() const { return m_networkWatch != nullptr; }

private:
    void networkRead(const platform::NetworkPath::Reading& reading);

    platform::ContinuousClock& m_clock;
    platform::NetworkPath* m_network;
    std::unique_ptr<platform::NetworkPath::Watch> m_networkWatch;
    std::optional<platform::NetworkPath::Reading> m_settled;
    std::unique_ptr<platform::ContinuousClock::Wakeup> m_settleTask;
};

} // namespace talvorn
