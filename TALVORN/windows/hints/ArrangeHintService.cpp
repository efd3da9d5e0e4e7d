/*
 * Turns held modifiers into a floating list of shortcuts. update() stores the entries and the
 * modifier set to wait for, then starts or stops the input monitor. The monitor feeds handle(),
 * which starts m_pending; its timeout calls showPanel(), and m_hideTask later closes the panel. A
 * key press or a different modifier set cancels the wait and hides the panel. The pointer and
 * screen areas come in root pixels while the panel is placed in Qt's points, so areas are
 * converted before placing it.
 */
#include "TALVORN/windows/hints/ArrangeHintService.h"

#include "TALVORN/kit/KitLayouts.h"
#include "TALVORN/kit/KitWindowShape.h"
#include "TALVORN/windows/hints/ArrangeHintView.h"

#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QScreen>
#include <QVBoxLayout>
#include <cmath>
#include <map>

namespace talvorn {

using platform::InputEvent;
using platform::InputModifiers;

ArrangeHintService::ArrangeHintService(platform::GlobalInput& input)
    : ArrangeHintService(input, Delays{}, {}) {}

ArrangeHintService::ArrangeHintService(platform::GlobalInput& input, Delays delays, ScreenAreas screens)
    : m_input(input)
    , m_delays(delays)
    , m_screens(std::move(screens)) {
    m_pending.setSingleShot(true);
    m_pending.setInterval(m_delays.beforeShowing);
    connect(&m_pending, &QTimer::timeout, this, &ArrangeHintService::showPanel);
    m_hideTask.setSingleShot(true);
    m_hideTask.setInterval(m_delays.beforeHiding);
    connect(&m_hideTask, &QTimer::timeout, this, &ArrangeHintService::hidePanel);
}

// The panel is a top-level widget without a parent, so it is deleted here; if it was never shown
// the pointer is null and the delete does nothing.
ArrangeHintService::~ArrangeHintService() {
    stop();
    delete m_panel;
}

// Walks the arrangements rather than the hash, because QHash iterates in no fixed order.
// Arrangements without a shortcut are skipped and do not count towards the cap.
QList<ArrangeHintService::Entry>
ArrangeHintService::makeEntries(const QHash<WindowArrangement, KeyboardShortcut>& shortcuts) {
    QList<Entry> entries;
    for (WindowArrangement arrangement : allWindowArrangements()) {
        const auto found = shortcuts.constFind(arrangement);
        if (found == shortcuts.cend())
            continue;
        entries.append({arrangement, *found});
        if (entries.size() == mostEntries)
            break;
    }
    return entries;
}

// Counts how often each modifier set occurs. If set 3 occurs twice and set 5 three times, 3 leads
// first and 5 then replaces it; at two each, 3 stays.
ShortcutModifiers
ArrangeHintService::holdModifiers(const QHash<WindowArrangement, KeyboardShortcut>& shortcuts) {
    std::map<quint64, int> counts;
    for (const KeyboardShortcut& shortcut : shortcuts)
        ++counts[shortcut.modifiers.rawValue];
    std::optional<std::pair<quint64, int>> best;
    // Ascending raw numbers, so only a strictly higher count replaces the winner.
    for (const auto& [raw, count] : counts) {
        if (!best || count > best->second)
            best = {raw, count};
    }
    return best ? ShortcutModifiers(best->first) : ShortcutModifiers();
}

// Only these four flags are carried over, so whatever else the event's modifiers hold has no
// influence on the exact comparison in handle().
ShortcutModifiers ArrangeHintService::shortcutModifiers(InputModifiers modifiers) {
    quint64 raw = 0;
    if (modifiers.contains(InputModifiers::super))
        raw |= ShortcutModifiers::command;
    if (modifiers.contains(InputModifiers::alt))
        raw |= ShortcutModifiers::option;
    if (modifiers.contains(InputModifiers::control))
        raw |= ShortcutModifiers::control;
    if (modifiers.contains(InputModifiers::shift))
        raw |= ShortcutModifiers::shift;
    return ShortcutModifiers(raw);
}

void ArrangeHintService::update(const QHash<WindowArrangement, KeyboardShortcut>& shortcuts) {
    m_entries = makeEntries(shortcuts);
    m_hold = holdModifiers(shortcuts);
    // An empty modifier set must not arm the monitor: releasing every modifier would match it in
    // handle() and bring up the panel.
    if (m_entries.isEmpty() || m_hold.rawValue == 0) {
        stop();
        return;
    }
    startMonitoring();
}

void ArrangeHintService::startMonitoring() {
    // A later update keeps the running monitor, since handle() and showPanel() read m_hold and
    // m_entries afresh.
    if (m_monitor)
        return;
    // One global monitor sees the keys of every window, this application's included, and lets every
    // event through: the hints need no second, local one.
    auto monitor = m_input.monitor(
        platform::InputEventMask::of({InputEvent::Kind::keyDown, InputEvent::Kind::modifiersChanged}),
        [guard = QPointer<ArrangeHintService>(this)](const InputEvent& event) {
            if (guard)
                guard->handle(event);
        });
    // When no monitor could be had, m_monitor stays null, isWatching() answers false and the next
    // update() tries again.
    if (monitor)
        m_monitor = std::move(*monitor);
}

void ArrangeHintService::handle(const InputEvent& event) {
    switch (event.kind) {
    case InputEvent::Kind::keyDown:
        // The wait does not resume by itself after a key press, even with the modifiers still
        // down; it takes another modifier event.
        m_pending.stop();
        hidePanel();
        return;
    case InputEvent::Kind::modifiersChanged:
        if (shortcutModifiers(event.modifiers) == m_hold) {
            // A repeated report of the same set must neither restart the wait nor rebuild a panel
            // that is already up.
            if (m_pending.isActive() || isPanelVisible())
                return;
            m_pending.start();
            return;
        }
        m_pending.stop();
        hidePanel();
        return;
    default:
        return;
    }
}

bool ArrangeHintService::isPanelVisible() const {
    return m_panel && m_panel->isVisible();
}

namespace {

// A screen's own area in root pixels: Qt keeps a screen's origin in root pixels and divides the rest
// by its scale.
QRect nativeArea(const QScreen& screen, const QRect& logical) {
    // For a screen at (1920, 0) with scale 2, the logical area (1920, 30) of 960 x 510 becomes
    // (1920, 60) of 1920 x 1020: only the offset from the origin is scaled, not the origin.
    const QPoint origin = screen.geometry().topLeft();
    const qreal scale = screen.devicePixelRatio();
    return {origin + (logical.topLeft() - origin) * scale, logical.size() * scale};
}

} // namespace

// The reverse of nativeArea(), on the screen that contains the area's centre: (1920, 60) of 1920 x
// 1020 goes back to (1920, 30) of 960 x 510.
QRect ArrangeHintService::logicalArea(const QRect& area) {
    for (QScreen* screen : QGuiApplication::screens()) {
        if (!nativeArea(*screen, screen->geometry()).contains(area.center()))
            continue;
        const QPoint origin = screen->geometry().topLeft();
        const qreal scale = screen->devicePixelRatio();
        // A fractional result grows to the enclosing whole rectangle: from a whole left edge, 1366
        // pixels at scale 1.25 are 1092.8 points and become 1093.
        return QRectF(QPointF(origin) + QPointF(area.topLeft() - origin) / scale, QSizeF(area.size()) / scale)
            .toAlignedRect();
    }
    return area;
}

QList<QRect> ArrangeHintService::screenAreas() const {
    if (m_screens)
        return m_screens();
    QList<QRect> areas;
    // The primary screen has to come first, because areaUnder() falls back to the first entry.
    if (QScreen* primary = QGuiApplication::primaryScreen())
        areas.append(nativeArea(*primary, primary->availableGeometry()));
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen != QGuiApplication::primaryScreen())
            areas.append(nativeArea(*screen, screen->availableGeometry()));
    }
    return areas;
}

