/*
 * Follows the drag of another application's window, previews where it would snap and passes a
 * confirmed release to the snap handler. Input enters at handle: a press is only remembered, the
 * first drag event turns it into a session, and spaced reads in dragRead compare the window's real
 * frame with the one at the start. The pointer is mapped to a saved region or a screen zone, and
 * holding still steps through the zone's sizes. A release ends in confirmSnap, which either sends
 * the request or starts the reads that give the window back an earlier size. That restore has its
 * own state, which cancelSession leaves alone.
 */
#include "TALVORN/windows/snapping/EdgeSnapService.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitLayouts.h"
#include "TALVORN/windows/actions/WindowActionService.h"
#include "TALVORN/windows/core/FrameMatch.h"
#include "TALVORN/windows/snapping/SnapPreviewView.h"
#include "TALVORN/windows/snapping/TrackpadHaptics.h"
#include "platform/appearance/Appearance.h"
#include "platform/input/GlobalInput.h"
#include "platform/windows/WindowSystem.h"

#include <QGuiApplication>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QScreen>
#include <QVBoxLayout>
#include <cmath>

namespace talvorn {

using platform::InputEvent;
using platform::InputModifiers;

namespace {

// The window list's rectangles are half open, as a point on the far edge belongs to the next display.
bool holds(const QRectF& rect, QPointF point) {
    // With displays spanning 0 to 1920 and 1920 to 3840, x = 1920 lies on the second only.
    // QRectF::contains accepts both edges and would match the two of them.
    return point.x() >= rect.left() && point.x() < rect.right() && point.y() >= rect.top() &&
           point.y() < rect.bottom();
}

// Callers pass a tolerance of 3 to tell a move from a resize against the session's bounds, and 4
// to compare with a size that is to be restored.
bool sameSize(const QRectF& a, const QRectF& b, QSize resizeIncrement, double tolerance) {
    return FrameMatch{resizeIncrement, tolerance}.sizeHolds(a.size(), b.size());
}

// Only the chosen key has to be held; further modifiers do not matter. With none as the setting,
// dragging alone is enough.
bool modifierHeld(SnapModifier modifier, InputModifiers held) {
    switch (modifier) {
    case SnapModifier::shift:
        return held.contains(InputModifiers::shift);
    case SnapModifier::option:
        return held.contains(InputModifiers::alt);
    case SnapModifier::control:
        return held.contains(InputModifiers::control);
    case SnapModifier::command:
        return held.contains(InputModifiers::super);
    case SnapModifier::none:
        return true;
    }
    return true;
}

} // namespace

EdgeSnapService::EdgeSnapService(platform::WindowSystem& windows, platform::GlobalInput& input,
                                 qint64 ownProcessID, TrackpadHaptics* haptics)
    : EdgeSnapService(windows, input, ownProcessID, haptics, std::chrono::milliseconds(850)) {}

EdgeSnapService::EdgeSnapService(platform::WindowSystem& windows, platform::GlobalInput& input,
                                 qint64 ownProcessID, TrackpadHaptics* haptics,
                                 std::chrono::milliseconds holdStill)
    : m_windows(windows)
    , m_input(input)
    , m_ownProcessID(ownProcessID)
    , m_haptics(haptics) {
    // This timer repeats, so keeping still goes on to the next size after each interval. The late
    // read fires once per start, and the release reads repeat until readReleased stops them.
    m_rest.setInterval(holdStill);
    connect(&m_rest, &QTimer::timeout, this, &EdgeSnapService::holdStillTick);
    m_lateRead.setSingleShot(true);
    connect(&m_lateRead, &QTimer::timeout, this, &EdgeSnapService::readLate);
    m_releaseReads.setInterval(releaseReadInterval);
    connect(&m_releaseReads, &QTimer::timeout, this, &EdgeSnapService::readReleased);
    // A screen plugged in, removed or resized drops the drag: its displays no longer hold.
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // A screen that merely changes size raises neither signal; handle and readLate notice it
        // by comparing the current displays with the session's.
        connect(application, &QGuiApplication::screenAdded, this, &EdgeSnapService::cancelSession);
        connect(application, &QGuiApplication::screenRemoved, this, &EdgeSnapService::cancelSession);
    }
}

