#pragma once

#include "platform/accessibility/AccessibilityTrust.h"

namespace talvorn::platform {

// Trust as a test sets it; counts the requests for trust.
class FakeAccessibilityTrust final : public AccessibilityTrust {
public:
    explicit FakeAccessibilityTrust(bool trusted = true)
        : m_trusted(trusted) {}

    bool isTrusted() const override { return m_trusted; }
    void requestTrust() override { ++m_requestCount; }
    QString unsupportedReason() const override { return m_trusted ? QString() : m_reason; }

    void setTrusted(bool trusted) { m_trusted = trusted; }
    void setUnsupportedReason(QString reason) { m_reason = std::move(reason); }
    int requestCount() const { return m_requestCount; }

private:
    bool m_trusted;
    QString m_reason = QStringLiteral("Accessibility access is not granted.");
    int m_requestCount = 0;
};

} // namespace talvorn::platform
