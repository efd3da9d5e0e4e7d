#include "TALVORN/island/controller/IslandPanel.h"

#include "TALVORN/island/views/IslandView.h"
#include "TALVORN/kit/KitKeyPanel.h"
#include "TALVORN/kit/ScreenCoordinates.h"
#include "TALVORN/kit/V3Motion.h"
#include "platform/overlay/OverlayWindowing.h"
#include "platform/windows/WindowSystem.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEvent>
#include <QMimeData>
#include <QInputDevice>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QRegion>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <QWindow>

namespace talvorn {

class OverlayWatchHolder {
public:
    explicit OverlayWatchHolder(std::unique_ptr<platform::OverlayWindowing::Watch> watch)
        : m_watch(std::move(watch)) {}

private:
    std::unique_ptr<platform::OverlayWindowing::Watch> m_watch;
};

IslandPanel::IslandPanel(Dependencies dependencies)
    : QWidget(nullptr,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::BypassWindowManagerHint |
                  Qt::NoDropShadowWindowHint)
    , m_deps(std::move(dependencies))
    , m_view(new IslandView(this)) {
    setObjectName(QStringLiteral("IslandPanel"));
    setWindowTitle(QStringLiteral("TALVORN island"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11NetWmWindowTypeNotification);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(760, 440);
    // The island is the drop target while a drag of files or links comes near it.
    setAcceptDrops(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    // The window exists from the start, so its shapes can be set before it is first shown: until then
    // it takes no pointer at all.
    winId();
    // The window's own pointer events, before any of its views takes them: the island's hover and
    // closing follow the pointer over the window whichever view lies under it.
    windowHandle()->installEventFilter(this);
    m_animation = new QVariantAnimation(this);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setEasingCurve(QEasingCurve::Linear);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const double seconds = value.toDouble() * V3Motion::springSettleSeconds(m_spring.response, m_spring.damping);
        showShape(value.toDouble() >= 1 ? 1.0 : V3Motion::springPosition(m_spring.response, m_spring.damping, seconds));
    });
    m_compositing = m_deps.overlay.isCompositing();
    m_compositingWatch = std::make_unique<OverlayWatchHolder>(
        m_deps.overlay.watchCompositing([self = QPointer(this)](bool compositing) {
            if (!self || self->m_compositing == compositing)
                return;
            self->m_compositing = compositing;
            self->applyShapes();
        }));
    applyShapes();
}

IslandPanel::~IslandPanel() = default;

QRectF IslandPanel::local(const QRectF& global) const {
    const double height = m_deps.primaryHeight ? m_deps.primaryHeight() : 0;
    const QRectF screen = ScreenCoordinates::flipped(global, height);
    const QRectF frame = ScreenCoordinates::flipped(m_frame, height);
    return screen.translated(-frame.topLeft());
}

void IslandPanel::place(const QRectF& frame) {
    m_frame = frame;
    const double height = m_deps.primaryHeight ? m_deps.primaryHeight() : 0;
    const QRect target = ScreenCoordinates::flipped(frame, height).toRect();
    if (geometry() != target)
        setGeometry(target);
    if (m_outline)
        setOutline(*m_outline);
    applyShapes();
}

void IslandPanel::orderFront() {
    show();
    // Qt names a tool window a utility when it maps it; the island is a notification.
    m_deps.overlay.markAsNotification(*this);
    // Override-redirect windows stack in the order they were mapped: other programs' menus and
    // tooltips shown since would cover the island.
    raise();
}

void IslandPanel::orderOut() { hide(); }

void IslandPanel::setInputRegion(const QList<QRectF>& region) {
    m_inputRegion = region;
    applyShapes();
}

IslandPanel::Spring IslandPanel::springFor(IslandPhase from, IslandPhase to) {
    using P = IslandPhase;
    const auto big = [](P p) { return p == P::open || p == P::drop; };
    if (from == to)
        return {0.28, 0.62};
    if (big(to))
        return {0.42, 0.74};
    if (big(from))
        return {0.34, 0.9};
    if (to == P::notice)
        return {0.4, 0.7};
    return {0.34, 0.78};
}

void IslandPanel::setOutline(const IslandOutline& outline) {
    const std::optional<IslandPhase> before = m_outline ? std::optional(m_outline->phase) : std::nullopt;
    m_outline = outline;
    m_toIsland = local(outline.island);
    m_toBubble = outline.bubble ? std::optional(local(*outline.bubble)) : std::nullopt;
    m_toRadius = outline.bottomRadius;
    QList<IslandOutlineTile> tiles = outline.tiles;
    for (IslandOutlineTile& tile : tiles)
        tile.rect = local(tile.rect);
    m_view->setTiles(tiles);
    QList<std::pair<QString, QRectF>> texts;
    for (const auto& [text, rect] : outline.texts)
        texts.push_back({text, local(rect)});
    m_view->setTexts(texts);
    const bool still = !before || !isVisible() || (m_deps.reduceMotion && m_deps.reduceMotion()) ||
                       (m_shownIsland == m_toIsland && m_shownRadius == m_toRadius);
    m_animation->stop();
    if (still) {
        showShape(1);
        return;
    }
    m_spring = springFor(*before, outline.phase);
    m_fromIsland = m_shownIsland;
    m_fromRadius = m_shownRadius;
    m_animation->setDuration(int(V3Motion::springSettleSeconds(m_spring.response, m_spring.damping) * 1000));
    m_animation->start();
}

void IslandPanel::showShape(double progress) {
    const auto mix = [progress](double a, double b) { return a + (b - a) * progress; };
    if (progress >= 1) {
        m_shownIsland = m_toIsland;
        m_shownRadius = m_toRadius;
    } else {
        m_shownIsland = QRectF(mix(m_fromIsland.x(), m_toIsland.x()), mix(m_fromIsland.y(), m_toIsland.y()),
                               mix(m_fromIsland.width(), m_toIsland.width()),
                               mix(m_fromIsland.height(), m_toIsland.height()));
        m_shownRadius = std::max(0.0, mix(m_fromRadius, m_toRadius));
    }
    // The bubble beside the island comes and goes with it rather than growing out of nothing.
    m_shownBubble = m_toBubble;
    m_view->setShape(m_shownIsland, m_shownRadius, m_shownBubble);
    if (!m_compositing)
        applyShapes();
}

void IslandPanel::applyShapes() {
    m_view->setCompositing(m_compositing);
    QList<QRect> region;
    for (const QRectF& rect : m_inputRegion) {
        const QRect pixels = local(rect).toAlignedRect().intersected(QRect(QPoint(0, 0), size()));
        if (!pixels.isEmpty())
            region.push_back(pixels);
    }
    m_deps.overlay.setInputRegion(*this, region);
    if (m_compositing) {
        m_deps.overlay.setBoundingShape(*this, std::nullopt);
    } else {
        // Without a compositing manager transparent pixels show black: only the outline is shown. The
        // server lets the pointer in only where the window is shown, so a closed island on a display
        // without a notch, drawn nowhere, shows its input region instead: one black row at the top.
        QRegion shown = m_view->drawnRegion();
        if (shown.isEmpty()) {
            for (const QRect& rect : region)
                shown += rect;
        }
        m_deps.overlay.setBoundingShape(*this, shown);
    }
}

void IslandPanel::makeKey() {
    if (m_deps.windowSystem) {
        const std::optional<quint32> active = m_deps.windowSystem->activeWindow();
        if (active && active != quint32(winId()))
            m_previousFocus = active;
    }
    m_key = true;
    activateWindow();
    setFocus(Qt::OtherFocusReason);
}

void IslandPanel::resignKey() {
    if (!std::exchange(m_key, false))
        return;
    // With no window manager of its own, the window that had the focus gets it back only if asked.
    if (const std::optional<quint32> previous = std::exchange(m_previousFocus, std::nullopt);
        previous && m_deps.windowSystem)
        (void)m_deps.windowSystem->activate(*previous);
}

bool IslandPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == windowHandle() && (event->type() == QEvent::Enter || event->type() == QEvent::MouseMove) &&
        onPointerMoved)
        onPointerMoved();
    return QWidget::eventFilter(watched, event);
}

