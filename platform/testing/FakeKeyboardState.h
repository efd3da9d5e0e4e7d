/*
 * Answers Shift and Caps Lock from values the test sets, and counts the Shift reads. A Caps Lock
 * watch belongs to the caller; the fake keeps a plain pointer to it, which the watch takes out
 * when it is destroyed. The fake must therefore outlive its watches.
 */
#pragma once

#include "platform/keyboard/KeyboardState.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace talvorn::platform {

class FakeKeyboardState final : public KeyboardState {
public:
    explicit FakeKeyboardState(bool shiftHeld = false)
        : m_shiftHeld(shiftHeld) {}

    bool isShiftHeld() const override {
        ++m_queries;
        return m_shiftHeld;
    }

    bool isCapsLockOn() const override { return m_capsLock; }
    // The watch hears of every switch made with setCapsLock while it stands.
    std::unique_ptr<Watch> watchCapsLock(std::function<void(bool on)> changed) override {
        auto watch = std::make_unique<CapsWatch>(this, std::move(changed));
        m_watches.push_back(watch.get());
        return watch;
    }
    // Switches Caps Lock; `announce` false changes it without telling, as a missed notification would.
    void setCapsLock(bool on, bool announce = true) {
        m_capsLock = on;
        if (!announce)
            return;
        // Goes through a copy, so a callback may add a watch without upsetting the loop; the new
        // one first hears the next switch. Setting the value it already has is announced too.
        for (CapsWatch* watch : std::vector<CapsWatch*>(m_watches))
            watch->changed(on);
    }
    int capsLockWatches() const { return int(m_watches.size()); }

    void setShiftHeld(bool held) { m_shiftHeld = held; }
    int queryCount() const { return m_queries; }

private:
    struct CapsWatch final : Watch {
        CapsWatch(FakeKeyboardState* owner, std::function<void(bool)> changed)
            : owner(owner)
            , changed(std::move(changed)) {}
        ~CapsWatch() override { std::erase(owner->m_watches, this); }
        FakeKeyboardState* owner;
        std::function<void(bool)> changed;
    };

    // Atomic, as is the query count, so Shift can be read on one thread while the test sets it on
    // another. The Caps Lock members have no such guard.
    std::atomic<bool> m_shiftHeld;
    bool m_capsLock = false;
    std::vector<CapsWatch*> m_watches;
    mutable std::atomic<int> m_queries = 0;
};

} // namespace talvorn::platform