EdgeSnapService::~EdgeSnapService() {
    // The monitor goes first, so that no input reaches the service while the rest is taken down.
    m_monitor.reset();
    m_rest.stop();
    m_lateRead.stop();
    m_releaseReads.stop();
    if (m_snapAlive)
        *m_snapAlive = false;
    // The preview is a top-level widget without a parent, so Qt would not delete it along with the
    // service.
    delete m_preview;
}

// The pure calculations.

std::optional<EdgeSnapZone> EdgeSnapService::zone(QPointF p, const QRectF& r,
                                                  const WindowManagementPreferences& preferences) {
    // Distances run inwards from each edge, and a point beyond an edge gives a negative one, which
    // also counts as near. Callers therefore check first that the display holds the point.
    const double t = preferences.snapThreshold;
    const double dL = p.x() - r.left();
    const double dR = r.right() - p.x();
    const double dT = p.y() - r.top();
    const double dB = r.bottom() - p.y();
    const auto near = [t](double d) {
        return d <= t;
    };
    const auto reach = [](double d) {
        return d <= cornerReach;
    };
    // Corners are tested before edges, since a point in a corner is near an edge as well. One edge
    // must be within the threshold and the adjoining one within cornerReach. Supposing a threshold
    // of 8 and a reach of 80, a point 5 from the left and 60 from the top is topLeft, while 5 from
    // the left and 200 from the top is left.
    if ((near(dL) && reach(dT)) || (near(dT) && reach(dL)))
        return EdgeSnapZone::topLeft;
    if ((near(dR) && reach(dT)) || (near(dT) && reach(dR)))
        return EdgeSnapZone::topRight;
    if ((near(dL) && reach(dB)) || (near(dB) && reach(dL)))
        return EdgeSnapZone::bottomLeft;
    if ((near(dR) && reach(dB)) || (near(dB) && reach(dR)))
        return EdgeSnapZone::bottomRight;
    if (near(dL))
        return EdgeSnapZone::left;
    if (near(dR))
        return EdgeSnapZone::right;
    if (near(dT))
        return EdgeSnapZone::top;
    if (near(dB) && preferences.bottomEdgeThirds) {
        // On a display 1920 wide, offsets below 640 give the left third, above 1280 the right
        // third, and 640 to 1280 the centre. The corners have already been taken out.
        const double f = dL / r.width();
        if (f < 1.0 / 3.0)
            return EdgeSnapZone::bottomLeft3;
        if (f > 2.0 / 3.0)
            return EdgeSnapZone::bottomRight3;
        return EdgeSnapZone::bottomCenter3;
    }
    return std::nullopt;
}

std::optional<EdgeSnapDestination>
EdgeSnapService::makeDestination(QPointF p, const QList<DisplayGeometry>& displays, int step,
                                 const WindowManagementPreferences& preferences) {
    const auto display = std::find_if(displays.cbegin(), displays.cend(),
                                      [&](const DisplayGeometry& d) { return holds(d.frame, p); });
    if (display == displays.cend())
        return std::nullopt;
    const QRectF visible = display->visibleFrame;
    if (!(visible.width() > 0 && visible.height() > 0))
        return std::nullopt;

    // Regions are tried before zones, so a region under the pointer wins even at a screen edge. An
    // absent setting counts as off.
    if (preferences.snapToCustomRegions.value_or(false)) {
        std::optional<std::pair<SavedWindowRegion, QRectF>> best;
        for (const SavedWindowRegion& region : preferences.regions) {
            const auto frame = region.region.frame(visible, preferences.gap);
            if (!frame || !holds(*frame, p))
                continue;
            // Where regions overlap, the smallest area wins, so a region of 400 by 300 can still
            // be reached inside one of 960 by 1080. Equal areas keep the one listed first.
            if (!best || frame->width() * frame->height() < best->second.width() * best->second.height())
                best = std::pair{region, *frame};
        }
        if (best)
            return EdgeSnapDestination{
                WindowArrangement::customRegion, *display, best->second, best->first.name, std::nullopt, 0};
    }

    // The zone is measured on the display's whole frame but the target is laid out in its visible
    // frame, so the pointer may go to the physical edge even where a panel takes up space.
    const auto hit = zone(p, display->frame, preferences);
    if (!hit)
        return std::nullopt;
    const auto sizes = edgeSnapZoneArrangements(*hit);
    const int n = int(sizes.size());
    // The step grows with each hold and is wrapped here. With 3 sizes, step 4 gives 1; step -1
    // gives 2, because % keeps the sign in C++ and n is added before the second one. The list must
    // have at least one size, as n is the divisor.
    const int index = ((step % n) + n) % n;
    const WindowArrangement arrangement = sizes[std::size_t(index)];
    const auto frame = WindowActionService::targetFrame(arrangement, {*display}, preferences, visible);
    if (!frame)
        return std::nullopt;
    return EdgeSnapDestination{arrangement, *display, *frame, std::nullopt, *hit, index};
}

