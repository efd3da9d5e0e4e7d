#pragma once

#include "platform/input/SideButtons.h"

#include <QString>

namespace talvorn::platform {

// Passive grabs of buttons 8 and 9 under any modifiers on the root window, on a private connection
// with a thread of its own ("TALV-side-buttons"). The grabs are asynchronous: the pointer never waits
// for us, and a press arrives here instead of at the window under the pointer.
class SideButtonsXcb final : public SideButtons {
public:
    // An empty display name means $DISPLAY.
    explicit SideButtonsXcb(QString display = {});
    std::expected<std::unique_ptr<Holding>, PlatformError> hold(Handler handler) override;

private:
    QString m_display;
};

} // namespace talvorn::platform
