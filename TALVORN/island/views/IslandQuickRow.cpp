/*
 * Builds a row of five equal tiles and paints them by hand. The row makes its buttons from a local
 * table, gives each click its own copy of the caller's function and stores the pointers in table
 * order, which is how the Button enum finds them. Within a tile, pointer and enabled changes only
 * alter state and ask for a repaint; paintEvent then works out brightness, size, fading and symbol
 * height from the hover flag, the enabled state and the bounce.
 */
#include "TALVORN/island/views/IslandQuickRow.h"

#include "TALVORN/island/views/IslandPaint.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitSymbols.h"
#include "platform/appearance/Appearance.h"

#include <QEnterEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <cmath>

namespace talvorn {

IslandQuickButton::IslandQuickButton(QString title, QString symbol, QColor tint, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(std::move(symbol))
    , m_tint(std::move(tint)) {
    setText(title);
    setToolTip(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_bounce.setStartValue(0.0);
    m_bounce.setEndValue(1.0);
    m_bounce.setDuration(300);
    connect(&m_bounce, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

double IslandQuickButton::scale() const { return m_hovering && isEnabled() ? 1.03 : 1.0; }

void IslandQuickButton::setHovering(bool hovering) {
    // exchange stores the new value and returns the old one, so a repeated value neither restarts
    // the bounce nor repaints.
    if (std::exchange(m_hovering, hovering) == hovering)
        return;
    // The symbol bounces as the pointer comes and again as it goes.
    if (!KitEnvironment::appearance(this).reduceMotion) {
        // start() does nothing on an animation that is already running, so without stop() a
        // pointer that leaves within the 300 ms would get no second bounce.
        m_bounce.stop();
        m_bounce.start();
    }
    update();
}

void IslandQuickButton::enterEvent(QEnterEvent* event) {
    setHovering(true);
    QAbstractButton::enterEvent(event);
}

void IslandQuickButton::leaveEvent(QEvent* event) {
    setHovering(false);
    QAbstractButton::leaveEvent(event);
}

void IslandQuickButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange)
        update();
    QAbstractButton::changeEvent(event);
}

void IslandQuickButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : 0.4);
    const QRectF tile = QRectF(rect()).adjusted(1, 1, -1, -1);
    // Scaling runs about the tile's middle, not the widget's corner. The one point inset gives it
    // room: 48 high at 1.03 is 49.44, still inside the 50 of the widget.
    painter.translate(tile.center());
    painter.scale(scale(), scale());
    painter.translate(-tile.center());
    paintIslandCard(painter, tile, m_hovering ? 0.12 : 0.06, 12);
    const double side = KitSymbols::sideForFont(15);
    // Half a sine wave: 0 at the start, 3 points up halfway and 0 again at the end, so the symbol
    // does not jump when the animation stops.
    const double lift = m_bounce.state() == QAbstractAnimation::Running
                            ? 3 * std::sin(M_PI * m_bounce.currentValue().toDouble())
                            : 0;
    painter.setFont(islandFont(font(), 10.5, QFont::Medium));
    const double lineHeight = painter.fontMetrics().height();
    // Symbol, gap and text line are centred as one block: a side of 18 and a line of 14 make 36,
    // so the top lies 18 above the middle. The lift is left out, so the title stays still.
    const double top = tile.center().y() - (side + 4 + lineHeight) / 2;
    KitSymbols::paint(painter, QRectF(tile.center().x() - side / 2, top - lift, side, side), m_symbol, side, m_tint);
    painter.setPen(islandWhite(0.75));
    drawIslandText(painter, QRectF(tile.left() + 2, top + side + 4, tile.width() - 4, lineHeight), text(),
                   Qt::AlignHCenter);
}

IslandQuickRow::IslandQuickRow(Actions actions, QWidget* parent)
    : QWidget(parent) {
    struct Row {
        const char* title;
        const char* symbol;
        QColor tint;
        std::function<void()> action;
    };
    // The order must match the Button enum, since button() and setTextBusy index m_buttons by it:
    // copyText is 2, the third row here.
    const Row rows[] = {
        {"Screenshot", "camera.viewfinder", islandViolet(), actions.screenshot},
        {"Record", "record.circle", QColor(0xFF, 0x45, 0x3A), actions.record},
        {"Copy Text", "text.viewfinder", islandViolet(), actions.copyText},
        {"Shelf", "tray.full.fill", islandBlue(), actions.shelf},
        {"Windows", "rectangle.split.2x1.fill", islandViolet(), actions.windows},
    };
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    for (int index = 0; index < 5; ++index) {
        auto* button = new IslandQuickButton(QString::fromUtf8(rows[index].title), QString::fromUtf8(rows[index].symbol),
                                             rows[index].tint);
        connect(button, &QAbstractButton::clicked, this, [action = rows[index].action] {
            if (action)
                action();
        });
        row->addWidget(button, 1);
        m_buttons[index] = button;
    }
}

void IslandQuickRow::setTextBusy(bool busy) { m_buttons[int(Button::copyText)]->setEnabled(!busy); }

} // namespace talvorn