// A region is labelled with its own name. The zone sizes listed here get a wording for the
// preview, and other arrangements use their general title.
std::optional<QString> EdgeSnapService::previewLabel(const EdgeSnapDestination& destination) {
    if (destination.regionName)
        return destination.regionName;
    if (!destination.zone)
        return std::nullopt;
    switch (destination.arrangement) {
    case WindowArrangement::gridSixth11:
        return QStringLiteral("Top-Left Sixth");
    case WindowArrangement::gridSixth13:
        return QStringLiteral("Top-Right Sixth");
    case WindowArrangement::gridSixth21:
        return QStringLiteral("Bottom-Left Sixth");
    case WindowArrangement::gridSixth23:
        return QStringLiteral("Bottom-Right Sixth");
    case WindowArrangement::maximize:
        return QStringLiteral("Full Screen");
    case WindowArrangement::almostMaximize:
        return QStringLiteral("Almost Full Screen");
    default:
        return arrangementTitle(destination.arrangement);
    }
}

// Monitoring.

bool EdgeSnapService::setMonitoring(bool on) {
    if (on) {
        if (m_monitor)
            return true;
        // One global monitor sees this application's windows too; a press on one of them starts no
        // session, since windows of this process are never followed.
        auto monitor = m_input.monitor(
            platform::InputEventMask::of({InputEvent::Kind::leftMouseDown, InputEvent::Kind::leftMouseUp,
                                          InputEvent::Kind::leftMouseDragged, InputEvent::Kind::keyDown,
                                          InputEvent::Kind::modifiersChanged}),
            [guard = QPointer<EdgeSnapService>(this)](const InputEvent& event) {
                // The monitor's callback holds only a guarded pointer, so an event delivered after
                // the service is gone is dropped.
                if (guard)
                    guard->handle(event);
            });
        // When no monitor can be had, m_monitor stays empty, so a later call with true tries
        // again.
        if (!monitor)
            return false;
        m_monitor = std::move(*monitor);
        return true;
    }
    // Turning off also ends the restore after a release and forgets a snap in progress, which
    // cancelSession does not do.
    m_monitor.reset();
    m_session.reset();
    m_pressPoint.reset();
    m_stillSteps = 0;
    m_lateRead.stop();
    m_released.reset();
    m_releaseReads.stop();
    clearDestination();
    delete m_preview;
    // The handler may still call back for a snap begun earlier. With its flag cleared, that late
    // call cannot release m_snapping while a newer snap holds it.
    if (m_snapAlive)
        *m_snapAlive = false;
    m_snapping = false;
    return false;
}

void EdgeSnapService::updatePreferences(const WindowManagementPreferences& preferences) {
    if (!preferences.isValid())
        return;
    m_preferences = preferences;
    // The destination on show was worked out with the old thresholds, gap and regions.
    cancelSession();
}

// Leaves m_released and m_snapping alone: confirmSnap calls this just before it starts a restore,
// and a snap being applied must go on holding off new drags.
void EdgeSnapService::cancelSession() {
    m_session.reset();
    m_pressPoint.reset();
    m_stillSteps = 0;
    m_lateRead.stop();
    clearDestination();
}

// The session survives, so the same drag can find another destination. The step returns to 0,
// which makes the next zone start with its first size, and the preview is hidden but kept for
// reuse.
void EdgeSnapService::clearDestination() {
    m_destination.reset();
    m_rest.stop();
    m_restZone.reset();
    m_restPoint.reset();
    m_step = 0;
    if (m_preview)
        m_preview->hide();
}

bool EdgeSnapService::isPreviewVisible() const {
    return m_preview && m_preview->isVisible();
}

QList<DisplayGeometry> EdgeSnapService::currentDisplays() const {
    return DisplayGeometry::currentDisplays(m_windows);
}

