/*
 * Opens a palette of layouts when the pointer is on another application's title bar and carries
 * out the choice made there. Global input events lead through handleEvent and titleBarAt to
 * showPalette; a click in the palette comes back through choose and perform, which either tucks
 * the window to an edge or passes a snapshot to the arrange callback. The palette and its target
 * are set and cleared together. One ticker serves both the open palette and the tucked windows,
 * and stops when there are neither. Screen changes and quitting restore the tucked windows.
 */
#include "TALVORN/windows/extras/WindowExtrasController.h"

#include "TALVORN/kit/KitWindowShape.h"

#include "TALVORN/windows/extras/WindowPaletteView.h"
#include "TALVORN/windows/extras/WindowSlide.h"
#include "platform/defaults/Defaults.h"
#include "platform/input/GlobalInput.h"
#include "platform/windows/WindowSystem.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>

namespace talvorn {

using platform::InputEvent;
using Trigger = WindowExtrasPreferences::PaletteTrigger;

namespace {

// Steady time, so a change of the system clock cannot stretch or cut short a wait. The values mean
// something only as differences.
double monotonicSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

WindowExtrasController::WindowExtrasController(platform::Defaults& defaults, platform::WindowSystem& windows,
                                               platform::GlobalInput& input, qint64 ownProcessID)
    : WindowExtrasController(defaults, windows, input, ownProcessID, Timing{}, Clock(&monotonicSeconds)) {}

// Timing and clock are passed in so that they can be controlled from outside; an empty clock falls
// back to the steady one.
WindowExtrasController::WindowExtrasController(platform::Defaults& defaults, platform::WindowSystem& windows,
                                               platform::GlobalInput& input, qint64 ownProcessID,
                                               Timing timing, Clock clock)
    : m_defaults(defaults)
    , m_windows(windows)
    , m_input(input)
    , m_ownProcessID(ownProcessID)
    , m_timing(timing)
    , m_clock(clock ? std::move(clock) : Clock(&monotonicSeconds)) {
    // Must come before refreshMonitor at the end, which decides from the preferences whether to
    // listen for input at all.
    readStoredPreferences();

    m_ticker.setInterval(m_timing.tick);
    connect(&m_ticker, &QTimer::timeout, this, &WindowExtrasController::tick);
    m_hoverTask.setSingleShot(true);
    m_hoverTask.setInterval(m_timing.restWait);
    connect(&m_hoverTask, &QTimer::timeout, this, [this] {
        // Copied before the reset, because the target is used after the member has been cleared.
        const auto target = m_restTarget;
        m_restTarget.reset();
        if (!target || m_palette)
            return;
        // The pointer may have moved on during the wait, so it must still be within 3 points of
        // the strip found at the start.
        if (target->second.adjusted(-3, -3, 3, 3).contains(m_input.pointerLocation().toPoint()))
            showPalette(target->first, target->second);
    });

    // A changed screen layout or the application quitting puts every tucked window back at once.
    const auto watchScreen = [this](QScreen* screen) {
        // Both signals are needed: the usable area can change while the screen's geometry stays
        // the same, for instance when a desktop panel appears.
        connect(screen, &QScreen::geometryChanged, this, &WindowExtrasController::restoreAllInstantly);
        connect(screen, &QScreen::availableGeometryChanged, this,
                &WindowExtrasController::restoreAllInstantly);
    };
    // Screens exist only with a GUI application; under a plain core application this block is
    // skipped and only the quit signal below is connected.
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        for (QScreen* screen : QGuiApplication::screens())
            watchScreen(screen);
        connect(application, &QGuiApplication::screenAdded, this, [this, watchScreen](QScreen* screen) {
            watchScreen(screen);
            restoreAllInstantly();
        });
        connect(application, &QGuiApplication::screenRemoved, this,
                &WindowExtrasController::restoreAllInstantly);
    }
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                &WindowExtrasController::restoreAllInstantly);

    restoreLeftoversFromLastRun();
    refreshMonitor();
}

// The slides are held by guarded pointers, as one may already be gone. The palette has no parent
// widget, so it is deleted here; closePalette clears the pointer, so a panel already due for
// deletion is not deleted twice.
WindowExtrasController::~WindowExtrasController() {
    for (const QPointer<WindowSlide>& slide : std::as_const(m_slides)) {
        if (slide)
            slide->cancel();
    }
    delete m_palette;
}

