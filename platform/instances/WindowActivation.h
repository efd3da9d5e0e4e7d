#pragma once

#include "platform/PlatformError.h"

#include <QString>
#include <QtGlobal>
#include <expected>

namespace talvorn::platform {

// Brings a window of ours forward when a later launch asked for it. Window managers that prevent focus
// stealing only let a window come forward for a recent user action, so the request carries the
// launch's startup id (DESKTOP_STARTUP_ID, whose "_TIME<n>" is the launching click) or, without one,
// the current server time. Main thread.
class WindowActivation {
public:
    virtual ~WindowActivation() = default;

    // `window`: the native id of one of this process's top-level windows (QWindow::winId), shown
    // already. `startupId`: the launch's startup id, empty when it had none.
    virtual std::expected<void, PlatformError> bringForward(quint64 window, const QString& startupId) = 0;
};

} // namespace talvorn::platform
