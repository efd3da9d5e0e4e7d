/*
 * Hands out the two lists a test fills in, or the same error for both while `failing` is true. The
 * lists are independent and survive a failure, so clearing the flag brings back the same answers.
 */
#pragma once

#include "platform/windows/DockIcons.h"

namespace talvorn::platform {

// Docks and icons as a test sets them; reads can fail.
class FakeDockIcons final : public DockIcons {
public:
    std::expected<QList<DockPanel>, PlatformError> docks() const override {
        if (failing)
            return std::unexpected(PlatformError{QStringLiteral("The X server is gone.")});
        return dockList;
    }
    std::expected<QList<DockIcon>, PlatformError> icons() const override {
        if (failing)
            return std::unexpected(PlatformError{QStringLiteral("The X server is gone.")});
        return iconList;
    }

    QList<DockPanel> dockList;
    QList<DockIcon> iconList;
    bool failing = false;
};

} // namespace talvorn::platform
