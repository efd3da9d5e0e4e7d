#pragma once

#include "platform/input/KeyListener.h"

namespace talvorn::platform {

// Where typed keys cannot be read (Wayland, no X server): listening fails with the reason.
class KeyListenerUnsupported final : public KeyListener {
public:
    explicit KeyListenerUnsupported(QString reason)
        : m_reason(std::move(reason)) {}

    QString unsupportedReason() const override { return m_reason; }
    std::expected<std::unique_ptr<Listening>, PlatformError> listen(Handler) override {
        return std::unexpected(PlatformError{m_reason});
    }
    void captureNavigationKeys(bool) override {}

private:
    QString m_reason;
};

} // namespace talvorn::platform
