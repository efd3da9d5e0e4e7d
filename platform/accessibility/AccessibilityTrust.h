#pragma once

#include <QString>

namespace talvorn::platform {

// Whether TALVORN may read and move other applications' windows in this session.
class AccessibilityTrust {
public:
    virtual ~AccessibilityTrust() = default;

    virtual bool isTrusted() const = 0;
    // Asks the session for trust where it has a way to grant it; otherwise does nothing.
    virtual void requestTrust() = 0;
    // A sentence saying why trust is not available here; empty when it is.
    virtual QString unsupportedReason() const = 0;
};

} // namespace talvorn::platform
