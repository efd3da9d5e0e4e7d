#pragma once

#include "platform/input/SideButtons.h"

#include <optional>

namespace talvorn::platform {

// Side buttons a test presses with press(); refuse() makes the next hold() fail as a taken grab would.
class FakeSideButtons final : public SideButtons {
public:
    std::expected<std::unique_ptr<Holding>, PlatformError> hold(Handler handler) override {
        if (m_refusal)
            return std::unexpected(PlatformError{*m_refusal});
        auto live = std::make_shared<Handler>(std::move(handler));
        m_live = live;
        return std::make_unique<FakeHolding>(std::move(live));
    }

    void refuse(std::optional<QString> message) { m_refusal = std::move(message); }
    bool held() const { return !m_live.expired(); }
    // False when the buttons are not held (the press goes to the application).
    bool press(Button button) {
        const auto handler = m_live.lock();
        if (!handler)
            return false;
        (*handler)(button);
        return true;
    }

private:
    class FakeHolding final : public Holding {
    public:
        explicit FakeHolding(std::shared_ptr<Handler> handler) : m_handler(std::move(handler)) {}

    private:
        std::shared_ptr<Handler> m_handler;
    };

    std::weak_ptr<Handler> m_live;
    std::optional<QString> m_refusal;
};

} // namespace talvorn::platform