std::optional<QRectF> EdgeSnapService::frameOf(quint32 window) const {
    const auto description = m_windows.window(window);
    if (!description)
        return std::nullopt;
    return QRectF(description->frame);
}

void EdgeSnapService::handle(const InputEvent& event) {
    if (!m_windows.canManageWindows()) {
        cancelSession();
        return;
    }
    // Tested for every event, presses included, so the modifier must already be down at the press.
    // Letting it go during the drag sends modifiersChanged and cancels at once.
    if (!modifierHeld(m_preferences.snapModifier, event.modifiers)) {
        cancelSession();
        return;
    }
    if (event.kind == InputEvent::Kind::keyDown) {
        if (event.isEscape)
            cancelSession();
        return;
    }
    if (event.kind == InputEvent::Kind::leftMouseDown) {
        cancelSession();
        // The window is being taken again: whatever the user does with it now wins.
        m_released.reset();
        m_releaseReads.stop();
        if (m_snapping)
            return;
        // Only the point is kept here; the window list is read at the first drag event, so a plain
        // click costs no listing.
        m_pressPoint = m_input.pointerLocation();
        // A zero makes the last read look long past, so the first drag event normally gets its
        // read at once.
        m_lastReadTime = 0;
        return;
    }
    if (!m_session && event.kind == InputEvent::Kind::leftMouseDragged && m_pressPoint) {
        const QPointF press = *m_pressPoint;
        // Used up before the attempt: if no window can be followed, later drag events of the same
        // press do not list the windows again.
        m_pressPoint.reset();
        m_session = startSession(press);
        if (m_session && m_preferences.restoresSizeOnDrag.value_or(true))
            m_session->owed = owedFrame(*m_session, press);
    }
    if (!m_session)
        return;
    // The session's destinations rest on the displays it began with.
    if (currentDisplays() != m_session->displays) {
        cancelSession();
        return;
    }
    if (event.kind == InputEvent::Kind::leftMouseDragged) {
        // Reading the window on every drag event would be costly, so reads are kept readSpacing
        // seconds apart. An event that comes too early starts the late timer, so the last position
        // is read even if no event follows. With a spacing of 0.05 and 0.0195 seconds gone, 30.5
        // milliseconds remain and are rounded up to 31.
        const double since = event.timestamp - m_lastReadTime;
        if (since >= readSpacing) {
            m_lateRead.stop();
            m_lastReadTime = event.timestamp;
            dragRead();
        } else if (!m_lateRead.isActive()) {
            m_lateRead.start(std::max(1, int(std::ceil((readSpacing - since) * 1000))));
        }
        return;
    }
    if (event.kind == InputEvent::Kind::leftMouseUp) {
        // The release reads the window itself; a destination it finds first is one nobody saw.
        m_lateRead.stop();
        confirmSnap();
    }
}

void EdgeSnapService::readLate() {
    if (!m_session)
        return;
    if (currentDisplays() != m_session->displays) {
        cancelSession();
        return;
    }
    // A timer brings no event timestamp, so the last read is moved on by one spacing: from 10.0 to
    // 10.05 with a spacing of 0.05. The next drag event is measured from there.
    m_lastReadTime += readSpacing;
    dragRead();
}

std::optional<EdgeSnapService::DragSession> EdgeSnapService::startSession(QPointF press) const {
    const auto listed = m_windows.visibleWindows();
    if (!listed)
        return std::nullopt;
    // The window under the press is the front-most listed window whose frame holds it; the list holds
    // normal windows and dialogs only, never the desktop, docks or menus.
    const auto hit =
        std::find_if(listed->cbegin(), listed->cend(), [&](const platform::WindowDescription& window) {
            return holds(QRectF(window.frame), press);
        });
    if (hit == listed->cend())
        return std::nullopt;
    // Windows of this process, and those whose process is unknown, are not followed.
    if (hit->pid <= 0 || hit->pid == m_ownProcessID)
        return std::nullopt;
    if (!hit->applicationId.isEmpty() && m_preferences.excludedBundleIDs.contains(hit->applicationId))
        return std::nullopt;
    // Snapping both moves and resizes, so a window that cannot do one of them gets no preview.
    if (!hit->canMove || !hit->canResize)
        return std::nullopt;
    if (hit->frame.width() <= 0 || hit->frame.height() <= 0)
        return std::nullopt;
    WindowSnapshot window;
    window.windowID = hit->id;
    window.ownerName = hit->ownerName;
    window.title = hit->title;
    window.processID = qint32(hit->pid);
    // These bounds are the baseline for the whole drag: later reads compare size and position with
    // them to tell a move from a resize.
    window.bounds = QRectF(hit->frame);
    return DragSession{window, currentDisplays(), std::nullopt, hit->resizeIncrement};
}

