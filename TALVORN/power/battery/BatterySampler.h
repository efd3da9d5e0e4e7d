#pragma once

#include "TALVORN/power/battery/BatterySampling.h"

#include <QThreadPool>
#include <memory>

namespace talvorn {

class BatteryReadCoordinator;

// Reads through the shared coordinator on its own serial executor, accepting a reading that another
// part of the application took within the last second.
class BatterySampler final : public BatterySampling {
public:
    static constexpr double maximumAge = 1.0;

    explicit BatterySampler(std::shared_ptr<BatteryReadCoordinator> readings);
    ~BatterySampler() override;

    QFuture<BatterySnapshot> snapshot() override;

private:
    std::shared_ptr<BatteryReadCoordinator> m_readings;
    QThreadPool m_executor;
};

} // namespace talvorn
