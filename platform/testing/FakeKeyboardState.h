#pragma once

#include "platform/keyboard/KeyboardState.h"

#include <atomic>

namespace talvorn::platform {

class FakeKeyboardState final : public KeyboardState {
public:
    explicit FakeKeyboardState(bool shiftHeld = false)
        : m_shiftHeld(shiftHeld) {}

    bool isShiftHeld() const override {
        ++m_queries;
        return m_shiftHeld;
    }

    void setShiftHeld(bool held) { m_shiftHeld = held; }
    int queryCount() const { return m_queries; }

private:
    std::atomic<bool> m_shiftHeld;
    mutable std::atomic<int> m_queries = 0;
};

} // namespace talvorn::platform