std::optional<QRectF> EdgeSnapService::owedFrame(const DragSession& session, QPointF press) const {
    if (!m_onDragAway)
        return std::nullopt;
    const auto size = m_onDragAway(session.window);
    if (!size)
        return std::nullopt;
    const QRectF bounds = session.window.bounds;
    if (bounds.width() <= 0)
        return std::nullopt;
    // A window that already has its earlier size is owed nothing.
    if (sameSize(QRectF(QPointF(), *size), bounds, session.resizeIncrement, 4))
        return std::nullopt;
    // Keeps the press at the same relative place across the window. With left 100, width 1000 and
    // a press at x = 600 the share is 0.5, so an owed width of 400 puts the left edge at 600 - 200
    // = 400. The top edge stays.
    const double share = std::clamp((press.x() - bounds.left()) / bounds.width(), 0.0, 1.0);
    return QRectF(QPointF(press.x() - share * size->width(), bounds.top()).toPoint(), size->toSize());
}

void EdgeSnapService::restoreAfterRelease(const DragSession& session) {
    if (!session.owed)
        return;
    const auto frame = frameOf(session.window.windowID);
    // Only a window that was moved, not resized by an edge, is owed its size.
    if (!frame || frame->width() <= 0 || !sameSize(*frame, session.window.bounds, session.resizeIncrement, 3))
        return;
    const QPointF moved = frame->topLeft() - session.window.bounds.topLeft();
    // A shift of (3, 4) is a distance of 5 and is taken for a click that slipped; (4, 5) is about
    // 6.4 and counts as a move.
    if (std::hypot(moved.x(), moved.y()) < 6)
        return;
    // Taken again at the release, since the pointer and the window need not be in the same
    // relation as at the press.
    const double share = std::clamp((m_input.pointerLocation().x() - frame->left()) / frame->width(), 0.0, 1.0);
    WindowSnapshot window = session.window;
    window.bounds = *frame;
    m_released = ReleasedDrag{window, session.owed->size(), session.resizeIncrement, share, *frame, 0, std::nullopt, 0};
    m_releaseReads.start();
}

void EdgeSnapService::readReleased() {
    const auto frame = m_released ? frameOf(m_released->window.windowID) : std::nullopt;
    // One limit covers both phases, waiting for the window to settle and checking the new size. A
    // window that is gone or runs out of reads ends the restore without a callback. With no
    // m_released the frame is empty, so the counter is not reached.
    if (!frame || ++m_released->reads > releaseReadsLimit) {
        m_released.reset();
        m_releaseReads.stop();
        return;
    }
    ReleasedDrag& released = *m_released;
    if (!released.asked) {
        // The window manager has let go once the frame no longer changes a while after the release.
        const bool settled = *frame == released.lastRead;
        released.lastRead = *frame;
        // Needs two equal reads in a row and the grace time. Supposing reads every 50 milliseconds
        // and a grace of 300, the sixth read is the earliest that may ask.
        if (!settled || released.reads * releaseReadInterval < releaseGrace)
            return;
        // The share keeps the pointer at the same relative place. With left 100, width 1000, share
        // 0.25 and a new width of 600, x becomes 100 + 0.25 * 400 = 200; a pointer at 350 is a
        // quarter across before and after.
        const double x = frame->left() + released.share * (frame->width() - released.size.width());
        const QRect asked(QPointF(x, frame->top()).toPoint(), released.size.toSize());
        if (!m_windows.moveResize(released.window.windowID, asked.topLeft(), asked.size())) {
            m_released.reset();
            m_releaseReads.stop();
            return;
        }
        released.asked = QRectF(asked);
        return;
    }
    // The size must hold for restoreHeldReads reads in a row, so one that does not match starts
    // the count again. The position is not compared.
    if (!sameSize(*frame, *released.asked, released.resizeIncrement, 4)) {
        released.heldReads = 0;
        return;
    }
    if (++released.heldReads < restoreHeldReads)
        return;
    // Copied out before the reset, because released refers into m_released.
    WindowSnapshot window = released.window;
    window.bounds = *frame;
    m_released.reset();
    m_releaseReads.stop();
    if (m_onSizeRestored)
        m_onSizeRestored(window);
}

