/*
 * Answers the island's questions about monitors, pointer and front window from the platform layer,
 * turning root coordinates, where y grows downwards, into the island's upward ones. screens and
 * pointerLocation flip by the same primaryHeight, so a point and a frame can be compared.
 * watchPointer joins two sources, input events and a timed look, behind one handler, and
 * watchActivation wraps a watcher of a root window property. The coverage test stays in root
 * coordinates throughout.
 */
#include "TALVORN/island/controller/IslandDesktopPlatform.h"

#include "TALVORN/kit/ScreenCoordinates.h"
#include "platform/input/GlobalInput.h"
#include "platform/instances/RootPropertyWatcher.h"
#include "platform/windows/WindowSystem.h"

#include <QTimer>
#include <chrono>
#include <cmath>

namespace talvorn {

namespace {

// The session's pointer events, and a look at the pointer every `warpLook`: a pointer moved by a
// program (XWarpPointer, `xdotool mousemove`) makes no device motion, so without the look a warp onto
// the island never opened it and a warp away never closed it.
class PointerWatch final : public IslandDesktop::Watch {
public:
    static constexpr std::chrono::milliseconds warpLook{100};

    PointerWatch(std::unique_ptr<platform::InputMonitor> monitor, platform::GlobalInput& input,
                 std::function<void(IslandDesktop::PointerEvent, quint32)> handler)
        : m_monitor(std::move(monitor)) {
        // The starting position is the baseline, so the first look reports nothing unless the
        // pointer has moved since.
        m_last = input.pointerLocation();
        m_look.setInterval(warpLook);
        // The timer is a member and also the connection's context, so the looks end with the
        // watch. The input is held by reference and has to outlive it.
        QObject::connect(&m_look, &QTimer::timeout, &m_look, [this, &input, handler = std::move(handler)] {
            const QPointF now = input.pointerLocation();
            if (now == m_last)
                return;
            m_last = now;
            // No server event stands behind this move, so its time is 0; the controller reads the
            // time for presses alone.
            handler(IslandDesktop::PointerEvent::mouseMoved, 0);
        });
        m_look.start();
    }

private:
    std::unique_ptr<platform::InputMonitor> m_monitor;
    QTimer m_look;
    QPointF m_last;
};

// _NET_ACTIVE_WINDOW is the root window property in which an EWMH window manager names the active
// window, so its change stands for a new window in front.
class ActivationWatch final : public IslandDesktop::Watch {
public:
    ActivationWatch(std::shared_ptr<platform::XcbEventDispatcher> x11, std::function<void()> handler)
        : m_watcher(std::move(x11), {QByteArrayLiteral("_NET_ACTIVE_WINDOW")}, std::move(handler)) {}

private:
    platform::RootPropertyWatcher m_watcher;
};

} // namespace

IslandDesktopPlatform::IslandDesktopPlatform(platform::WindowSystem& windows, platform::GlobalInput* input,
                                             std::shared_ptr<platform::XcbEventDispatcher> x11, qint64 ownPid)
    : m_windows(windows)
    , m_input(input)
    , m_x11(std::move(x11))
    , m_ownPid(ownPid) {}

std::unique_ptr<IslandDesktop::Watch> IslandDesktopPlatform::watchActivation(std::function<void()> handler) {
    if (!m_x11)
        return nullptr;
    return std::make_unique<ActivationWatch>(m_x11, std::move(handler));
}

bool IslandDesktopPlatform::frontApplicationCovers(const IslandScreen& screen) const {
    const std::optional<quint32> active = m_windows.activeWindow();
    if (!active)
        return false;
    const std::optional<platform::WindowDescription> front = m_windows.window(*active);
    // A pid of 0 names no process, and comparing by it below would match other windows whose pid
    // is unknown.
    if (!front || front->pid == 0 || front->pid == m_ownPid)
        return false;
    QRect bounds;
    // The monitor is looked up again by id because screen.frame is already flipped, while window
    // frames are in root coordinates. If the id is gone, the bounds stay empty and nothing covers
    // it.
    for (const platform::DisplayArea& display : m_windows.displays()) {
        if (display.id == screen.id)
            bounds = display.frame;
    }
    if (bounds.isEmpty())
        return false;
    const auto windows = m_windows.visibleWindows();
    if (!windows)
        return false;
    // For a monitor 1920 wide, widths from 1919 to 1921 pass and 1918 does not.
    const auto near = [](int a, int b) { return std::abs(a - b) <= 1; };
    for (const platform::WindowDescription& window : *windows) {
        // Any normal window of the front process counts, not just the active one, so a small
        // active window does not hide the full-screen one behind it.
        if (window.pid != front->pid || window.dialog || window.minimized || !window.onScreen)
            continue;
        const QRect& f = window.frame;
        if (near(f.x(), bounds.x()) && near(f.y(), bounds.y()) && near(f.width(), bounds.width()) &&
            near(f.height(), bounds.height()))
            return true;
    }
    return false;
}

double IslandDesktopPlatform::primaryHeight() const {
    const QList<platform::DisplayArea> displays = m_windows.displays();
    if (displays.isEmpty())
        return 0;
    const QRect& primary = displays.first().frame;
    // Written as y plus height because QRect::bottom() is one less: a primary monitor at 0 with a
    // height of 1080 gives 1080.
    return primary.y() + primary.height();
}

QList<IslandScreen> IslandDesktopPlatform::screens() const {
    const double height = primaryHeight();
    QList<IslandScreen> screens;
    for (const platform::DisplayArea& display : m_windows.displays()) {
        screens.push_back(IslandScreen{display.id, display.name, ScreenCoordinates::flipped(display.frame, height),
                                       ScreenCoordinates::flipped(display.workArea, height)});
    }
    return screens;
}

QPointF IslandDesktopPlatform::pointerLocation() const {
    if (!m_input)
        return {};
    const QPointF root = m_input->pointerLocation();
    // With a primary height of 1080, a root y of 10 becomes 1070, near the top of the island's
    // space.
    return QPointF(root.x(), primaryHeight() - root.y());
}

std::unique_ptr<IslandDesktop::Watch> IslandDesktopPlatform::watchPointer(std::function<void(PointerEvent, quint32)> handler) {
    if (!m_input || !m_input->canMonitor())
        return nullptr;
    using K = platform::InputEvent::Kind;
    auto monitor = m_input->monitor(
        platform::InputEventMask::of({K::leftMouseDown, K::leftMouseUp, K::leftMouseDragged, K::mouseMoved}),
        [handler](const platform::InputEvent& event) {
            // Seconds become milliseconds, rounded rather than cut, since a product such as 12.345
            // * 1000 may fall just below the whole number.
            const auto time = quint32(std::llround(event.timestamp * 1000));
            switch (event.kind) {
            case K::leftMouseDown:
                handler(PointerEvent::leftMouseDown, time);
                break;
            case K::leftMouseUp:
                handler(PointerEvent::leftMouseUp, time);
                break;
            case K::leftMouseDragged:
                handler(PointerEvent::leftMouseDragged, time);
                break;
            case K::mouseMoved:
                handler(PointerEvent::mouseMoved, time);
                break;
            default:
                break;
            }
        });
    // Without the monitor there is no watch at all, not even the timed look. On success the lambda
    // above has its own copy of the handler, so the original can be moved into the watch.
    if (!monitor)
        return nullptr;
    return std::make_unique<PointerWatch>(std::move(*monitor), *m_input, std::move(handler));
}

} // namespace talvorn