// Missing or undecodable data leaves the current preferences in place. No change signal is
// emitted.
void WindowExtrasController::readStoredPreferences() {
    const std::optional<QByteArray> stored =
        m_defaults.data(QString::fromLatin1(WindowExtrasPreferences::storageKey));
    if (!stored)
        return;
    if (const auto read = WindowExtrasPreferences::decode(*stored))
        m_preferences = *read;
}

// Updates memory and tells listeners; it does not write to the settings store.
void WindowExtrasController::publishPreferences(const WindowExtrasPreferences& preferences) {
    if (preferences == m_preferences)
        return;
    m_preferences = preferences;
    Q_EMIT preferencesChanged();
}

void WindowExtrasController::setMessage(std::optional<QString> message) {
    if (message == m_message)
        return;
    m_message = std::move(message);
    Q_EMIT messageChanged();
}

// The availability callback, when set, replaces the window system's own answer.
bool WindowExtrasController::isAvailable() const {
    return m_isAvailable ? m_isAvailable() : m_windows.canManageWindows();
}

std::optional<QRect> WindowExtrasController::windowFrame(quint32 window) const {
    const auto description = m_windows.window(window);
    if (!description)
        return std::nullopt;
    return description->frame;
}

// Pairs each display's full frame with its work area: paletteOrigin finds the screen by the first
// and keeps the panel inside the second.
QList<std::pair<QRect, QRect>> WindowExtrasController::screenRects() const {
    QList<std::pair<QRect, QRect>> rects;
    for (const platform::DisplayArea& display : m_windows.displays())
        rects.append({display.frame, display.workArea});
    return rects;
}

void WindowExtrasController::startTicker() {
    if (!m_ticker.isActive())
        m_ticker.start();
}

// The palette goes first because tickPalette may close it; the check at the end then stops the
// ticker in the same pass if no window is tucked either.
void WindowExtrasController::tick() {
    const QPointF pointer = m_input.pointerLocation();
    if (m_palette && m_paletteTarget)
        tickPalette(pointer);
    const bool pressed = m_input.isMouseButtonPressed();
    ++m_ticks;
    tickTucked(pointer, pressed);
    if (!m_palette && m_tucked.isEmpty())
        m_ticker.stop();
}

// The palette.

void WindowExtrasController::refreshMonitor() {
    // The old monitor goes first, so calling this again after a preference change never leaves two
    // listening.
    m_monitor.reset();
    if (!m_preferences.greenButtonPalette) {
        closePalette();
        return;
    }
    auto monitor = m_input.monitor(
        platform::InputEventMask::of({InputEvent::Kind::leftMouseDown, InputEvent::Kind::rightMouseDown,
                                      InputEvent::Kind::mouseMoved, InputEvent::Kind::modifiersChanged}),
        [guard = QPointer<WindowExtrasController>(this)](const InputEvent& event) {
            // An event delivered after the controller is destroyed is dropped.
            if (guard)
                guard->handleEvent(event);
        });
    if (monitor)
        m_monitor = std::move(*monitor);
}

// Timer and target are cleared together, so no stale target outlives its wait.
void WindowExtrasController::cancelRestWait() {
    m_hoverTask.stop();
    m_restTarget.reset();
}

// Gives the window whose title bar is under the point, with a small strip around the pointer. The
// list runs front to back, and the first window containing the point decides: a title bar covered
// by another window, even one of this application's own, is not found.
std::optional<std::pair<quint32, QRect>> WindowExtrasController::titleBarAt(QPointF point) const {
    const auto windows = m_windows.visibleWindows();
    if (!windows)
        return std::nullopt;
    for (const platform::WindowDescription& window : *windows) {
        if (!QRectF(window.frame).contains(point))
            continue;
        if (window.pid == 0 || window.pid == m_ownProcessID)
            return std::nullopt;
        // A window lower than the title bar height counts as title bar over its whole height.
        const QRect band(window.frame.left(), window.frame.top(), window.frame.width(),
                         std::min(titleBarHeight, window.frame.height()));
        if (!QRectF(band).contains(point))
            return std::nullopt;
        // The part of the title bar under the pointer stands in for the button the palette hangs from.
        const QRect button = QRect(int(point.x()) - 12, band.top(), 24, band.height()).intersected(band);
        // The strip is 24 wide around the pointer and cut to the window: with the window's left
        // edge at 100 and the pointer at 105, it starts at 100 instead of 93 and is 17 wide.
        return std::pair{window.id, button};
    }
    return std::nullopt;
}

