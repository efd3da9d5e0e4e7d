#pragma once

#include "TALVORN/island/controller/IslandDesktop.h"

#include <QtGlobal>
#include <memory>

namespace talvorn::platform {
class GlobalInput;
class WindowSystem;
class XcbEventDispatcher;
} // namespace talvorn::platform

namespace talvorn {

// The session's monitors from the window system (RandR outputs and the desktop's work area) and the
// pointer from the global input (XInput 2 raw events on the shared connection), flipped into the
// island's global space. Root pixels count as Qt's logical pixels: X11 has one scale for the session.
class IslandDesktopPlatform final : public IslandDesktop {
public:
    // `input` may be null: the pointer is then not watched and reads as the origin. `x11` may be null:
    // activations are then not watched. `ownPid` is this program, never counted as covering a screen.
    IslandDesktopPlatform(platform::WindowSystem& windows, platform::GlobalInput* input,
                          std::shared_ptr<platform::XcbEventDispatcher> x11 = nullptr, qint64 ownPid = 0);

    QList<IslandScreen> screens() const override;
    QPointF pointerLocation() const override;
    std::unique_ptr<Watch> watchPointer(std::function<void(PointerEvent, quint32)> handler) override;
    std::unique_ptr<Watch> watchActivation(std::function<void()> handler) override;
    bool frontApplicationCovers(const IslandScreen& screen) const override;

    // The height the island's global space is flipped by: the primary monitor's bottom edge.
    double primaryHeight() const;

private:
    platform::WindowSystem& m_windows;
    platform::GlobalInput* m_input;
    std::shared_ptr<platform::XcbEventDispatcher> m_x11;
    qint64 m_ownPid = 0;
};

} // namespace talvorn
