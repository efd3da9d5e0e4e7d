#pragma once

#include "platform/accessibility/AccessibilityTrust.h"

namespace talvorn::platform {

// For sessions where other applications' windows cannot be reached at all (Wayland, no display).
class AccessibilityTrustUnsupported final : public AccessibilityTrust {
public:
    explicit AccessibilityTrustUnsupported(
        QString reason = QStringLiteral(
            "TALVORN can arrange other applications' windows only in an X11 session, "
            "and this session is not one."))
        : m_reason(std::move(reason)) {}

    bool isTrusted() const override { return false; }
    void requestTrust() override {}
    QString unsupportedReason() const override { return m_reason; }

private:
    QString m_reason;
};

} // namespace talvorn::platform