void WindowExtrasController::handleEvent(const InputEvent& event) {
    switch (event.kind) {
    case InputEvent::Kind::leftMouseDown:
        closePalette();
        cancelRestWait();
        return;
    case InputEvent::Kind::rightMouseDown: {
        cancelRestWait();
        // With the other triggers a right click only dismisses an open palette.
        if (m_preferences.paletteTrigger != Trigger::rightClick) {
            closePalette();
            return;
        }
        // Any right click while the palette is open closes it, with or without Shift.
        if (m_palette) {
            closePalette();
            return;
        }
        // Window managers open their own window menu on a plain right click of the title bar, and the
        // next click would close both: the palette takes the Shift+right click, which they leave alone.
        if (!event.modifiers.contains(platform::InputModifiers::shift)) {
            closePalette();
            return;
        }
        if (!isAvailable()) {
            closePalette();
            return;
        }
        const auto hit = titleBarAt(m_input.pointerLocation());
        if (!hit) {
            closePalette();
            return;
        }
        showPalette(hit->first, hit->second);
        return;
    }
    case InputEvent::Kind::mouseMoved:
    case InputEvent::Kind::modifiersChanged: {
        // An open palette keeps its target while the pointer travels; tickPalette decides when it
        // has strayed too far.
        if (m_palette || m_preferences.paletteTrigger == Trigger::rightClick)
            return;
        if (m_preferences.paletteTrigger == Trigger::option &&
            !event.modifiers.contains(platform::InputModifiers::alt)) {
            cancelRestWait();
            return;
        }
        // The hit test reads the window list, too costly for every pointer move, so tests are
        // spaced apart. The cheap modifier check above comes first, so letting go of Alt is
        // noticed without delay.
        const double now = m_clock();
        if (now - m_lastHitTest <= m_timing.hitTestSpacing)
            return;
        m_lastHitTest = now;
        const auto hit = isAvailable() ? titleBarAt(m_input.pointerLocation()) : std::nullopt;
        if (!hit) {
            cancelRestWait();
            return;
        }
        if (m_preferences.paletteTrigger == Trigger::option) {
            showPalette(hit->first, hit->second);
            return;
        }
        // A running wait keeps its first target and is not restarted by further moves. If the
        // pointer has left that strip by the end, nothing opens, and a later move starts a new
        // wait.
        if (m_hoverTask.isActive())
            return;
        m_restTarget = hit;
        m_hoverTask.start();
        return;
    }
    default:
        return;
    }
}

// Places the panel 10 left of the strip and 6 below it, then keeps it 4 inside the usable area of
// the screen holding the strip's center. A strip at (100, 0) of 24 × 28 gives (90, 34); at x = 2
// the result -8 is raised to 4. The right and bottom limits are applied last, so they win when the
// panel is too large. With no matching screen the position stays unclamped.
QPoint WindowExtrasController::paletteOrigin(const QRect& button, const QSize& size,
                                             const QList<std::pair<QRect, QRect>>& screens) {
    const QRectF area(button);
    double x = area.left() - 10;
    double y = area.bottom() + 6;
    for (const auto& [frame, visible] : screens) {
        if (!QRectF(frame).contains(area.center()))
            continue;
        const QRectF usable(visible);
        x = std::min(std::max(x, usable.left() + 4), usable.right() - size.width() - 4);
        y = std::min(std::max(y, usable.top() + 4), usable.bottom() - size.height() - 4);
        break;
    }
    return {int(std::round(x)), int(std::round(y))};
}