// Needs a session, and may end it or clear the destination, so a caller has to test both again
// afterwards.
void EdgeSnapService::dragRead() {
    const auto frame = frameOf(m_session->window.windowID);
    if (!frame) {
        cancelSession();
        return;
    }
    const QRectF bounds = m_session->window.bounds;
    if (!sameSize(*frame, bounds, m_session->resizeIncrement, 3)) {
        // A resize by an edge, not a move.
        cancelSession();
        return;
    }
    const QPointF moved = frame->topLeft() - bounds.topLeft();
    if (std::hypot(moved.x(), moved.y()) < 6) {
        clearDestination();
        // Only reads at exactly the starting position count. When the pointer drags but the window
        // stays put, as when selecting text, the session ends after stillReadsLimit such reads and
        // the window is no longer polled.
        if (frame->topLeft() == bounds.topLeft() && ++m_stillSteps >= stillReadsLimit)
            m_session.reset();
        return;
    }
    m_stillSteps = 0;
    const QPointF p = m_input.pointerLocation();
    std::optional<EdgeSnapZone> hit;
    for (const DisplayGeometry& display : std::as_const(m_session->displays)) {
        if (holds(display.frame, p)) {
            hit = zone(p, display.frame, m_preferences);
            break;
        }
    }
    const std::optional<EdgeSnapZone> current = m_destination ? m_destination->zone : std::nullopt;
    // The step belongs to one zone, so it is reset before the destination is worked out; otherwise
    // a new zone would open at a later size.
    if (hit != current)
        m_step = 0;
    const auto next = makeDestination(p, m_session->displays, m_step, m_preferences);
    if (!next) {
        clearDestination();
        return;
    }
    if (!m_destination || *next != *m_destination) {
        showDestination(*next);
        // A new destination starts the hold from the beginning. On the same one, the timer keeps
        // running through a tremor of up to 8 and restarts only when the pointer has gone farther
        // from its resting point.
        restartHoldStill();
    } else if (m_restPoint) {
        const QPointF away = p - *m_restPoint;
        if (std::hypot(away.x(), away.y()) > 8)
            restartHoldStill();
    }
}

void EdgeSnapService::restartHoldStill() {
    m_rest.stop();
    m_restPoint = m_input.pointerLocation();
    m_restZone.reset();
    // A saved region, or a zone with one size, has nothing to step through, so the timer stays
    // off.
    if (!m_destination || !m_destination->zone || edgeSnapZoneArrangements(*m_destination->zone).size() < 2)
        return;
    m_restZone = m_destination->zone;
    m_rest.start();
}

void EdgeSnapService::holdStillTick() {
    if (!m_destination || !m_session || m_destination->zone != m_restZone || !m_restZone)
        return;
    // The raised step is kept in m_step, so the next dragRead works out the same size and does not
    // jump back. In a zone with three sizes the ticks show 1, 2 and then 0 again.
    ++m_step;
    const auto next = makeDestination(m_input.pointerLocation(), m_session->displays, m_step, m_preferences);
    // If the pointer has left the zone since the last read, the preview is left as it is until
    // dragRead handles the change.
    if (next && next->zone == m_restZone)
        showDestination(*next);
}

