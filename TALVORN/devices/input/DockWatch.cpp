/*
 * Turns pointer positions and clicks over a dock into window previews and minimised windows. A
 * poll feeds pointerAt(), which finds the icon through itemAt(); a change of icon starts a
 * single-shot delay, and when that ends the panel is shown or dismissed. Clicks take a separate
 * path: a global monitor notes the front application at the press and handles the release. Both
 * paths share itemAt() and the cached dock list. The public settings have no effect on the timers
 * or the monitor until applyPreviews() or applyClickAction() is called after changing them.
 */
#include "TALVORN/devices/input/DockWatch.h"

#include "TALVORN/devices/input/DockPreviewPanel.h"
#include "platform/input/GlobalInput.h"
#include "platform/windows/WindowSystem.h"

#include <QGuiApplication>
#include <QScreen>

namespace talvorn {

namespace {

qreal pixelRatio() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1;
}

// Root pixels to the logical pixels Qt places windows in.
QRect logical(QRect rect) {
    const qreal ratio = pixelRatio();
    // At a ratio of 1.5, an icon at x 300 and 72 wide becomes x 200 and 48 wide. Just the panel's
    // anchor is converted; hit tests stay in root pixels.
    return QRectF(rect.x() / ratio, rect.y() / ratio, rect.width() / ratio, rect.height() / ratio).toRect();
}

} // namespace

// Sets up the timers without starting them; applyPreviews() does that.
DockWatch::DockWatch(Dependencies dependencies, QObject* parent) : QObject(parent), m_deps(dependencies) {
    m_heartbeat.setInterval(heartbeatInterval);
    connect(&m_heartbeat, &QTimer::timeout, this, &DockWatch::refreshDocks);
    m_poll.setInterval(pollInterval);
    connect(&m_poll, &QTimer::timeout, this, [this] {
        if (m_deps.input)
            pointerAt(m_deps.input->pointerLocation().toPoint());
    });
    // Starting it again replaces the wait in progress, so just the latest hover or leave takes
    // effect.
    m_pending.setSingleShot(true);
    connect(&m_pending, &QTimer::timeout, this, [this] {
        const std::optional<Item> item = m_pendingItem;
        if (item) {
            showPreviews(*item);
            return;
        }
        // The pointer may have left the icon for the panel itself; the panel then stays, and its
        // own tracking decides when to close.
        if (!m_panel || !m_panel->containsMouse())
            dismissPreviews();
    });
}

DockWatch::~DockWatch() = default;

std::optional<QString> DockWatch::problem() const {
    if (!m_deps.icons || !m_deps.windows)
        return QStringLiteral("TALVORN can follow a dock or taskbar only in an X11 session.");
    const auto docks = m_deps.icons->docks();
    if (!docks)
        return docks.error().message;
    if (docks->isEmpty())
        return QStringLiteral("No dock or taskbar is running on this desktop, so there are no icons to rest on.");
    const auto icons = m_deps.icons->icons();
    if (!icons)
        return icons.error().message;
    // An empty icon list is a problem just when windows are open. With none open there is nothing
    // for a dock to show, so no problem is reported.
    if (icons->isEmpty()) {
        const auto windows = m_deps.windows->clientWindows();
        if (windows && !windows->isEmpty())
            return QStringLiteral("The dock on this desktop doesn't tell where it draws each app's icon, so TALVORN "
                                  "can't follow it. Docks and taskbars such as tint2, Plank or the Xfce panel do.");
    }
    return std::nullopt;
}

// Caches the docks so that the 10 Hz poll needn't ask for them each time. A failed query leaves
// the list empty, and itemAt() then finds nothing.
void DockWatch::refreshDocks() {
    m_docks.clear();
    if (!m_deps.icons)
        return;
    if (const auto docks = m_deps.icons->docks())
        m_docks = *docks;
}

std::optional<DockWatch::Item> DockWatch::itemAt(QPoint point) const {
    if (!m_deps.icons || !m_deps.windows)
        return std::nullopt;
    const platform::DockPanel* dock = nullptr;
    for (const platform::DockPanel& candidate : m_docks)
        if (candidate.frame.contains(point))
            dock = &candidate;
    // The cached frames are tested first, so icons are queried just while the point is over a
    // dock.
    if (!dock)
        return std::nullopt;
    const auto icons = m_deps.icons->icons();
    if (!icons)
        return std::nullopt;
    for (const platform::DockIcon& icon : *icons) {
        if (!icon.icon.contains(point))
            continue;
        const std::optional<platform::WindowDescription> window = m_deps.windows->window(icon.window);
        if (!window)
            continue;
        Item item;
        // The same fallback to the owner name is used in noteMouseDown() and handleClick(). The
        // three must agree, or the ids compared there wouldn't match.
        item.applicationId = window->applicationId.isEmpty() ? window->ownerName : window->applicationId;
        item.name = window->ownerName;
        item.frame = icon.icon;
        item.edge = dock->edge;
        return item;
    }
    return std::nullopt;
}