void WindowExtrasController::showPalette(quint32 window, const QRect& button) {
    // Guarantees a single panel and a fresh away time.
    closePalette();
    const auto description = m_windows.window(window);
    const QString appName =
        description && !description->ownerName.isEmpty() ? description->ownerName : QStringLiteral("Window");
    const bool multipleDisplays = m_windows.displays().size() > 1;
    // Never takes the focus: keys keep going to the application that had it, and the first click on
    // a layout acts at once.
    auto* panel = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                           Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint);
    panel->setAttribute(Qt::WA_ShowWithoutActivating);
    panel->setAttribute(Qt::WA_TranslucentBackground);
    KitWindowShape::apply(*panel, WindowPaletteView::cornerRadius);
    panel->setAccessibleName(QStringLiteral("Window layouts"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* view =
        new WindowPaletteView(appName, multipleDisplays,
                              [guard = QPointer<WindowExtrasController>(this)](const WindowPaletteChoice& c) {
                                  if (guard)
                                      guard->choose(c);
                              });
    layout->addWidget(view);
    // The clamp in paletteOrigin needs the final size, so the panel is sized before it is moved,
    // and moved before it is shown.
    panel->adjustSize();
    panel->move(paletteOrigin(button, panel->size(), screenRects()));
    panel->show();
    m_palette = panel;
    m_paletteTarget = std::pair{window, button};
    m_paletteAwaySince.reset();
    startTicker();
}

// May run inside a click handler of the panel itself, by way of choose, so the panel is hidden now
// and deleted later by the event loop. Clearing the pointer at once makes the rest of the
// controller treat it as closed.
void WindowExtrasController::closePalette() {
    if (m_palette) {
        m_palette->hide();
        m_palette->deleteLater();
    }
    m_palette = nullptr;
    m_paletteTarget.reset();
    m_paletteAwaySince.reset();
}

void WindowExtrasController::tickPalette(QPointF pointer) {
    const QRectF button(m_paletteTarget->second);
    const QRectF zone = QRectF(m_palette->geometry()).adjusted(-12, -12, 12, 12);
    // Reaches from the strip down to the panel, so the pointer can cross the gap. With the strip's
    // bottom at 28 and the panel's top at 34, the zone starts at 22 and the height is 22 - 28 + 12
    // = 6.
    const QRectF bridge(button.left(), button.bottom(), 1, zone.top() - button.bottom() + 12);
    const QRectF corridor = button.united(bridge);
    const bool near = zone.contains(pointer) || button.adjusted(-6, -6, 6, 6).contains(pointer) ||
                      corridor.adjusted(-8, 0, 8, 0).contains(pointer);
    if (near) {
        m_paletteAwaySince.reset();
        return;
    }
    // The first tick outside only notes the time. The palette closes once the pointer has stayed
    // away longer than the allowed time, and any return before that starts the count afresh.
    const double now = m_clock();
    if (!m_paletteAwaySince)
        m_paletteAwaySince = now;
    else if (now - *m_paletteAwaySince > m_timing.paletteAway)
        closePalette();
}

void WindowExtrasController::choose(const WindowPaletteChoice& choice) {
    if (!m_paletteTarget)
        return;
    // Read before closePalette, which clears the target. A second choice from the same panel then
    // finds no target and is ignored.
    const quint32 window = m_paletteTarget->first;
    closePalette();
    // Runs from the event loop, after the panel's click handler has returned. With `this` as
    // context, it is dropped if the controller is destroyed first.
    QTimer::singleShot(0, this, [this, choice, window] { perform(choice, window); });
}

// The choice holds either an edge or an arrangement. Only the window's number was kept while the
// palette was open, so its description is read afresh; a window that has since left the list gets
// a message instead of an arrangement.
void WindowExtrasController::perform(const WindowPaletteChoice& choice, quint32 window) {
    if (const auto* edge = std::get_if<TuckEdge>(&choice.value)) {
        const auto description = m_windows.window(window);
        tuckElement(window, description ? description->pid : 0, *edge);
        return;
    }
    const auto snapshot = windowSnapshot(window);
    if (!snapshot) {
        setMessage(QStringLiteral("That window can't be arranged from here."));
        return;
    }
    if (m_arrange)
        m_arrange(std::get<WindowArrangement>(choice.value), *snapshot);
}

// Searches the visible windows only, and skips this application's own and those without a known
// process. An unreadable list gives none, the same as a window not found.
std::optional<WindowSnapshot> WindowExtrasController::windowSnapshot(quint32 window) const {
    const auto windows = m_windows.visibleWindows();
    if (!windows)
        return std::nullopt;
    for (const platform::WindowDescription& description : *windows) {
        if (description.id != window || description.pid <= 0 || description.pid == m_ownProcessID)
            continue;
        WindowSnapshot snapshot;
        snapshot.windowID = description.id;
        snapshot.ownerName = description.ownerName;
        snapshot.title = description.title;
        snapshot.processID = qint32(description.pid);
        snapshot.bounds = QRectF(description.frame);
        return snapshot;
    }
    return std::nullopt;
}

} // namespace talvorn
