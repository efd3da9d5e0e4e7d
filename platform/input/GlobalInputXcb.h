#pragma once

#include "platform/input/GlobalInput.h"

#include <memory>

namespace talvorn::platform {

class XcbEventDispatcher;

// The session's pointer and keys through XInput 2.2 raw events on the root window of the shared X
// connection. Raw events reach us whichever window they go to, also while the window manager holds
// the pointer to move a window, and change nothing for that window. They carry no position or
// modifier state, so each one is completed with the pointer's state as the server reports it. A key
// press is only told apart as Escape or not: its key code is compared and forgotten, never kept.
class GlobalInputXcb final : public GlobalInput {
public:
    // `x` null, lost, or a server without XInput 2.2: nothing can be watched.
    explicit GlobalInputXcb(std::shared_ptr<XcbEventDispatcher> x);
    ~GlobalInputXcb() override;

    bool canMonitor() const override;
    std::expected<std::unique_ptr<InputMonitor>, PlatformError> monitor(InputEventMask mask,
                                                                        Handler handler) override;
    QPointF pointerLocation() const override;
    bool isMouseButtonPressed() const override;
    InputModifiers modifiers() const override;

    struct Private;

private:
    std::shared_ptr<Private> m_private;
};

} // namespace talvorn::platform