QRect ArrangeHintService::areaUnder(QPointF pointer, const QList<QRect>& areas) {
    for (const QRect& candidate : areas) {
        // QRectF counts its edges as inside, so between areas spanning 0 to 1920 and 1920 to 3840
        // a pointer at x = 1920 belongs to the one listed first.
        if (QRectF(candidate).contains(pointer))
            return candidate;
    }
    return areas.isEmpty() ? QRect(0, 0, 1440, 900) : areas.first();
}

QPoint ArrangeHintService::panelOrigin(const QSize& size, QPointF pointer, const QList<QRect>& areas) {
    // QRectF puts the bottom at top plus height, where QRect would be one less. A 600 x 200 panel
    // in a 960 x 540 area at (0, 0) goes to x = 480 - 300 = 180 and y = 540 - 28 - 200 = 312.
    const QRectF area(areaUnder(pointer, areas));
    const double x = std::round(area.center().x() - size.width() * 0.5);
    const double y = std::round(area.bottom() - bottomMargin - size.height());
    return {int(x), int(y)};
}

void ArrangeHintService::showPanel() {
    if (m_entries.isEmpty())
        return;
    if (!m_panel) {
        // Bypassing the window manager leaves the placing to move() below; the other flags keep
        // focus and clicks with the window the user is working in.
        m_panel = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                           Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput |
                                           Qt::X11BypassWindowManagerHint);
        m_panel->setAttribute(Qt::WA_ShowWithoutActivating);
        m_panel->setAttribute(Qt::WA_TranslucentBackground);
        KitWindowShape::apply(*m_panel, ArrangeHintView::cornerRadius);
        auto* layout = new QVBoxLayout(m_panel);
        layout->setContentsMargins(0, 0, 0, 0);
        // Ties the panel to its content's size hint, so a rebuilt view with fewer rows shrinks it
        // again.
        layout->setSizeConstraint(QLayout::SetFixedSize);
    }
    // The rows reflect the latest update: the content is built anew at every showing.
    QLayout* layout = m_panel->layout();
    emptyLayout(layout);
    // The areas and the pointer are in root pixels, the panel in Qt's points: at scale 2 a 1920-pixel
    // work area holds a panel of 960 points.
    const QRect area = logicalArea(areaUnder(m_input.pointerLocation(), screenAreas()));
    auto* view = new ArrangeHintView(m_entries, area.width());
    layout->addWidget(view);
    view->adjustSize();
    m_panel->adjustSize();
    // The area is already chosen and converted, so it is passed as the sole candidate with its own
    // centre as the pointer; the raw pointer would mix root pixels with points.
    m_panel->move(panelOrigin(view->sizeHint(), QPointF(area.center()), {area}));

    // Set before show(), so the panel does not flash at full opacity ahead of the fade.
    m_panel->setWindowOpacity(0);
    m_panel->show();
    if (m_fade)
        m_fade->stop();
    m_fade = new QPropertyAnimation(m_panel, "windowOpacity", m_panel);
    m_fade->setDuration(int(m_delays.fadeIn.count()));
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    // The animation deletes itself once it stops, and m_fade, a QPointer, then turns null; hence
    // the checks before each stop().
    m_fade->start(QAbstractAnimation::DeleteWhenStopped);

    m_hideTask.start();
}

void ArrangeHintService::hidePanel() {
    m_hideTask.stop();
    if (isPanelVisible()) {
        if (m_fade)
            m_fade->stop();
        m_panel->hide();
    }
}

// Ends the events and drops a panel still waiting to show. The panel widget is only hidden, so a
// later update() can use it again.
void ArrangeHintService::stop() {
    m_monitor.reset();
    m_pending.stop();
    hidePanel();
}

} // namespace talvorn
