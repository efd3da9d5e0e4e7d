#pragma once

#include "TALVORN/island/controller/IslandSwipe.h"
#include "TALVORN/island/controller/IslandValues.h"

#include <QList>
#include <QRectF>
#include <QUrl>
#include <functional>
#include <optional>
#include <variant>

namespace talvorn {

// A drop tile, or an ear control's button, where it stands; the label is its name for a window that
// draws only text.
struct IslandOutlineTile {
    QString label;
    QRectF rect;
    std::variant<IslandDropTarget, IslandEarControl> what;
    friend bool operator==(const IslandOutlineTile&, const IslandOutlineTile&) = default;
};

// What the island's window draws: the island shape and, with more than one activity, the bubble,
// in the island's global space (bottom-left origin, y up).
struct IslandOutline {
    IslandPhase phase = IslandPhase::closed;
    QRectF island;
    std::optional<QRectF> bubble;
    double bottomRadius = 9;
    // The drop phase's tiles, or the ear controls' buttons.
    QList<IslandOutlineTile> tiles;
    // Lines of text: the notice's, the shown activity's; each with its place.
    QList<std::pair<QString, QRectF>> texts;
    friend bool operator==(const IslandOutline&, const IslandOutline&) = default;
};

// The island's window as the controller drives it: a borderless surface above every other window
// that never takes the focus unless asked, and takes the pointer only inside its input region.
// Rectangles are in the island's global space. Main thread only; the callbacks run synchronously.
class IslandSurface {
public:
    virtual ~IslandSurface() = default;

    // The window's frame; its contents follow.
    virtual void place(const QRectF& frame) = 0;
    virtual void orderFront() = 0;
    virtual void orderOut() = 0;
    virtual bool isVisible() const = 0;
    // Where the window takes the pointer; empty lets every click through to the windows below.
    virtual void setInputRegion(const QList<QRectF>& region) = 0;
    virtual void setOutline(const IslandOutline& outline) = 0;
    // Takes the keyboard focus, remembering the window that had it.
    virtual void makeKey() = 0;
    // Gives the focus back to the window that had it before makeKey().
    virtual void resignKey() = 0;
    virtual bool isKey() const = 0;

    // Escape pressed while the window has the focus.
    std::function<void()> onEscape;
    // The left button went down in the window.
    std::function<void()> onMouseDown;
    // The pointer came into the window or moved over it. The session's pointer watch sees only what
    // input devices do; a pointer put there by a program (a warp, as xdotool and remote-control tools
    // move it) reaches the island only through its own window.
    std::function<void()> onPointerMoved;
    // The window lost the focus to another.
    std::function<void()> onResignKey;
    // A drag of these items came over the window.
    std::function<void(const QList<QUrl>& urls)> onDragEnter;
    // Items were dropped on the window at a point of the island's global space.
    std::function<void(QPointF point, const QList<QUrl>& urls)> onDrop;
    // A scroll step on the window; answers whether it was taken (else it goes on to the window's view).
    std::function<bool(const IslandScroll& scroll)> onScroll;
};

} // namespace talvorn
