#pragma once

#include "platform/autostart/LaunchAtLogin.h"

#include <optional>

namespace talvorn::platform {

// The state as a test sets it; refuses every change with `failure` while one is set, and counts the
// changes asked for.
class FakeLaunchAtLogin final : public LaunchAtLogin {
public:
    bool isEnabled() const override { return m_enabled; }
    std::expected<void, PlatformError> setEnabled(bool enabled) override {
        ++m_requestCount;
        if (m_failure)
            return std::unexpected(*m_failure);
        m_enabled = enabled;
        return {};
    }

    void setState(bool enabled) { m_enabled = enabled; }
    void setFailure(std::optional<PlatformError> failure) { m_failure = std::move(failure); }
    int requestCount() const { return m_requestCount; }

private:
    bool m_enabled = false;
    std::optional<PlatformError> m_failure;
    int m_requestCount = 0;
};

} // namespace talvorn::platform
