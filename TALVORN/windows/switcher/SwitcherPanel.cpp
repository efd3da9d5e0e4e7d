#include "TALVORN/windows/switcher/SwitcherPanel.h"

#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/windows/switcher/SwitcherPanelView.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace talvorn {

namespace {

constexpr qreal cornerRadius = 22;

} // namespace

SwitcherPanel::SwitcherPanel(WindowSwitcherController& controller, const QRect& frame)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(QStringLiteral("Window Switcher"));
    setWindowTitle(QStringLiteral("Window Switcher"));
    setGeometry(frame);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new SwitcherPanelView(controller, this);
    layout->addWidget(m_view);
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
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath body;
    body.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    painter.fillPath(body, KitSystemColors::windowBackground().light);
    painter.setPen(QPen(KitSystemColors::separator().light, 0.5));
    painter.drawPath(body);
}

} // namespace talvorn
