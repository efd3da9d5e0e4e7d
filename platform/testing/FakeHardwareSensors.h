#pragma once

#include "platform/sensors/HardwareSensors.h"

namespace talvorn::platform {

// Hardware monitors for tests: fans are readable exactly when the test says so.
class FakeHardwareSensors final : public HardwareSensors {
public:
    explicit FakeHardwareSensors(bool readableFans = false)
        : m_readableFans(readableFans) {}

    bool hasReadableFans() const override { return m_readableFans; }
    bool canControlFans() const override { return m_controllableFans; }
    void setControllableFans(bool controllable) { m_controllableFans = controllable; }
    void setReadableFans(bool readable) { m_readableFans = readable; }

private:
    bool m_readableFans;
    bool m_controllableFans = false;
};

} // namespace talvorn::platform
