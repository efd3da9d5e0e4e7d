/*
 * Draws a capsule of round buttons for one window and passes the chosen command to a callback. The
 * button list is built once from the window given to the constructor, and its index ties
 * everything together: circle() places a button by it, buttonAt() turns a pointer position back
 * into it, and m_hovered stores it for painting. Painting, hovering, tooltips and releases all use
 * that same geometry. The widget does not carry out commands or follow later changes of the
 * window.
 */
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
    // Mouse tracking delivers move events with no button held; without it the highlight would not
    // follow a hovering pointer.
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    resize(sizeHint());
}

// The list always has three entries, which sizeHint() relies on. Only symbol, label and command
// vary with the state; a missing ability disables an entry but keeps its place.
QList<SwitcherWindowLights::Button> SwitcherWindowLights::buttons(const SwitcherWindow& window) {
    QList<Button> list;
    if (window.isMinimized)
        list.append({window.canMinimize, SwitcherWindowCommand::restore, QStringLiteral("plus"),
                     QStringLiteral("Restore from the taskbar")});
    else
        list.append({window.canMinimize, SwitcherWindowCommand::minimize, QStringLiteral("minus"),
                     QStringLiteral("Minimize")});
    if (window.isFullScreen)
        list.append({window.canFullScreen, SwitcherWindowCommand::fullScreen,
                     QStringLiteral("arrow.down.right.and.arrow.up.left"), QStringLiteral("Exit full screen")});
    else
        list.append({window.canFullScreen, SwitcherWindowCommand::fullScreen,
                     QStringLiteral("arrow.up.left.and.arrow.down.right"), QStringLiteral("Full screen")});
    list.append({window.canClose, SwitcherWindowCommand::close, QStringLiteral("xmark"),
                 QStringLiteral("Close window")});
    return list;
}

QSize SwitcherWindowLights::sizeHint() const {
    // 7 x 2 + 14 x 3 + 7 x 2 = 70 wide and 5 x 2 + 14 = 24 high.
    return QSize(int(horizontalInset * 2 + diameter * 3 + gap * 2), int(verticalInset * 2 + diameter));
}

QRectF SwitcherWindowLights::circle(int index) const {
    // The left edges are 7, 28 and 49; the last circle ends at 63, leaving the 7 inset on the
    // right.
    return QRectF(horizontalInset + index * (diameter + gap), verticalInset, diameter, diameter);
}

void SwitcherWindowLights::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    // At 70 x 24 the capsule spans 0.5 to 22.5 in height, so its shadow, moved down by 1, ends at
    // 23.5 and is not cut off.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -1.5);
    capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    painter.fillPath(capsule.translated(0, 1), QColor(0, 0, 0, 51));
    painter.fillPath(capsule, QColor(245, 245, 247, 230));
    for (int i = 0; i < m_buttons.size(); ++i) {
        const Button& button = m_buttons[i];
        const QRectF area = circle(i);
        // m_hovered can name a disabled button, so the highlight also needs `enabled`.
        const bool hovered = button.enabled && i == m_hovered;
        const bool closing = hovered && button.command == SwitcherWindowCommand::close;
        painter.setPen(Qt::NoPen);
        painter.setBrush(closing ? QColor(224, 27, 36) : QColor(0, 0, 0, hovered ? 46 : 20));
        painter.drawEllipse(area);
        const QColor ink = closing ? QColor(255, 255, 255) : QColor(0, 0, 0, button.enabled ? 178 : 56);
        KitSymbols::paint(painter, area, button.symbol, 8, ink);
    }
}

void SwitcherWindowLights::enterEvent(QEnterEvent*) {
    m_near = true;
    update();
}

void SwitcherWindowLights::leaveEvent(QEvent*) {
    m_near = false;
    // No move event arrives after the pointer has left, so the mark is cleared here.
    m_hovered = -1;
    update();
}

void SwitcherWindowLights::mouseMoveEvent(QMouseEvent* event) {
    const int hovered = buttonAt(event->position());
    if (hovered != m_hovered) {
        m_hovered = hovered;
        update();
    }
}

// The grown areas are squares, 4 to 24 and 25 to 45 for the first two buttons, so they do not
// overlap and the first match is the only one.
int SwitcherWindowLights::buttonAt(QPointF point) const {
    for (int i = 0; i < m_buttons.size(); ++i) {
        // The hit area is the circle grown by 3 points on every edge.
        if (circle(i).adjusted(-3, -3, 3, 3).contains(point))
            return i;
    }
    return -1;
}

// The position at release decides: sliding off a button before letting go sends nothing.
void SwitcherWindowLights::mouseReleaseEvent(QMouseEvent* event) {
    const int pressed = buttonAt(event->position());
    if (pressed >= 0 && m_buttons[pressed].enabled && m_command)
        m_command(m_buttons[pressed].command);
}

bool SwitcherWindowLights::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        // Disabled buttons show their label too; between buttons an open tooltip is hidden.
        if (const int at = buttonAt(help->pos()); at >= 0)
            QToolTip::showText(help->globalPos(), m_buttons[at].label, this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

} // namespace talvorn
