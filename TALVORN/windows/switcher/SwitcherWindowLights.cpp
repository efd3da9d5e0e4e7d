#include "TALVORN/windows/switcher/SwitcherWindowLights.h"

#include "TALVORN/kit/KitSymbols.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace talvorn {

namespace {

constexpr double diameter = 14;
constexpr double gap = 7;
constexpr double horizontalInset = 7;
constexpr double verticalInset = 5;

} // namespace

SwitcherWindowLights::SwitcherWindowLights(const SwitcherWindow& window,
                                           std::function<void(SwitcherWindowCommand)> command, QWidget* parent)
    : QWidget(parent)
    , m_buttons(buttons(window))
    , m_command(std::move(command)) {
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    resize(sizeHint());
}

QList<SwitcherWindowLights::Button> SwitcherWindowLights::buttons(const SwitcherWindow& window) {
    const QColor red = QColor::fromRgbF(1.0f, 0.37f, 0.34f);
    const QColor yellow = QColor::fromRgbF(1.0f, 0.74f, 0.18f);
    const QColor green = QColor::fromRgbF(0.16f, 0.79f, 0.25f);
    QList<Button> list;
    list.append({red, window.canClose, SwitcherWindowCommand::close, QStringLiteral("xmark"),
                 QStringLiteral("Close window")});
    if (window.isMinimized)
        list.append({yellow, window.canMinimize, SwitcherWindowCommand::restore, QStringLiteral("plus"),
                     QStringLiteral("Restore from the taskbar")});
    else
        list.append({yellow, window.canMinimize, SwitcherWindowCommand::minimize, QStringLiteral("minus"),
                     QStringLiteral("Minimize")});
    if (window.isFullScreen)
        list.append({green, window.canFullScreen, SwitcherWindowCommand::fullScreen,
                     QStringLiteral("arrow.down.right.and.arrow.up.left"), QStringLiteral("Exit full screen")});
    else
        list.append({green, window.canFullScreen, SwitcherWindowCommand::fullScreen,
                     QStringLiteral("arrow.up.left.and.arrow.down.right"), QStringLiteral("Full screen")});
    return list;
}

QSize SwitcherWindowLights::sizeHint() const {
    return QSize(int(horizontalInset * 2 + diameter * 3 + gap * 2), int(verticalInset * 2 + diameter));
}

QRectF SwitcherWindowLights::circle(int index) const {
    return QRectF(horizontalInset + index * (diameter + gap), verticalInset, diameter, diameter);
}

void SwitcherWindowLights::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -1.5);
    capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    painter.fillPath(capsule.translated(0, 1), QColor(0, 0, 0, 51));
    painter.fillPath(capsule, QColor(245, 245, 247, 230));
    for (int i = 0; i < m_buttons.size(); ++i) {
        const Button& button = m_buttons[i];
        const QRectF area = circle(i);
        painter.setPen(QPen(QColor(0, 0, 0, 31), 0.5));
        painter.setBrush(button.enabled ? button.colour : QColor(128, 128, 128, 115));
        painter.drawEllipse(area.adjusted(0.25, 0.25, -0.25, -0.25));
        if (m_near && button.enabled)
            KitSymbols::paint(painter, area, button.symbol, 8, QColor(0, 0, 0, 153));
    }
}

void SwitcherWindowLights::enterEvent(QEnterEvent*) {
    m_near = true;
    update();
}

void SwitcherWindowLights::leaveEvent(QEvent*) {
    m_near = false;
    update();
}

void SwitcherWindowLights::mouseReleaseEvent(QMouseEvent* event) {
    for (int i = 0; i < m_buttons.size(); ++i) {
        // The hit area is the circle grown by 3 points on every edge.
        if (circle(i).adjusted(-3, -3, 3, 3).contains(event->position()) && m_buttons[i].enabled) {
            if (m_command)
                m_command(m_buttons[i].command);
            return;
        }
    }
}

bool SwitcherWindowLights::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        for (int i = 0; i < m_buttons.size(); ++i) {
            if (circle(i).adjusted(-3, -3, 3, 3).contains(help->pos())) {
                QToolTip::showText(help->globalPos(), m_buttons[i].label, this);
                return true;
            }
        }
        QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

} // namespace talvorn
