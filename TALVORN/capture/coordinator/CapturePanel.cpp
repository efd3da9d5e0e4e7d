#include "TALVORN/capture/coordinator/CapturePanel.h"

#include "platform/windows/WindowSystem.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

namespace talvorn {

CapturePanel::CapturePanel(QWidget* content, int cornerRadius, platform::WindowSystem* windowSystem,
                           QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_cornerRadius(cornerRadius)
    , m_windowSystem(windowSystem) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(cornerRadius / 2 + 4, 8, cornerRadius / 2 + 4, 8);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(content);
}

QPoint CapturePanel::origin(Placement placement, const QRect& area, const QSize& size) {
    const int centredX = area.x() + (area.width() - size.width()) / 2;
    const int bottom = area.y() + area.height();
    switch (placement) {
    case Placement::bottomCenter: return {centredX, bottom - 28 - size.height()};
    case Placement::bottomTrailing: return {area.x() + area.width() - size.width() - 20, bottom - 20 - size.height()};
    case Placement::topCenter: return {centredX, area.y() + 12};
    }
    return area.topLeft();
}

void CapturePanel::makeSeeThrough(QWidget& window, const QString& name, const QString& title) {
    // Bypassing the window manager: it neither frames nor moves such a window.
    window.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
                          | Qt::WindowTransparentForInput | Qt::X11BypassWindowManagerHint);
    window.setObjectName(name);
    window.setWindowTitle(title);
    window.setAttribute(Qt::WA_ShowWithoutActivating);
    window.setAttribute(Qt::WA_TranslucentBackground);
}

void CapturePanel::showOn(QScreen* screen, Placement where, bool makeKey) {
    placement = where;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    area = screen ? std::optional<QRect>(screen->availableGeometry()) : std::nullopt;
    setWindowFlag(Qt::WindowDoesNotAcceptFocus, !makeKey);
    if (m_windowSystem && !isVisible()) {
        using State = platform::WindowSystem::State;
        // Window managers read these when the window is mapped and drop them when it is hidden, so
        // they go on before every showing; Qt adds its own to them. A panel without them still works.
        (void)m_windowSystem->setStatesBeforeMapping(
            quint32(winId()), {State::above, State::sticky, State::skipTaskbar, State::skipPager});
    }
    adjustSize();
    position(size());
    show();
    // A window manager may place a new window by its own rule when it is mapped (openbox's smart
    // placement does); moving it once it is shown puts it at its anchor.
    position(size());
    raise();
    if (makeKey)
        activateWindow();
}

bool CapturePanel::takeKeys(QWidget* first) {
    if (!isVisible() || m_keysTaken)
        return false;
    // Changing the widget's flags would unmap and map the panel again, and a reader would hear it
    // arrive twice; the window's own flag tells the window manager that it takes input now.
    overrideWindowFlags(windowFlags() & ~Qt::WindowDoesNotAcceptFocus);
    if (QWindow* window = windowHandle())
        window->setFlag(Qt::WindowDoesNotAcceptFocus, false);
    if (first && isAncestorOf(first))
        first->setFocus(Qt::ActiveWindowFocusReason);
    else if (!focusWidget())
        focusNextPrevChild(true);
    m_keysTaken = true;
    raise();
    activateWindow();
    return true;
}

void CapturePanel::position(const QSize& size) {
    if (!area)
        return;
    move(origin(placement, *area, size));
}

void CapturePanel::closePanel() {
    if (!isVisible())
        return;
    // Closing is not the user going back to another window.
    m_keysTaken = false;
    hide();
    if (onClose) {
        // The callback may drop the last owner of this panel.
        const auto callback = onClose;
        callback();
    }
}

quint32 CapturePanel::windowNumber() const {
    return testAttribute(Qt::WA_WState_Created) ? static_cast<quint32>(winId()) : 0;
}

void CapturePanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || !m_keysTaken || isActiveWindow())
        return;
    m_keysTaken = false;
    if (onKeysLeft) {
        const auto callback = onKeysLeft;
        callback();
    }
}

void CapturePanel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && closesOnEscape) {
        closePanel();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CapturePanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath body;
    body.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_cornerRadius, m_cornerRadius);
    painter.fillPath(body, palette().window());
    painter.setPen(QPen(palette().mid().color(), 1));
    painter.drawPath(body);
}

void CapturePanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Without a compositing manager a translucent corner would show black: the shape cuts it instead.
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
    if (area)
        position(size());
}

} // namespace talvorn
