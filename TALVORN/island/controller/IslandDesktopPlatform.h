#pragma once

#include "TALVORN/island/controller/IslandDesktop.h"

namespace talvorn::platform {
class GlobalInput;
class WindowSystem;
} // namespace talvorn::platform

namespace talvorn {

// The session's monitors from the window system (RandR outputs and the desktop's work area) and the
// pointer from the global input (XInput 2 raw events on the shared connection), flipped into the
// island's global space. Root pixels count as Qt's logical pixels: X11 has one scale for the session.
class IslandDesktopPlatform final : public IslandDesktop {
public:
    // `input` may be null: the pointer is then not watched and reads as the origin.
    IslandDesktopPlatform(platform::WindowSystem& windows, platform::GlobalInput* input);

    QList<IslandScreen> screens() const override;
    QPointF pointerLocation() const override;
    std::unique_ptr<Watch> watchPointer(std::function<void(PointerEvent, quint32)> handler) override;

    // The height the island's global space is flipped by: the primary monitor's bottom edge.
    double primaryHeight() const;

private:
    platform::WindowSystem& m_windows;
    platform::GlobalInput* m_input;
};

} // namespace talvorn
