#include "TALVORN/windows/switcher/SwitcherPanel.h"

#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/windows/switcher/SwitcherPanelView.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

namespace talvorn {

namespace {

constexpr qreal cornerRadius = 22;

} // namespace

SwitcherPanel::SwitcherPanel(WindowSwitcherController& controller, const QRect& frame)
    // No stay-on-top hint: the window manager leaves a window that bypasses it alone, so the hint
    // would only be written to its state as each session shows it and read back by the toolkit when
    // the server reports the change, a round trip more before the panel's first frame. Mapped last,
    // the panel is above every other window as it is.
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                           Qt::WindowDoesNotAcceptFocus) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Opaque, its corners cut by a shape: without a compositing manager (openbox alone) a translucent
    // window's corners show black, and its paint is cleared and blended pixel by pixel.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Whatever of the content fills its background fills it with the body's colour.
    QPalette body = palette();
    body.setColor(QPalette::Window, KitSystemColors::windowBackground().light);
    setPalette(body);
    setAccessibleName(QStringLiteral("Window Switcher"));
    setWindowTitle(QStringLiteral("Window Switcher"));
    setGeometry(frame);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new SwitcherPanelView(controller, this);
    layout->addWidget(m_view);
}

void SwitcherPanel::beginSession(const QRect& frame) {
    setGeometry(frame);
    m_framed = false;
    QPainterPath body;
    body.addRoundedRect(QRectF(QPointF(), QSizeF(frame.size())), cornerRadius, cornerRadius);
    setMask(QRegion(body.toFillPolygon().toPolygon()));
    m_view->beginSession();
}

void SwitcherPanel::growForSearch() {
    setGeometry(geometry().adjusted(0, -24, 0, 24));
}

bool SwitcherPanel::isEditingSearch() const {
    return m_view->isSearching();
}

bool SwitcherPanel::forwardKey(const platform::HeldKey& key) {
    return m_view->forwardKey(key);
}

void SwitcherPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The shape cuts the corners; a plain fill is all the body needs.
    painter.fillRect(rect(), KitSystemColors::windowBackground().light);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath body;
    body.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    painter.setPen(QPen(KitSystemColors::separator().light, 0.5));
    painter.drawPath(body);
    if (!m_framed) {
        m_framed = true;
        // Queued: the children are painted and the frame flushed after this returns.
        QTimer::singleShot(0, this, &SwitcherPanel::framed);
    }
}

} // namespace talvorn
