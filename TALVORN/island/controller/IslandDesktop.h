#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>

namespace talvorn {

// One monitor as the island sees it, in the island's global space (bottom-left origin, y up).
struct IslandScreen {
    quint32 id = 0;
    // The RandR output's connector ("eDP-1").
    QString name;
    QRectF frame;
    // The frame less the desktop's panels.
    QRectF visibleFrame;

    // A laptop's own panel, told by its connector.
    bool isBuiltIn() const;
    friend bool operator==(const IslandScreen&, const IslandScreen&) = default;
};

// The session the island lives in: its screens and the pointer. Main thread only.
class IslandDesktop {
public:
    enum class PointerEvent { leftMouseDown, leftMouseUp, leftMouseDragged, mouseMoved };
    class Watch {
    public:
        virtual ~Watch() = default;
    };

    virtual ~IslandDesktop() = default;

    // The primary first; never empty while a screen exists.
    virtual QList<IslandScreen> screens() const = 0;
    virtual QPointF pointerLocation() const = 0;
    // Every pointer event of the session, whichever window it went to, until the watch is destroyed;
    // none when the session cannot be watched (the island then opens only on a click).
    // The handler gets the X server's time of each event in milliseconds.
    virtual std::unique_ptr<Watch> watchPointer(std::function<void(PointerEvent, quint32 serverTime)> handler) = 0;
    // Calls `handler` each time another window comes to the front, until the watch is destroyed; none
    // when the session does not tell.
    virtual std::unique_ptr<Watch> watchActivation(std::function<void()> handler) {
        (void)handler;
        return nullptr;
    }
    // Whether the application in front is another program with a normal window that fills `screen`
    // whole (within a point each way), as a full-screen video or game does.
    virtual bool frontApplicationCovers(const IslandScreen& screen) const {
        (void)screen;
        return false;
    }
};

} // namespace talvorn