void DockWatch::pointerAt(QPoint point) {
    if (!previews)
        return;
    const std::optional<Item> item = itemAt(point);
    // Resting on one icon must not restart the delay: with a poll each 100 ms, a wait of 350 ms
    // would never end. The comparison includes the icon's frame, so two icons of one application
    // count as different.
    if (item == m_hovered)
        return;
    m_hovered = item;
    settleHover(item);
}

void DockWatch::settleHover(std::optional<Item> item) {
    m_pendingItem = item;
    const bool moving = m_panel && m_panel->isPresented();
    // The first icon waits 350 ms; with the panel already up, the next one takes over after 60 ms.
    // Leaving waits 250 ms, which gives the pointer time to reach the panel.
    m_pending.start(!item ? leaveDelay : moving ? nextHoverDelay : firstHoverDelay);
}

void DockWatch::showPreviews(const Item& item) {
    // m_shown alone isn't enough: a click on a tile hides the panel without clearing it, and the
    // same icon must be able to open it again.
    if (m_shown == item && m_panel && m_panel->isPresented())
        return;
    if (!m_deps.windows)
        return;
    const auto windows = m_deps.windows->clientWindows();
    QList<DockPreviewWindow> list =
        windows ? DockPreviewWindow::onScreenWindows(*windows, item.applicationId) : QList<DockPreviewWindow>{};
    // Keeps the first entries: of nine windows, the first six get a tile.
    if (list.size() > maxWindows)
        list.resize(maxWindows);
    if (list.isEmpty()) {
        dismissPreviews();
        return;
    }
    m_shown = item;
    // The exit action may capture `this`, since the panel is owned by this object.
    ensurePanel().present(list, item.name, item.edge, [this] { dismissPreviews(); }, logical(item.frame),
                          m_deps.showPanel);
    emit previewsShown(item.applicationId);
}

void DockWatch::dismissPreviews() {
    m_shown.reset();
    // Forgetting the hovered icon makes the next poll treat an icon still under the pointer as
    // newly reached.
    m_hovered.reset();
    if (m_panel)
        m_panel->dismiss();
}

DockPreviewPanel& DockWatch::ensurePanel() {
    if (!m_panel)
        m_panel = std::make_unique<DockPreviewPanel>(m_deps.windows, m_deps.previews, m_deps.input);
    return *m_panel;
}

void DockWatch::applyPreviews() {
    m_heartbeat.stop();
    m_poll.stop();
    if (!previews) {
        // Without this, a delay already running could still open the panel after previews were
        // switched off.
        m_pending.stop();
        dismissPreviews();
        return;
    }
    // Fills the list at once; the heartbeat would first do so after 5 seconds.
    refreshDocks();
    m_heartbeat.start();
    m_poll.start();
}

void DockWatch::applyClickAction() {
    // The old monitor goes first, so calling this again never leaves two of them handling the same
    // click.
    m_monitor.reset();
    m_frontAtMouseDown.reset();
    if (clickAction == DockClickAction::off || !m_deps.input)
        return;
    // With previews off no heartbeat runs, so the dock list may never have been filled.
    if (m_docks.isEmpty())
        refreshDocks();
    using Kind = platform::InputEvent::Kind;
    auto monitor = m_deps.input->monitor(platform::InputEventMask::of({Kind::leftMouseDown, Kind::leftMouseUp}),
                                         [this](const platform::InputEvent& event) {
                                             if (event.kind == Kind::leftMouseDown)
                                                 noteMouseDown();
                                             else
                                                 handleClick(m_deps.input->pointerLocation().toPoint());
                                         });
    if (monitor)
        m_monitor = std::move(*monitor);
}

// The front application is read at the press because the dock may react to the click and change
// the active window before the release.
void DockWatch::noteMouseDown() {
    m_frontAtMouseDown.reset();
    if (!m_deps.windows)
        return;
    if (const std::optional<quint32> active = m_deps.windows->activeWindow())
        if (const auto window = m_deps.windows->window(*active))
            m_frontAtMouseDown = window->applicationId.isEmpty() ? window->ownerName : window->applicationId;
}

void DockWatch::handleClick(QPoint point) {
    if (clickAction == DockClickAction::off || !m_frontAtMouseDown || !m_deps.windows)
        return;
    // Docks that came since the last look count too.
    if (!std::any_of(m_docks.cbegin(), m_docks.cend(), [&](const platform::DockPanel& d) { return d.frame.contains(point); }))
        refreshDocks();
    const std::optional<Item> item = itemAt(point);
    const QString front = *m_frontAtMouseDown;
    // One press serves one release; a further release without a press is ignored.
    m_frontAtMouseDown.reset();
    if (!item || item->applicationId != front)
        return;
    // Hiding an application has no other form here than minimising each of its windows.
    const auto windows = m_deps.windows->clientWindows();
    if (!windows)
        return;
    int minimized = 0;
    for (const platform::WindowDescription& window : *windows) {
        // Counts the windows asked to minimise, whether or not the request succeeds; skipped ones
        // don't use up the limit.
        if (minimized == maxMinimized)
            break;
        const QString id = window.applicationId.isEmpty() ? window.ownerName : window.applicationId;
        if (id != front || window.minimized || !window.canMinimize)
            continue;
        static_cast<void>(m_deps.windows->minimize(window.id));
        ++minimized;
    }
}

} // namespace talvorn
