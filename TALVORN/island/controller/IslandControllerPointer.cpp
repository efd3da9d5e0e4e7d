// The island under the pointer: clicks, the pointer's moves across the island and the menu bar, and
// the hover that opens and closes it.
#include "TALVORN/island/controller/IslandController.h"
#include "TALVORN/island/controller/IslandTaskHandle.h"
#include "platform/pasteboard/DragPasteboard.h"

#include <QTimer>
#include <cmath>

namespace talvorn {

namespace {

using Phase = IslandPhase;

} // namespace

// Turns clicks and pointer events into changes of hover and phase. Moves are gathered into one
// pointerMoved per turn of the loop, while presses, drags and releases are handled as they come;
// trackPointer then compares the point with the island's rectangles and starts or ends the hover,
// the delayed close or the menu bar state. The pending steps live in m_hoverTask and m_closeTask,
// and a pointer that moves away or returns in time drops them.
void IslandController::handleClick(QPointF point) {
    if (!m_geometry)
        return;
    switch (m_phase) {
    case Phase::closed:
        open(false);
        return;
    case Phase::compact:
        // A click on the bubble is swallowed here, so it does not open the island.
        if (showsBubble() && containsPoint(m_geometry->bubbleFrame(islandSize().width()), point))
            return;
        for (const auto& [control, rect] : earButtons()) {
            if (containsPoint(rect, point)) {
                performEarControl(control);
                return;
            }
        }
        // A point in the ear that matched no button is swallowed too, so a near miss does not open
        // the island.
        if (m_hovering && !earControls().isEmpty() &&
            containsPoint(m_geometry->trailingEarFrame(islandSize().width(), islandSize().height()), point))
            return;
        open(false);
        return;
    case Phase::notice:
        if (!m_notice || m_notice->incomingCall || m_notice->readingText)
            return;
        if (m_noticeAction) {
            // Copied first, because dismissNotice empties m_noticeAction. The notice is gone and
            // the phase settled before the action runs, so an action that shows a notice of its
            // own keeps it.
            const std::function<void()> action = m_noticeAction;
            dismissNotice();
            updatePhase();
            action();
            return;
        }
        open(false);
        return;
    case Phase::open:
    case Phase::drop:
        return;
    }
}

void IslandController::panelResignedKey() {
    // An island opened by hover is left to trackPointer's delayed close. One opened by a click
    // closes here, unless the pointer is still over it.
    if (!m_isOpen || m_openedByHover || !m_geometry)
        return;
    const QSizeF size = islandSize();
    if (!containsPoint(m_geometry->islandRect(size.width(), size.height()), pointer()))
        close();
}

void IslandController::handlePointerEvent(IslandDesktop::PointerEvent event, bool fromPanel, quint32 serverTime) {
    using E = IslandDesktop::PointerEvent;
    if (event == E::mouseMoved) {
        // Raw motion arrives many times a frame: one look at the pointer per turn of the loop.
        if (std::exchange(m_movePending, true))
            return;
        QTimer::singleShot(0, this, [this] {
            // Cleared before the look, so a move arriving from here on schedules another one.
            m_movePending = false;
            pointerMoved();
        });
        return;
    }
    if (!m_geometry)
        return;
    const QPointF point = pointer();
    // The pointer over the island's own input region means the event went to the island's window.
    fromPanel = fromPanel || takesPointer(point);
    switch (event) {
    case E::leftMouseDragged:
        dragMoved(point);
        break;
    case E::leftMouseUp:
        m_pressPoll.reset();
        m_dragCandidate = false;
        // The flag is read and cleared in one step, so one release schedules at most one end of
        // the drop.
        if (std::exchange(m_contentDrag, false) && m_isDropping)
            scheduleDropEnd(dropEndAfterRelease);
        trackPointer(point);
        break;
    case E::leftMouseDown: {
        ++m_pressSerial;
        m_dragReads = 0;
        // Counted as of the server's time of the press, not of the moment this handler runs, which
        // may be later.
        m_dragBoardCount = m_deps.drags ? m_deps.drags->changeCountAt(serverTime) : 0;
        m_contentDrag = m_dragCandidate = false;
        m_pressPolls = 0;
        m_polledPointer = point;
        m_pressPoll = after(pressedPointerPoll, [this] { pollPressedPointer(); });
        const QSizeF size = islandSize();
        if (m_isOpen && !fromPanel && !containsPoint(m_geometry->islandRect(size.width(), size.height()), point))
            close();
        trackPointer(point);
        break;
    }
    case E::mouseMoved:
        break;
    }
    updateSurface();
}

void IslandController::pointerMoved() {
    if (!m_geometry)
        return;
    const QPointF point = pointer();
    // While the island is open or a drop is under way, moves count wherever the pointer is, as the
    // delayed close depends on them.
    if (!m_isOpen && !m_isDropping) {
        const QRectF& frame = m_geometry->screenFrame;
        const bool nearTop = point.x() >= frame.left() && point.x() <= frame.right() &&
                             point.y() >= IslandGeometry::top(frame) - nearTopDistance;
        // Far from the top the pointer matters once, to leave the hover it may have had.
        if (!nearTop && !m_pointerNearTop)
            return;
        m_pointerNearTop = nearTop;
    }
    trackPointer(point);
}

void IslandController::trackPointer(QPointF point) {
    if (!m_geometry)
        return;
    QRectF rect = pointerRect();
    switch (m_phase) {
    case Phase::open:
        m_pointerInMenuBar = false;
        if (containsPoint(grown(rect, keepOpenMargin, keepOpenMargin), point)) {
            m_closeTask.reset();
        } else if (!m_closeTask && !m_editing) {
            m_closeTask = after(m_openedByHover ? closeAfterHover : closeAfterClick, [this] {
                retire(m_closeTask);
                close();
            });
        }
        return;
    case Phase::drop:
        return;
    case Phase::closed:
    case Phase::compact:
    case Phase::notice:
        break;
    }
    const bool inBubble = showsBubble() && containsPoint(m_geometry->bubbleFrame(islandSize().width()), point);
    setBubbleHovering(inBubble);
    if (containsPoint(rect, point)) {
        startHover();
    } else {
        // Leaving the island's rectangle lifts the hold, so the next entry can hover again.
        m_holdHover = false;
        endHover();
    }
    const QRectF& frame = m_geometry->screenFrame;
    // With y pointing up, the band hangs from the top edge: for a top of 1080 and a menu bar of 24
    // it starts at 1055.
    const bool inBand = containsPoint(frame, point) &&
                        point.y() >= IslandGeometry::top(frame) - m_geometry->menuBarHeight - 1;
    // The bubble joins the rectangle after the hover test, so it counts as island for the menu bar
    // but does not start the island's hover.
    if (showsBubble())
        rect = rect.united(grown(m_geometry->bubbleFrame(islandSize().width()), 0, 1));
    const bool inMenuBar =
        inBand && !containsPoint(rect, point) && !containsPoint(m_geometry->notchArea(), point);
    if (inMenuBar != m_pointerInMenuBar) {
        m_pointerInMenuBar = inMenuBar;
        updatePhase();
    }
}

void IslandController::startHover() {
    if (m_hoverTask || m_holdHover)
        return;
    // When hovering opens the island, a settled hover may run the wait again: a pointer that
    // rested on the ear's controls can still open it after moving off them.
    if (m_hovering && !m_behavior.opensOnHover)
        return;
    m_hoverTask = after(hoverSettle, [this] {
        retire(m_hoverTask);
        if (!m_hovering) {
            setHovering(true);
            updateSurface();
        }
        if (!m_behavior.opensOnHover)
            return;
        // The second wait is hoverDelay less 0.07 s: 0.3 gives 230 ms, and 0.05 gives 0 rather
        // than a negative time.
        const auto rest = std::chrono::milliseconds(
            std::llround(std::max(0.0, m_behavior.hoverDelay - 0.07) * 1000));
        m_hoverTask = after(rest, [this] {
            retire(m_hoverTask);
            const QPointF point = pointer();
            // A ringing call's banner stays under a resting pointer: its Answer and Decline are what
            // the pointer came for, and opening would take them away.
            if (m_notice && m_notice->incomingCall)
                return;
            // The pointer is read afresh, as it may have moved during the wait. Over the ear's
            // controls the island stays compact, so they remain there to be clicked.
            if (m_geometry && containsPoint(pointerRect(), point) && !pointIsInEarControls(point))
                open(true);
        });
    });
}

void IslandController::endHover() {
    // Dropped even when no hover has settled, so a pointer that only crosses the island leaves no
    // trace.
    m_hoverTask.reset();
    if (!m_hovering)
        return;
    setHovering(false);
    setActivities(computeActivities());
    updatePhase();
}

bool IslandController::pointIsInEarControls(QPointF point) const {
    if (!m_geometry || !m_hovering || earControls().isEmpty())
        return false;
    const QSizeF size = islandSize();
    return containsPoint(m_geometry->trailingEarFrame(size.width(), size.height()), point);
}

void IslandController::setHovering(bool hovering) {
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    emit hoveringChanged();
}

void IslandController::setBubbleHovering(bool hovering) {
    if (hovering == m_bubbleHovering)
        return;
    m_bubbleHovering = hovering;
    emit bubbleHoveringChanged();
}

} // namespace talvorn
