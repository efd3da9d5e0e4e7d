#pragma once

#include "platform/power/PowerProfiles.h"

#include <atomic>

namespace talvorn::platform {

// A power-profile service that a test sets; none says anything until set. Any thread.
class FakePowerProfiles final : public PowerProfiles {
public:
    void set(std::optional<bool> powerSaver) {
        m_state = powerSaver ? (*powerSaver ? saver : other) : silent;
    }

    std::optional<bool> powerSaver() const override {
        const int state = m_state.load();
        return state == silent ? std::nullopt : std::optional<bool>(state == saver);
    }

private:
    static constexpr int silent = 0;
    static constexpr int other = 1;
    static constexpr int saver = 2;
    std::atomic_int m_state = silent;
};

} // namespace talvorn::platform
