#pragma once

#include "shared/BatteryUPowerFacts.h"

#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>

namespace talvorn::platform {

// UPower's facts about the system battery, read over the system bus. Every call waits at most
// `timeoutMilliseconds`, so a stalled daemon costs one short wait, never the 25-second default.
// Blocks its caller: call it off the main thread (the battery sampler's executor). Any one thread
// at a time.
class BatteryUPowerClient final {
public:
    static constexpr int timeoutMilliseconds = 1500;

    // An empty address means the system bus.
    explicit BatteryUPowerClient(const QString& busAddress = {});
    ~BatteryUPowerClient();

    BatteryUPowerClient(const BatteryUPowerClient&) = delete;
    BatteryUPowerClient& operator=(const BatteryUPowerClient&) = delete;

    // Nothing when UPower does not answer.
    std::optional<BatteryUPowerFacts> read() const;

    // The facts in the manager's and one device's property maps (as GetAll gives them). A device
    // counts as the system battery when its Type is 2 and PowerSupply is true.
    static BatteryUPowerFacts factsFrom(const QVariantMap& manager, const std::optional<QVariantMap>& battery);

private:
    struct Bus;
    std::unique_ptr<Bus> m_bus;
};

} // namespace talvorn::platform