bool IslandPanel::event(QEvent* event) {
    if (event->type() == QEvent::WindowDeactivate && m_key && kitLostKeyboard(*this, m_deps.windowSystem)) {
        m_key = false;
        m_previousFocus.reset();
        if (onResignKey)
            onResignKey();
    }
    return QWidget::event(event);
}

void IslandPanel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Taken here whether or not anyone listens, so no view of the island sees it.
        event->accept();
        if (onEscape)
            onEscape();
        return;
    }
    // Opened from the keyboard the island itself has the focus: the arrows step onto its controls as
    // Tab does, and on from one to the next (a control passes on the arrows it does not use).
    const int key = event->key();
    if ((key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Right || key == Qt::Key_Down)
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        event->accept();
        focusNextPrevChild(key == Qt::Key_Right || key == Qt::Key_Down);
        return;
    }
    QWidget::keyPressEvent(event);
}

void IslandPanel::dragEnterEvent(QDragEnterEvent* event) {
    if (!event->mimeData()->hasUrls())
        return;
    event->acceptProposedAction();
    if (onDragEnter)
        onDragEnter(event->mimeData()->urls());
}

void IslandPanel::dragMoveEvent(QDragMoveEvent* event) {
    if (!event->mimeData()->hasUrls())
        return;
    event->acceptProposedAction();
    // The tile under the pointer lights up while the drag is over it.
    m_view->setDragPoint(event->position());
}

void IslandPanel::dragLeaveEvent(QDragLeaveEvent* event) {
    m_view->setDragPoint(std::nullopt);
    QWidget::dragLeaveEvent(event);
}

void IslandPanel::dropEvent(QDropEvent* event) {
    if (!event->mimeData()->hasUrls())
        return;
    const QList<QUrl> urls = event->mimeData()->urls();
    event->acceptProposedAction();
    m_view->setDragPoint(std::nullopt);
    const double height = m_deps.primaryHeight ? m_deps.primaryHeight() : 0;
    const QPointF screen = mapToGlobal(event->position());
    if (onDrop)
        onDrop(QPointF(screen.x(), height - screen.y()), urls);
}

// A touchpad's steps come in pixels (or, from X11's smooth scrolling, in eighths of a degree, 120 to
// a wheel's notch of about 15 points); a wheel's notches are never a swipe.
void IslandPanel::wheelEvent(QWheelEvent* event) {
    const QInputDevice* device = event->device();
    const bool touchpad = device && device->type() == QInputDevice::DeviceType::TouchPad;
    IslandScroll scroll;
    scroll.precise = touchpad || !event->pixelDelta().isNull();
    scroll.delta = !event->pixelDelta().isNull() ? QPointF(event->pixelDelta()) : QPointF(event->angleDelta()) * (15.0 / 120.0);
    scroll.inverted = event->inverted();
    if (onScroll && onScroll(scroll)) {
        event->accept();
        return;
    }
    QWidget::wheelEvent(event);
}

void IslandPanel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && onMouseDown)
        onMouseDown();
    QWidget::mousePressEvent(event);
}

} // namespace talvorn