void EdgeSnapService::showDestination(const EdgeSnapDestination& destination) {
    // Both answers compare with the earlier destination, so they are taken before it is
    // overwritten.
    const bool opensAnew = !m_destination || !m_preview || !m_preview->isVisible();
    const bool changed = !m_destination || *m_destination != destination;
    m_destination = destination;
    if (!m_preview) {
        // Above the window being dragged and out of the way of the pointer: never focused, never hit.
        m_preview = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                             Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput |
                                             Qt::X11BypassWindowManagerHint);
        m_preview->setAttribute(Qt::WA_ShowWithoutActivating);
        m_preview->setAttribute(Qt::WA_TranslucentBackground);
        auto* layout = new QVBoxLayout(m_preview);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    QLayout* layout = m_preview->layout();
    emptyLayout(layout);
    const int sizes = destination.zone ? int(edgeSnapZoneArrangements(*destination.zone).size()) : 1;
    layout->addWidget(
        new SnapPreviewView(destination.arrangement, previewLabel(destination), sizes, destination.step));

    const QRect target = destination.frame.toAlignedRect();
    const bool reduceMotion = KitEnvironment::appearance(m_preview).reduceMotion;
    auto* animation = new QParallelAnimationGroup(m_preview);
    auto* geometry = new QPropertyAnimation(m_preview, "geometry", animation);
    auto* opacity = new QPropertyAnimation(m_preview, "windowOpacity", animation);
    if (opensAnew) {
        // With reduced motion the preview opens at its final place and only fades in; later
        // changes of destination then take no time.
        QRect start = target;
        if (!reduceMotion) {
            const QPointF m = m_input.pointerLocation();
            const int width = std::min(target.width(), 120);
            const int height = std::min(target.height(), 120);
            // The opening rectangle is centred on the pointer and held inside the target. For a
            // target from 0 to 960, a pointer at 10 gives x = 0 and one at 950 gives 840.
            // QRect::right is one less than left plus width, hence the + 1.
            const int x =
                int(std::min(std::max(m.x() - 60, double(target.left())), double(target.right() + 1 - 120)));
            const int y =
                int(std::min(std::max(m.y() - 60, double(target.top())), double(target.bottom() + 1 - 120)));
            start = QRect(x, y, width, height);
        }
        m_preview->setGeometry(start);
        m_preview->setWindowOpacity(0);
        m_preview->show();
        geometry->setDuration(reduceMotion ? 100 : 200);
        geometry->setEasingCurve(QEasingCurve::OutCubic);
        opacity->setDuration(reduceMotion ? 100 : 200);
    } else {
        geometry->setDuration(reduceMotion ? 0 : 180);
        geometry->setEasingCurve(QEasingCurve::InOutCubic);
        opacity->setDuration(reduceMotion ? 0 : 180);
    }
    // Without a start value Qt begins at the property's current value, so a preview still on its
    // way moves on from where it is.
    geometry->setEndValue(target);
    opacity->setEndValue(1.0);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    if (changed && m_haptics)
        m_haptics->tap();
}

void EdgeSnapService::confirmSnap() {
    // Both are copied first, because dragRead may clear the destination and end the session.
    const std::optional<EdgeSnapDestination> previewed = m_destination;
    const std::optional<DragSession> dragged = m_session;
    dragRead();
    const auto frame = m_session ? frameOf(m_session->window.windowID) : std::nullopt;
    // The fresh read must find the very destination that was on show. If the pointer moved to
    // another zone after the last preview, the release does not snap.
    const bool confirmed = m_session && m_destination && previewed && *m_destination == *previewed && frame;
    const QRectF bounds = m_session ? m_session->window.bounds : QRectF();
    const QPointF moved = frame ? frame->topLeft() - bounds.topLeft() : QPointF();
    // The frame was read again after dragRead, so size and distance are tested once more on this
    // newest value. An unconfirmed release stops at the first test, before the frame is used.
    if (!confirmed || !sameSize(*frame, bounds, m_session->resizeIncrement, 3) ||
        std::hypot(moved.x(), moved.y()) < 6) {
        cancelSession();
        // Dropped anywhere but on a destination, a window dragged away from its arrangement takes
        // its earlier size.
        if (dragged)
            restoreAfterRelease(*dragged);
        return;
    }
    // The frame before the snap is the one the drag away owed the window, at its earlier size.
    EdgeSnapRequest request{m_session->window, *previewed, m_session->owed.value_or(bounds)};
    request.window.bounds = *frame;
    // The drag is cleared before the handler runs, so the handler finds the service ready and no
    // preview over the window.
    m_session.reset();
    m_pressPoint.reset();
    m_stillSteps = 0;
    clearDestination();
    if (!m_onSnap)
        return;
    // Set before the handler is called, since it may finish at once.
    m_snapping = true;
    auto alive = std::make_shared<bool>(true);
    m_snapAlive = alive;
    QPointer<EdgeSnapService> guard(this);
    m_onSnap(request, [guard, alive] {
        // The guard covers a service that is gone, and the flag a snap given up by turning
        // monitoring off. Clearing the flag makes a second call of finished do nothing.
        if (guard && *alive) {
            guard->m_snapping = false;
            *alive = false;
        }
    });
}

} // namespace talvorn
