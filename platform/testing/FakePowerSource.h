#pragma once

#include "platform/power/PowerSource.h"

namespace talvorn::platform {

// Answers whatever reading a test set; a desktop on mains power until then.
class FakePowerSource final : public PowerSource {
public:
    PowerSupplyReading read() const override { return m_reading; }
    bool isThermallyCritical() const override { return m_critical; }

    void setReading(const PowerSupplyReading& reading) { m_reading = reading; }
    void setThermallyCritical(bool critical) { m_critical = critical; }

private:
    PowerSupplyReading m_reading{std::nullopt, false, true, std::nullopt};
    bool m_critical = false;
};

} // namespace talvorn::platform
