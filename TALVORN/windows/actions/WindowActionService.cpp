/*
 * Moves, resizes, maximises, restores and activates other programs' windows, and confirms each
 * change by reading the window back. A request is checked, turned into a target frame, written
 * through the window system and polled on a timer until it holds. An arrangement that fails or is
 * cancelled is undone before the caller hears of it. The frames to go back to and the cycle
 * positions are recorded per window and change only once an arrangement is confirmed. One
 * arrangement runs at a time, while history resets may come in between and are noticed by a
 * generation counter.
 */
#include "TALVORN/windows/actions/WindowActionService.h"

#include "TALVORN/windows/core/FrameMatch.h"
#include "TALVORN/windows/workspaces/DisplayPlacement.h"
#include "platform/accessibility/AccessibilityTrust.h"
#include "platform/log/Log.h"
#include "platform/windows/WindowSystem.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace talvorn {

namespace {

using R = WindowManagementResult;
using A = WindowArrangement;

// The key of both history tables. Process and window id go together, so a window id taken over by
// another process doesn't find the old window's records.
WindowReference referenceOf(const WindowSnapshot& window) {
    return {window.processID, window.windowID};
}

// Built anew from each description read, because the comparison takes the window's own resize
// increment into account beside the service's tolerance.
FrameMatch matchFor(const platform::WindowDescription& window) {
    return FrameMatch{window.resizeIncrement, WindowActionService::tolerance};
}

// The tiling window managers of X11, by the names they publish (xmonad calls itself LG3D).
bool tilesItsWindows(const QString& windowManager) {
    static const QStringList tiling{QStringLiteral("i3"),      QStringLiteral("bspwm"), QStringLiteral("herbstluftwm"),
                                    QStringLiteral("xmonad"),  QStringLiteral("LG3D"),  QStringLiteral("dwm"),
                                    QStringLiteral("qtile"),   QStringLiteral("spectrwm"), QStringLiteral("awesome")};
    // Compares whole names in any case: "I3" matches, while a longer name that only contains "dwm"
    // does not.
    return tiling.contains(windowManager, Qt::CaseInsensitive);
}

bool isFinite(const QRectF& r) {
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

QString describe(const QRectF& r) {
    return QStringLiteral("(%1, %2, %3, %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Halves away from zero; sizes at least 1, taken from the exact rectangle, not from the rounded origin.
QRectF whole(double x, double y, double width, double height) {
    // Origin and size are rounded apart: x 10.5 with width 100.4 gives 11 and 100, and a width of
    // 0.3 becomes 1 instead of an empty rectangle.
    return QRectF(std::round(x), std::round(y), std::max(1.0, std::round(width)), std::max(1.0, std::round(height)));
}

// Both axes must match exactly: a window maximised both ways doesn't count as showing a vertical
// maximise.
bool showsMaximized(const platform::WindowDescription& window, bool vertically, bool horizontally) {
    return window.maximizedVertically == vertically && window.maximizedHorizontally == horizontally;
}

// For callers that pass no cancel check, and for a rollback, which has to go on after the caller
// has given up.
WindowActionManaging::Cancelled never() {
    return [] { return false; };
}

} // namespace

// One whole-frame write being confirmed. It is shared between the timer callbacks, so the counts
// survive from one read to the next.
struct WindowActionService::LandingRun {
    WindowSnapshot window;
    QRectF target;
    Cancelled cancelled;
    Done<bool> done;
    int reads = 0;
    // Matching reads since the last mismatch; `reads` counts them all and bounds the wait.
    int inARow = 0;
};

// The same for a single write of either position or size. Of `step.wanted` only the part that the
// step's setting names is used.
struct WindowActionService::SettleRun {
    WindowSnapshot window;
    Step step;
    Cancelled cancelled;
    Done<bool> done;
    int reads = 0;
    int inARow = 0;
};

WindowActionService::WindowActionService(platform::WindowSystem& windows, platform::AccessibilityTrust& trust,
                                         qint64 ownPid, Scheduler scheduler, QObject* parent)
    : QObject(parent)
    , m_windows(windows)
    , m_trust(trust)
    , m_ownPid(ownPid)
    , m_scheduler(std::move(scheduler)) {
    // Without a scheduler from the caller, waits run on Qt timers with the service as context
    // object, so the service's destruction drops them. A scheduler handed in decides itself when
    // the work runs, which lets a caller control the time.
    if (!m_scheduler) {
        m_scheduler = [this](std::chrono::milliseconds delay, std::function<void()> work) {
            QTimer::singleShot(delay, this, std::move(work));
        };
    }
}

WindowActionService::~WindowActionService() = default;

// Every wait of the service goes through here, so the callbacks that capture `this` rely on the
// check below.
void WindowActionService::after(std::chrono::milliseconds delay, std::function<void()> work) {
    // A wait that outlives the service does nothing.
    m_scheduler(delay, [self = QPointer<WindowActionService>(this), work = std::move(work)] {
        if (self)
            work();
    });
}

// Works from its arguments alone and moves nothing. The kinds of arrangement are tried in order: a
// fixed region, the user's selected region, a move to another display, and last the ones that
// depend on the window's present size or position. No value means that no frame can be worked out,
// whatever the reason, so a caller that wants to tell the reasons apart must check for them first.
std::optional<QRectF> WindowActionService::targetFrame(WindowArrangement arrangement,
                                                       const QList<DisplayGeometry>& displays,
                                                       const WindowManagementPreferences& preferences,
                                                       const QRectF& current) {
    if (arrangement == A::restore || !preferences.isValid())
        return std::nullopt;
    // Written as a negated comparison so that a NaN size is turned away along with zero and
    // negative ones.
    if (!isFinite(current) || !(current.width() > 0) || !(current.height() > 0))
        return std::nullopt;
    const std::optional<qsizetype> index = DisplayPlacement::bestDisplayIndex(displays, current);
    if (!index)
        return std::nullopt;
    const QRectF visible = displays[*index].visibleFrame;
    if (!(visible.width() > 0) || !(visible.height() > 0))
        return std::nullopt;

    // The region takes the gap itself, so this returns before the inset below is worked out;
    // applying both would count the gap twice.
    if (const std::optional<NormalizedWindowRegion> region = normalizedRegion(arrangement))
        return region->frame(visible, preferences.gap);
    if (arrangement == A::customRegion) {
        const std::optional<SavedWindowRegion> selected = preferences.selectedRegion();
        if (!selected)
            return std::nullopt;
        return selected->region.frame(visible, preferences.gap);
    }
    if (movesBetweenDisplays(arrangement)) {
        const qsizetype count = displays.size();
        if (count < 2)
            return std::nullopt;
        // Adding the count before the remainder keeps the index from going negative: with three
        // displays, the one before index 0 is (0 - 1 + 3) % 3 = 2, and the one after index 2 is 0.
        const qsizetype target = arrangement == A::previousDisplay ? (*index - 1 + count) % count : (*index + 1) % count;
        const QRectF targetVisible = displays[target].visibleFrame;
        if (!(targetVisible.width() > 0) || !(targetVisible.height() > 0))
            return std::nullopt;
        // Both visible frames are passed because the new place depends on the display the window
        // leaves as well as on the one it enters.
        return DisplayPlacement::frameOnDisplay(current, visible, targetVisible);
    }

    // The gap is held to an eighth of the shorter side, so a large gap can't use up a small
    // display. On a visible frame of 1920 × 1080 the limit is 135; a gap of 10 stays 10 and leaves
    // an area of 1900 × 1060.
    const double inset = std::min(std::max(preferences.gap, 0.0), std::min(visible.width(), visible.height()) / 8);
    const QRectF area = visible.adjusted(inset, inset, -inset, -inset);
    // The size is cut to the area before the position is clamped. The upper bound for x and y is
    // then never below the lower one, and a window hanging over an edge is pushed back inside.
    const double width = std::min(current.width(), area.width());
    const double height = std::min(current.height(), area.height());
    const double x = std::min(std::max(current.x(), area.left()), area.left() + area.width() - width);
    const double y = std::min(std::max(current.y(), area.top()), area.top() + area.height() - height);
    const double areaRight = area.left() + area.width();
    const double areaBottom = area.top() + area.height();

    switch (arrangement) {
    case A::maximize: return whole(area.left(), area.top(), area.width(), area.height());
    case A::almostMaximize: {
        // Five percent is left free on each side: an area at (10, 10) of 1900 × 1060 gives (105,
        // 63, 1710, 954).
        const double dx = 0.05 * area.width();
        const double dy = 0.05 * area.height();
        return whole(area.left() + dx, area.top() + dy, area.width() - 2 * dx, area.height() - 2 * dy);
    }
    case A::maximizeHeight: return whole(x, area.top(), width, area.height());
    case A::maximizeWidth: return whole(area.left(), y, area.width(), height);
    case A::center:
    case A::centerProminently: {
        // The share of the spare height that goes above the window. With 400 to spare, the plain
        // centre leaves 200 above it and the prominent one 140, so the window sits higher.
        const double share = arrangement == A::center ? 0.5 : 0.35;
        return whole(area.left() + area.width() / 2 - width / 2, area.top() + (area.height() - height) * share, width,
                     height);
    }
    case A::smaller:
    case A::larger: {
        // The step is a twentieth of the area, not of the window, so growing and then shrinking
        // gives the same size back as long as no limit is met: in an area of 1000 × 800, a window
        // of 600 × 400 grows to 650 × 440 and shrinks back to 600 × 400.
        const double sign = arrangement == A::larger ? 1 : -1;
        // The minimum itself gives way to an area smaller than it, so the result still fits on a
        // very small display.
        const double minimumWidth = std::min(240.0, area.width());
        const double minimumHeight = std::min(160.0, area.height());
        const double newWidth = std::min(area.width(), std::max(width + sign * 0.05 * area.width(), minimumWidth));
        const double newHeight =
            std::min(area.height(), std::max(height + sign * 0.05 * area.height(), minimumHeight));
        const double centreX = x + width / 2;
        const double centreY = y + height / 2;
        // The window keeps its centre as it changes size, unless that would push it over an edge;
        // then it slides back just far enough to fit.
        const double newX = std::min(std::max(centreX - newWidth / 2, area.left()), areaRight - newWidth);
        const double newY = std::min(std::max(centreY - newHeight / 2, area.top()), areaBottom - newHeight);
        return whole(newX, newY, newWidth, newHeight);
    }
    case A::moveLeft: return whole(area.left(), y, width, height);
    case A::moveRight: return whole(areaRight - width, y, width, height);
    case A::moveTop: return whole(x, area.top(), width, height);
    case A::moveBottom: return whole(x, areaBottom - height, width, height);
    default: return std::nullopt;
    }
}

// Asks the window system anew at each call. None for the service's own process, for an id that no
// longer resolves and for one that now belongs to another process.
std::optional<QRectF> WindowActionService::currentFrame(const WindowSnapshot& window) const {
    if (window.processID == m_ownPid)
        return std::nullopt;
    const std::optional<platform::WindowDescription> found = m_windows.window(window.windowID);
    if (!found || found->pid != window.processID)
        return std::nullopt;
    return QRectF(found->frame);
}

// Brings one setting to its wanted value. When it already holds nothing is written and `done` is
// called before this returns; otherwise it is written once and then only read until it stays.
void WindowActionService::settle(const WindowSnapshot& window, Step step, Cancelled cancelled, Done<bool> done) {
    if (cancelled())
        return done(false);
    const std::optional<platform::WindowDescription> now = m_windows.window(window.windowID);
    if (!now || now->pid != window.processID)
        return done(false);
    const QRectF frame(now->frame);
    const FrameMatch match = matchFor(*now);
    const bool holds = step.setting == Setting::position ? match.positionHolds(frame, step.wanted)
                                                          : match.sizeHolds(frame.size(), step.wanted.size());
    if (holds)
        return done(true);
    // Only the setting of this step is sent; the other is left out of the request, so the window
    // keeps what it has there.
    const auto written = step.setting == Setting::position
                             ? m_windows.moveResize(window.windowID, step.wanted.topLeft().toPoint(), std::nullopt)
                             : m_windows.moveResize(window.windowID, std::nullopt, step.wanted.size().toSize());
    if (!written)
        return done(false);
    // Callbacks and counts move into the shared run here; from now on they are reached through it
    // alone.
    auto run = std::make_shared<SettleRun>(SettleRun{window, step, std::move(cancelled), std::move(done)});
    after(settleInterval, [this, run] { readSettled(run); });
}

// One read of a written setting, repeating itself by timer. The description is fetched again each
// time, so a window that closes or changes owner ends the run at once.
void WindowActionService::readSettled(const std::shared_ptr<SettleRun>& run) {
    if (run->cancelled())
        return run->done(false);
    const std::optional<platform::WindowDescription> now = m_windows.window(run->window.windowID);
    if (!now || now->pid != run->window.processID)
        return run->done(false);
    const QRectF frame(now->frame);
    const bool position = run->step.setting == Setting::position;
    const FrameMatch match = matchFor(*now);
    const bool holds = position ? match.positionHolds(frame, run->step.wanted)
                                : match.sizeHolds(frame.size(), run->step.wanted.size());
    // A mismatch starts the count again, so a value that shows briefly while the window manager is
    // still adjusting isn't taken for the final one. If two in a row were needed, hit, miss, hit,
    // hit would confirm at the fourth read.
    run->inARow = holds ? run->inARow + 1 : 0;
    ++run->reads;
    // Tested before the limit on reads, so the last read allowed can still confirm.
    if (run->inARow >= settledReadsInARow)
        return run->done(true);
    if (run->reads >= settleReads) {
        qCInfo(platform::lcWindowManagement).noquote()
            << (position ? QStringLiteral("Position did not settle: expected %1, observed %2")
                         : QStringLiteral("Size did not settle: expected %1, observed %2"))
                   .arg(position ? QStringLiteral("(%1, %2)").arg(run->step.wanted.x()).arg(run->step.wanted.y())
                                 : QStringLiteral("(%1 × %2)").arg(run->step.wanted.width()).arg(run->step.wanted.height()),
                        describe(frame));
        return run->done(false);
    }
    after(settleInterval, [this, run] { readSettled(run); });
}

// Runs the steps strictly one after another: the next starts only from the callback of the one
// before, once that has held. The first failure or a cancel drops the rest. The list is a copy, so
// taking from it leaves the caller's alone.
void WindowActionService::runSteps(const WindowSnapshot& window, QList<Step> steps, Cancelled cancelled,
                                   Done<bool> done) {
    if (steps.isEmpty())
        return done(true);
    const Step step = steps.takeFirst();
    settle(window, step, cancelled,
           [this, window, steps = std::move(steps), cancelled, done = std::move(done)](bool held) mutable {
               if (!held || cancelled())
                   return done(false);
               runSteps(window, std::move(steps), std::move(cancelled), std::move(done));
           });
}

// Writes a frame and confirms it. `readJustNow` skips the check that the window exists, for a
// caller that has looked it up in the same call; others must leave it false.
void WindowActionService::applyFrame(const WindowSnapshot& window, const QRectF& target, Cancelled cancelled,
                                     Done<bool> done, bool readJustNow) {
    if ((!readJustNow && !currentFrame(window)) || cancelled())
        return done(false);
    // Position and size in one request: the window manager places the whole frame at once, decorations
    // counted, so a hot key moves and resizes a window as fast as the window manager allows. The
    // setting-by-setting writes are kept for a window manager or client that does not take it whole.
    if (!m_windows.moveResize(window.windowID, target.topLeft().toPoint(), target.size().toSize()))
        return writeStepByStep(window, target, std::move(cancelled), std::move(done));
    // An accepted request doesn't prove that the window moved, so success comes only from the
    // reads that follow.
    auto run = std::make_shared<LandingRun>(LandingRun{window, target, std::move(cancelled), std::move(done)});
    after(landingInterval, [this, run] { readLanded(run); });
}

void WindowActionService::readLanded(const std::shared_ptr<LandingRun>& run) {
    if (run->cancelled())
        return run->done(false);
    const std::optional<platform::WindowDescription> now = m_windows.window(run->window.windowID);
    if (!now || now->pid != run->window.processID)
        return run->done(false);
    // Position and size are judged together on one read; a window that has moved but not yet
    // resized counts as a miss.
    run->inARow = matchFor(*now).holds(QRectF(now->frame), run->target) ? run->inARow + 1 : 0;
    ++run->reads;
    if (run->inARow >= landedReadsInARow)
        return run->done(true);
    // Running out of reads isn't a failure yet: the target is tried once more, setting by setting,
    // and that outcome is the one reported.
    if (run->reads >= landingReads)
        return writeStepByStep(run->window, run->target, run->cancelled, run->done);
    after(landingInterval, [this, run] { readLanded(run); });
}

// Puts back a frame together with its state. Both the arrangement itself and its rollback come
// through here, the arrangement with an empty state unless it restores one.
void WindowActionService::applyEarlier(const WindowSnapshot& window, const EarlierFrame& earlier, Cancelled cancelled,
                                        Done<bool> done, bool readJustNow) {
    // Full screen is the whole screen whatever the frame, and that frame is one a plain window can't
    // always take (icewm keeps its title bar on the screen): the state alone is asked for.
    if (earlier.fullScreen)
        return enterFullScreen(window, std::move(cancelled), std::move(done));
    // The frame goes first and the maximised state after it, because a move takes the window out
    // of that state. In the other order the move would undo the maximising.
    applyFrame(
        window, earlier.frame, cancelled,
        [this, window, axes = earlier.maximized, cancelled, done = std::move(done)](bool applied) mutable {
            // Without a maximised axis to restore, the outcome of the move is the final answer;
            // after a failed move the state isn't asked for at all.
            if (!applied || !axes.any())
                return done(applied);
            maximize(window, axes, std::move(cancelled), std::move(done));
        },
        readJustNow);
}

// Asks for exactly these axes and waits until the window reports both as asked.
void WindowActionService::maximize(const WindowSnapshot& window, MaximizedAxes axes, Cancelled cancelled,
                                   Done<bool> done) {
    awaitState(
        window, [axes](const platform::WindowDescription& now) { return showsMaximized(now, axes.vertically, axes.horizontally); },
        [this, window, axes] { return bool(m_windows.maximize(window.windowID, axes.vertically, axes.horizontally)); }, 0,
        std::move(cancelled), std::move(done));
}

void WindowActionService::enterFullScreen(const WindowSnapshot& window, Cancelled cancelled, Done<bool> done) {
    awaitState(
        window, [](const platform::WindowDescription& now) { return now.fullScreen; },
        [this, window] { return bool(m_windows.setFullScreen(window.windowID, true)); }, 0, std::move(cancelled),
        std::move(done));
}

// Waits for a state that the window manager sets on request. It calls itself by timer with `reads`
// one higher, so callers start it at 0. The state is looked at before anything is asked, so a
// window already in it succeeds without a request, and before the limit, so the last read still
// counts.
void WindowActionService::awaitState(const WindowSnapshot& window, std::function<bool(const platform::WindowDescription&)> shows,
                                     std::function<bool()> ask, int reads, Cancelled cancelled, Done<bool> done) {
    if (cancelled())
        return done(false);
    const std::optional<platform::WindowDescription> now = m_windows.window(window.windowID);
    if (!now || now->pid != window.processID)
        return done(false);
    if (shows(*now))
        return done(true);
    // The first call looks at the window too, so it is read up to settleReads + 1 times, with
    // settleReads waits between.
    if (reads >= settleReads)
        return done(false);
    // Asked once; the window manager answers by changing the state, which is read until it shows.
    if (reads == 0 && !ask())
        return done(false);
    after(settleInterval, [this, window, shows = std::move(shows), ask = std::move(ask), reads,
                           cancelled = std::move(cancelled), done = std::move(done)]() mutable {
        awaitState(window, std::move(shows), std::move(ask), reads + 1, std::move(cancelled), std::move(done));
    });
}

// The slower way, taken when the whole-frame request was refused or its result never held long
// enough.
void WindowActionService::writeStepByStep(const WindowSnapshot& window, const QRectF& target, Cancelled cancelled,
                                          Done<bool> done) {
    const std::optional<QRectF> current = currentFrame(window);
    if (!current || cancelled())
        return done(false);
    // The window first fits the target's size, so it never pushes past a screen edge while it moves.
    const QRectF fit(QPointF(), QSizeF(std::min(target.width(), current->width()), std::min(target.height(), current->height())));
    // A window of 800 × 600 bound for 960 × 500 is first made 800 × 500, then moved, then widened
    // to 960 × 500. The position comes once more at the end because the resize may have shifted
    // the window; if it hasn't, that step writes nothing. The first entry carries no position, as
    // a size step ignores it.
    const QList<Step> steps{{Setting::size, fit},
                            {Setting::position, target},
                            {Setting::size, target},
                            {Setting::position, target}};
    runSteps(window, steps, cancelled, [this, window, target, cancelled, done = std::move(done)](bool ok) {
        if (!ok || cancelled())
            return done(false);
        // Each step confirmed only its own setting, so a fresh read checks that position and size
        // hold at the same time.
        const std::optional<platform::WindowDescription> now = m_windows.window(window.windowID);
        if (!now || now->pid != window.processID)
            return done(false);
        done(matchFor(*now).holds(QRectF(now->frame), target));
    });
}

// A frame given here carries no maximised or full-screen state, so the window ends up as a plain
// one at that frame.
void WindowActionService::perform(WindowArrangement action, const WindowSnapshot& window,
                                  const std::optional<SnapPlacement>& snap, const std::optional<QRectF>& frame,
                                  Cancelled cancelled, Done<WindowManagementResult> done) {
    arrange(action, window, snap, frame ? std::optional(EarlierFrame{*frame, {}}) : std::nullopt, std::move(cancelled),
            std::move(done));
}

// The one way into an arrangement, for plain actions, drops, restores and given frames alike. The
// checks run first and change nothing on screen; then a target is chosen, applied, and recorded if
// it held. When several sources are given, `frame` wins over `snap`, and both win over the action.
void WindowActionService::arrange(WindowArrangement action, const WindowSnapshot& window,
                                  const std::optional<SnapPlacement>& snap, const std::optional<EarlierFrame>& frame,
                                  Cancelled cancelled, Done<WindowManagementResult> done) {
    // Calling an empty std::function throws, so it is replaced before the first use.
    if (!cancelled)
        cancelled = never();
    if (cancelled())
        return done(R::notConfirmed);
    // A second request during a running one is refused, not queued. It answers through `done` and
    // not through `finish`, which would clear the flag of the arrangement still running.
    if (m_isArranging)
        return done(R::actionFailed);
    m_isArranging = true;
    // Compared again when the move is over: a difference means that the history was reset
    // meanwhile.
    const int generation = m_historyGeneration;
    // From here on every way out must go through this, or the service would refuse all later
    // arrangements. The flag is cleared before the caller is told, so `done` may start the next
    // arrangement itself.
    auto finish = [this, done](WindowManagementResult result) {
        m_isArranging = false;
        done(result);
    };

    if (!m_trust.isTrusted())
        return finish(R::permissionRequired);
    const std::optional<platform::ProcessState> process = m_windows.process(window.processID);
    if (!process || process->terminated)
        return finish(R::applicationUnavailable);
    const std::optional<platform::WindowDescription> described = m_windows.window(window.windowID);
    // A window that reports no application id can't be matched against the exclusions and goes on.
    if (described && !described->applicationId.isEmpty() &&
        m_preferences.excludedBundleIDs.contains(described->applicationId))
        return finish(R::applicationExcluded);
    if (window.processID == m_ownPid)
        return finish(R::actionUnsupported);
    // On X11 the window's id is the handle to move it by: it resolves or the window is gone.
    const WindowReference reference = referenceOf(window);
    // An id may be given to a new window after the old one closed, so a different owner counts as
    // gone, and the frame kept for the old window is dropped.
    if (!described || described->pid != window.processID) {
        m_previousFrames.remove(reference);
        return finish(R::windowUnavailable);
    }
    const QRectF current(described->frame);
    if (!(current.width() > 0) || !(current.height() > 0))
        return finish(R::frameUnavailable);
    // A maximised or full-screen window is taken out of that state to be arranged (the move itself
    // does it); Restore and a rollback put it back.
    const EarlierFrame before{current, MaximizedAxes{described->maximizedVertically, described->maximizedHorizontally},
                              described->fullScreen};
    // Frames given by the caller also arrive under this action and need no saved region, so only a
    // plain request is refused.
    if (action == A::customRegion && !frame && !snap && !m_preferences.selectedRegion())
        return finish(R::noCustomRegion);

    // A press continues the cycle only if it repeats the last action and the window still sits
    // where that put it. Once the user has moved or resized the window beyond the tolerance, the
    // same press starts again at the first member.
    const auto cycle = m_cycles.constFind(reference);
    const bool continues = m_preferences.cyclesRepeatedHalves && cycle != m_cycles.cend() && cycle->action == action &&
                           matchFor(*described).holds(current, cycle->frame) && !snap && !frame;
    const QList<WindowArrangement> members = cycleMembers(action);
    // Wraps at the end: with three members, index 2 is followed by 0. A fresh press takes index 0,
    // so the list of members must not be empty.
    const int index = continues ? (cycle->index + 1) % int(members.size()) : 0;
    const WindowArrangement used = m_preferences.cyclesRepeatedHalves ? members[index] : action;

    QRectF target;
    MaximizedAxes restoredState;
    bool restoredFullScreen = false;
    if (frame) {
        target = frame->frame;
        restoredState = frame->maximized;
        restoredFullScreen = frame->fullScreen;
    } else if (snap) {
        target = snap->frame;
    } else if (action == A::restore) {
        // The values are copied out at once, as the record itself is removed only after the
        // restore has been confirmed.
        const auto previous = m_previousFrames.constFind(reference);
        if (previous == m_previousFrames.cend())
            return finish(R::noPreviousFrame);
        target = previous->frame;
        restoredState = previous->maximized;
        restoredFullScreen = previous->fullScreen;
    } else {
        const QList<DisplayGeometry> displays = DisplayGeometry::currentDisplays(m_windows);
        if (displays.isEmpty())
            return finish(R::displayUnavailable);
        // Asked here because targetFrame has the same empty answer for a single display as for an
        // unusable one, and the caller is to learn the difference.
        if (movesBetweenDisplays(action) && displays.size() < 2)
            return finish(R::noNextDisplay);
        const std::optional<QRectF> computed = targetFrame(used, displays, m_preferences, current);
        if (!computed)
            return finish(R::displayUnavailable);
        target = *computed;
    }

    // A difference of up to 1 in width or height doesn't count as resizing, so a window of fixed
    // size can still be moved: from 800 to 801 passes, from 800 to 802 needs the right to resize.
    const bool resizes = std::abs(target.width() - current.width()) > 1 || std::abs(target.height() - current.height()) > 1;
    // A maximised window's allowed actions are those of the maximised state: xfwm4 and marco leave
    // out moving and resizing until it is taken out of it, which the arrangement does first. Whether
    // the window then takes its frame is confirmed as for any other.
    const bool enlarged = before.maximized.any() || before.fullScreen;
    if (!enlarged && (!described->canMove || (resizes && !described->canResize)))
        return finish(R::actionUnsupported);
    // Already there (the same half pressed again): nothing moves, so the frame to go back to stays the
    // one from before the arrangement that did. A window with no such record gets its own frame, as
    // a batch's undo needs one for every window it placed.
    const bool movesNothing = !enlarged && matchFor(*described).holds(current, target);

    // The callback works on copies of the values above, since it usually runs long after this call
    // has returned.
    applyEarlier(window, EarlierFrame{target, restoredState, restoredFullScreen}, cancelled,
               [=, this](bool applied) {
                   // Three ways to fail: the frame didn't hold, the caller gave up, or the history
                   // was reset during the move. In the last two the window may well be at its
                   // target, and it is still put back.
                   if (!applied || cancelled() || generation != m_historyGeneration) {
                       // A tiling manager ignores the request for a window of its layout: said as such,
                       // not as a frame that could not be confirmed.
                       const R failure = !applied && !cancelled() && generation == m_historyGeneration &&
                                                 tilesItsWindows(m_windows.windowManagerName())
                                             ? R::tiledByWindowManager
                                             : R::notConfirmed;
                       // Put back whatever the caller does meanwhile: a window left half-moved is worse
                       // than a late answer.
                       applyEarlier(window, before, never(), [finish, failure](bool) { finish(failure); });
                       return;
                   }
                   // A restore uses up its record: a second one in a row finds no previous frame,
                   // and the next press of any arrangement begins a new cycle.
                   if (action == A::restore) {
                       m_previousFrames.remove(reference);
                       m_cycles.remove(reference);
                       return finish(R::restored);
                   }
                   const bool keepsEarlier = movesNothing && !snap && m_previousFrames.contains(reference);
                   // Within a cycle the frame from before its first press is kept: moving from F0
                   // to F1 and on to F2 by the same key still restores F0. Another action pressed
                   // at F1 records F1 instead. A drop records the frame from before the drag,
                   // because by now the window has been dragged away from it.
                   if (!continues && !keepsEarlier)
                       m_previousFrames.insert(reference, snap ? EarlierFrame{snap->originalFrame, {}} : before);
                   // The target is stored, not the frame observed, so the next press compares the
                   // window with what was asked for.
                   m_cycles.insert(reference, CycleState{action, index, target});
                   // Past the limit the history isn't trimmed by age but emptied, except for the
                   // window just arranged. Its two records are copied first, as clearing would
                   // destroy them.
                   if (m_previousFrames.size() > historyLimit) {
                       const EarlierFrame kept = m_previousFrames.value(reference);
                       const CycleState keptCycle = m_cycles.value(reference);
                       m_previousFrames.clear();
                       m_cycles.clear();
                       m_previousFrames.insert(reference, kept);
                       m_cycles.insert(reference, keptCycle);
                   }
                   finish(R::arranged);
               },
               // Read above in this same call, so the frame is asked for at once.
               true);
}

// The whole frame has to lie within one display's visible frame; touching its edges is allowed. A
// frame that spans two displays is refused even when all of it could be seen.
bool WindowActionService::liesOnADisplay(const QRectF& frame) const {
    if (!isFinite(frame) || !(frame.width() > 0) || !(frame.height() > 0))
        return false;
    const QList<DisplayGeometry> displays = DisplayGeometry::currentDisplays(m_windows);
    return std::any_of(displays.cbegin(), displays.cend(),
                       [&frame](const DisplayGeometry& display) { return display.visibleFrame.contains(frame); });
}

void WindowActionService::moveToFrame(const WindowSnapshot& window, const QRectF& frame, Cancelled cancelled,
                                      Done<WindowManagementResult> done) {
    moveToEarlier(window, EarlierFrame{frame, {}}, std::move(cancelled), std::move(done));
}

// A frame remembered from earlier may belong to a display that has since gone, so it is checked
// against the displays there are now. The action passed on serves as a label for the cycle record,
// as the given frame decides the target.
void WindowActionService::moveToEarlier(const WindowSnapshot& window, const EarlierFrame& earlier, Cancelled cancelled,
                                        Done<WindowManagementResult> done) {
    if (!liesOnADisplay(earlier.frame))
        return done(R::displayUnavailable);
    arrange(A::customRegion, window, std::nullopt, earlier, std::move(cancelled), std::move(done));
}

// Independent of the arranging flag, so a window can be activated while an arrangement runs. Its
// checks run in a similar order, but excluded applications are not turned away here.
void WindowActionService::activate(const WindowSnapshot& window, Cancelled cancelled,
                                   Done<WindowActivationResult> done) {
    using Activation = WindowActivationResult;
    if (!cancelled)
        cancelled = never();
    if (window.processID == m_ownPid)
        return done(Activation::actionFailed);
    if (!m_trust.isTrusted())
        return done(Activation::permissionRequired);
    const std::optional<platform::ProcessState> process = m_windows.process(window.processID);
    if (!process || process->terminated)
        return done(Activation::applicationUnavailable);
    const std::optional<platform::WindowDescription> described = m_windows.window(window.windowID);
    if (!described || described->pid != window.processID) {
        m_previousFrames.remove(referenceOf(window));
        return done(Activation::windowUnavailable);
    }
    // The window manager restores a minimised window and shows a hidden one as it activates it.
    if (!m_windows.activate(window.windowID))
        return done(Activation::actionFailed);
    // The request has already gone out, so a cancel at this point only gives up the confirmation;
    // the window may still come to the front.
    if (cancelled())
        return done(Activation::notConfirmed);
    confirmActivation(window, 1, std::move(cancelled), std::move(done));
}

// `test` counts the looks at the active window and starts at 1. The first look comes at once, so a
// window that already has the focus is confirmed without waiting.
void WindowActionService::confirmActivation(const WindowSnapshot& window, int test, Cancelled cancelled,
                                            Done<WindowActivationResult> done) {
    if (cancelled())
        return done(WindowActivationResult::notConfirmed);
    if (m_windows.activeWindow() == window.windowID)
        return done(WindowActivationResult::activated);
    after(settleInterval, [this, window, test, cancelled = std::move(cancelled), done = std::move(done)]() mutable {
        // The limit is checked after the wait and without another look: if activationTests were 3,
        // there would be three looks and three waits before the answer.
        if (test >= activationTests)
            return done(WindowActivationResult::notConfirmed);
        confirmActivation(window, test + 1, std::move(cancelled), std::move(done));
    });
}

// Looks only at the records, so it can be true for a window that has closed since.
bool WindowActionService::hasPreviousFrame(const WindowSnapshot& window) const {
    return m_previousFrames.contains(referenceOf(window));
}

std::optional<EarlierFrame> WindowActionService::previousFrame(const WindowSnapshot& window) const {
    const auto found = m_previousFrames.constFind(referenceOf(window));
    if (found == m_previousFrames.cend())
        return std::nullopt;
    return *found;
}

// Needs both records: the previous frame for the size and the cycle's for where the window was
// put. A window arranged from 800 × 600 into a half of 960 × 1080 gives back 800 × 600, as long as
// it still sits at that half.
std::optional<QSizeF> WindowActionService::dragRestoreSize(const WindowSnapshot& window) const {
    const WindowReference reference = referenceOf(window);
    const auto previous = m_previousFrames.constFind(reference);
    const auto cycle = m_cycles.constFind(reference);
    if (previous == m_previousFrames.cend() || cycle == m_cycles.cend())
        return std::nullopt;
    if (window.processID == m_ownPid)
        return std::nullopt;
    const std::optional<platform::WindowDescription> now = m_windows.window(window.windowID);
    if (!now || now->pid != window.processID)
        return std::nullopt;
    const QRectF current(now->frame);
    const FrameMatch near{now->resizeIncrement, dragTolerance};
    // The wider drag tolerance decides both questions. A window no longer at its arranged frame
    // has been placed by the user and keeps its size; one that matches its previous frame as well
    // has nothing to get back.
    if (!near.holds(current, cycle->frame) || near.holds(current, previous->frame))
        return std::nullopt;
    return previous->frame.size();
}

// Drops both records together, so that neither a restore nor a cycle can refer to the window
// afterwards.
void WindowActionService::forget(const WindowReference& reference) {
    m_previousFrames.remove(reference);
    m_cycles.remove(reference);
}

void WindowActionService::forgetWindow(const WindowSnapshot& window) {
    forget(referenceOf(window));
}

// The new generation makes a running arrangement fail its check at the end and roll back, so it
// can't write into the emptied history. The arranging flag is left to that arrangement to clear.
void WindowActionService::resetHistory() {
    ++m_historyGeneration;
    m_previousFrames.clear();
    m_cycles.clear();
}

// Cycle positions and their frames were worked out with the old gap and regions, so they end here.
// The previous frames stay, and a window arranged before the change can still be restored.
void WindowActionService::updatePreferences(const WindowManagementPreferences& preferences) {
    if (!preferences.isValid())
        return;
    m_preferences = preferences;
    m_cycles.clear();
}

void WindowActionService::requestAccessibilityPermission() {
    m_trust.requestTrust();
}

} // namespace talvorn
