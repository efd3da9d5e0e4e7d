#pragma once

#include "platform/focus/DoNotDisturb.h"

namespace talvorn::platform {

// Do Not Disturb as the test sets it; none: unreadable.
class FakeDoNotDisturb final : public DoNotDisturb {
public:
    std::optional<bool> isOn() const override {
        ++m_reads;
        return m_on;
    }
    void set(std::optional<bool> on) { m_on = on; }
    int reads() const { return m_reads; }

private:
    std::optional<bool> m_on = false;
    mutable int m_reads = 0;
};

} // namespace talvorn::platform
