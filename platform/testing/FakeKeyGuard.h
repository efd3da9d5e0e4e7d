#pragma once

#include "platform/input/KeyGuard.h"

#include <memory>
#include <optional>

namespace talvorn::platform {

// A scripted guard: tests press the guarded keys through press() and read what the handler answered;
// refuse() makes the next guard() fail as a backend without its thread would.
class FakeKeyGuard final : public KeyGuard {
public:
    struct Live {
        Keys keys;
        Handler handler;
        bool suspended = false;
    };

    std::expected<std::unique_ptr<Guarding>, PlatformError> guard(Keys keys, Handler handler) override {
        if (m_refusal)
            return std::unexpected(PlatformError{*m_refusal});
        m_live = std::make_shared<Live>(Live{keys, std::move(handler)});
        return std::make_unique<FakeGuarding>(m_live);
    }

    void refuse(std::optional<QString> message) { m_refusal = std::move(message); }
    // The running guard, or null when none is held.
    const Live* live() const { return m_live.use_count() > 1 ? m_live.get() : nullptr; }
    // What the handler answers to a press (or release) while a guard runs and is not suspended; pass
    // when the key is not held back at all.
    GuardAnswer press(GuardedKeyEvent event) {
        const Live* guard = live();
        if (!guard || guard->suspended)
            return GuardAnswer::pass;
        return guard->handler(event);
    }

private:
    class FakeGuarding final : public Guarding {
    public:
        explicit FakeGuarding(std::shared_ptr<Live> live) : m_live(std::move(live)) {}
        void setSuspended(bool suspended) override { m_live->suspended = suspended; }

    private:
        std::shared_ptr<Live> m_live;
    };

    std::optional<QString> m_refusal;
    std::shared_ptr<Live> m_live;
};

} // namespace talvorn::platform
