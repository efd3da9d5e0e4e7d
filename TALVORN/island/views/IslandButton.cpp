/*
 * Paints a capsule button from a Look, a plain set of values, and reports the size that Look
 * needs. Enter and leave events keep m_hovering, the press state comes from QAbstractButton, and
 * fillOpacity and contentOpacity pick the current values when paintEvent runs. setLook swaps the
 * values at any time. The width is reckoned in sizeHint and again in paintEvent, so a change of
 * spacing belongs in both.
 */
#include "TALVORN/island/views/IslandButton.h"

#include "TALVORN/kit/KitAccessibleWindows.h"
#include "TALVORN/kit/KitFocusRing.h"
#include "TALVORN/kit/KitSymbols.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace talvorn {

namespace {

// At a fixed pixel size, as all of the island's text (see IslandView's pixelFont for why).
QFont titleFont(const QFont& base, double pixels) {
    QFont font = base;
    // setPixelSize takes whole pixels, so the default 11.5 becomes 12.
    font.setPixelSize(int(std::round(pixels)));
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

IslandButton::IslandButton(Look look, QWidget* parent)
    : QAbstractButton(parent)
    , m_look(std::move(look)) {
    // Before anything that announces a change: the first announcement makes the interface.
    KitAccessibleWindows::readAsDrawnButton(*this);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    // Reached by Tab and the arrows; a click leaves the focus where it was. Escape, which no button
    // takes, goes on to the island and closes it.
    setFocusPolicy(Qt::TabFocus);
    KitFocusRing::setCornerRadius(*this, KitFocusRing::capsuleRadius);
    // Set here once: setLook leaves the accessible name alone, so a name given by the owner
    // survives a new title.
    if (m_look.title)
        setAccessibleName(*m_look.title);
}

void IslandButton::setLook(Look look) {
    if (look == m_look)
        return;
    m_look = std::move(look);
    updateGeometry();
    update();
}

double IslandButton::fillOpacity() const {
    // Pressed comes before hovered. The larger value wins, so a button with an idle fill of 0.3
    // does not turn paler under the default hover fill of 0.08.
    if (isDown())
        return std::max(m_look.pressedFill, m_look.fill);
    return m_hovering ? std::max(m_look.hoverFill, m_look.fill) : m_look.fill;
}

double IslandButton::contentOpacity() const { return m_hovering ? m_look.hoverContent : m_look.content; }

QSize IslandButton::sizeHint() const {
    double width = m_look.symbol.isEmpty() ? 0 : m_look.symbolPixels + 2;
    if (m_look.title) {
        width += (width > 0 ? m_look.spacing : 0) +
                 QFontMetricsF(titleFont(font(), m_look.titlePixels)).horizontalAdvance(*m_look.title);
        width += 2 * m_look.padding;
    } else {
        // Without a title the button is at least as wide as high: a symbol of 11 with no padding
        // needs 13 and gets 24, a circle.
        width = std::max(m_look.height, width + 2 * m_look.padding);
    }
    return QSize(int(std::ceil(std::max(width, m_look.minimumWidth))), int(std::ceil(m_look.height)));
}

bool IslandButton::hitButton(const QPoint& position) const {
    QPainterPath capsule;
    const double radius = height() / 2.0;
    capsule.addRoundedRect(QRectF(rect()), radius, radius);
    // The corners outside the rounded ends belong to the widget but do not take a click.
    return capsule.contains(position);
}

void IslandButton::enterEvent(QEnterEvent* event) {
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void IslandButton::leaveEvent(QEvent* event) {
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void IslandButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards, the edge's pen of width 1 stays inside the widget.
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = area.height() / 2;
    // A button that cannot be pressed now shows it by fading.
    if (!isEnabled())
        painter.setOpacity(0.4);
    painter.setPen(Qt::NoPen);
    if (m_look.tint) {
        QColor fill = *m_look.tint;
        // A tint goes by colour, not by the fill opacities: 125 means a quarter brighter while
        // pressed, 112 a little while hovered; a disabled button keeps the plain tint.
        if (isEnabled() && (isDown() || m_hovering))
            fill = fill.lighter(isDown() ? 125 : 112);
        painter.setBrush(fill);
    } else {
        painter.setBrush(QColor::fromRgbF(1, 1, 1, float(fillOpacity())));
    }
    painter.drawRoundedRect(area, radius, radius);
    if (m_look.dashedEdge) {
        QPen edge(QColor::fromRgbF(1, 1, 1, 0.14f), 1);
        // Dash lengths count in pen widths, here 3 pixels drawn and 2 left out.
        edge.setDashPattern({3, 2});
        edge.setCapStyle(Qt::FlatCap);
        painter.setPen(edge);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(area, radius, radius);
    }
    const QColor content = m_look.blackContent ? QColor::fromRgbF(0, 0, 0, float(contentOpacity()))
                                               : QColor::fromRgbF(1, 1, 1, float(contentOpacity()));
    const QFont font = titleFont(this->font(), m_look.titlePixels);
    const double titleWidth = m_look.title ? QFontMetricsF(font).horizontalAdvance(*m_look.title) : 0;
    const double symbolWidth = m_look.symbol.isEmpty() ? 0 : m_look.symbolPixels + 2;
    const double total = symbolWidth + titleWidth + (symbolWidth > 0 && titleWidth > 0 ? m_look.spacing : 0);
    double left = (width() - total) / 2;
    if (symbolWidth > 0) {
        KitSymbols::paint(painter, QRectF(left, 0, symbolWidth, height()), m_look.symbol, m_look.symbolPixels, content);
        left += symbolWidth + m_look.spacing;
    }
    if (m_look.title) {
        painter.setFont(font);
        painter.setPen(content);
        painter.drawText(QRectF(left, 0, titleWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, *m_look.title);
    }
}

} // namespace talvorn
