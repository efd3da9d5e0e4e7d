/*
 * Paints the power-flow diagram and highlights the node under the pointer. A new reading is turned
 * into nodes once and stored, while the geometry is computed afresh from the current width
 * whenever it is painted or hit tested. Mouse moves set the hovered ID, which restarts a short
 * animation whose progress blends the opacities in the paint code. Pointer positions, layout and
 * bubble share the drawing area's coordinates, which start below the optional captions. With
 * nothing flowing, a single line of text replaces the diagram.
 */
#include "TALVORN/power/flow/PowerFlowView.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/power/flow/PowerFlowText.h"
#include "platform/appearance/Appearance.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

namespace talvorn {
namespace {

constexpr int restingHeight = 70;
constexpr int captionRow = 14;
constexpr int columnSpacing = 6;

} // namespace

PowerFlowView::PowerFlowView(const PowerFlowReading& reading, qreal height, bool captions, QWidget* parent)
    : QWidget(parent), m_height(height), m_captions(captions) {
    // Without tracking, Qt sends move events only while a mouse button is held.
    setMouseTracking(true);
    m_emphasis.setDuration(120);
    m_emphasis.setEasingCurve(QEasingCurve::OutCubic);
    m_emphasis.setStartValue(0.0);
    m_emphasis.setEndValue(1.0);
    // The overload without arguments has to be named, because QWidget::update has several.
    connect(&m_emphasis, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    setReading(reading);
}

// All derived nodes are replaced together so that painting never mixes two readings. The hovered
// ID stays, and if its node is gone no bubble is drawn.
void PowerFlowView::setReading(const PowerFlowReading& reading) {
    m_reading = reading;
    m_sources = PowerFlowNode::sources(reading);
    m_destinations = PowerFlowNode::destinations(reading);
    m_mac = PowerFlowNode::mac(reading);
    setAccessibleName(PowerFlowText::accessibilityText(m_sources, m_destinations));
    // The size hint differs between resting and flowing, so the surrounding layout has to ask
    // again.
    updateGeometry();
    update();
}

qreal PowerFlowView::captionsHeight() const {
    return m_captions ? captionRow + columnSpacing : 0;
}

QRectF PowerFlowView::drawingArea() const {
    return QRectF(0, captionsHeight(), width(), m_height);
}

// Nothing is cached, so a resize needs no extra step and hit testing agrees with the next
// painting.
PowerFlowLayout PowerFlowView::layout() const {
    return PowerFlowLayout::make(m_sources, m_destinations, width(), m_height);
}

QSize PowerFlowView::sizeHint() const {
    if (isResting())
        return {320, restingHeight};
    // Rounded up so that a fractional height is not cut off at the bottom.
    return {600, int(std::ceil(captionsHeight() + m_height))};
}

QSize PowerFlowView::minimumSizeHint() const {
    return {200, sizeHint().height()};
}

// Expects a point relative to the drawing area, not the widget.
void PowerFlowView::pointAt(const QPointF& point) {
    m_pointer = point;
    if (isResting())
        return;
    setHovered(PowerFlowLayout::hitTest(point, layout()));
    // Needed even when the same node stays hovered, because the bubble follows the pointer.
    update();
}

void PowerFlowView::mouseMoveEvent(QMouseEvent* event) {
    // With captions shown the area starts 20 lower, so a pointer at y 50 in the widget is at 30 in
    // the diagram.
    pointAt(event->position() - drawingArea().topLeft());
}

void PowerFlowView::leaveEvent(QEvent*) {
    setHovered(std::nullopt);
}

void PowerFlowView::setHovered(const std::optional<QString>& hovered) {
    // Without this check every mouse move within one node would restart the fade, which would then
    // never finish.
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    // Stopping first makes a fade still under way begin again from 0 for the new node.
    m_emphasis.stop();
    m_emphasis.start();
}

// The painting order matters: ribbons, bars, pill, labels, then the bubble, so the pill hides the
// ribbon ends and the bubble covers everything. Opacity is painter state that carries over, so
// sections set it themselves and reset it to 1 afterwards.
void PowerFlowView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const platform::AppearanceState appearance = KitEnvironment::appearance(this);
    const QColor secondary = KitSystemColors::secondaryLabel().resolve(appearance);
    if (isResting()) {
        const QFont font = KitFont::make(12, QFont::Normal);
        const QString text = QStringLiteral("Resting. No power is flowing right now.");
        const QRectF row(0, 0, width(), std::max(restingHeight, height()));
        const qreal textWidth = QFontMetricsF(font).horizontalAdvance(text);
        // Symbol 18, space 12, then the text, centred as one group. In a narrow widget the group
        // starts at the left edge, so its beginning stays readable.
        const qreal total = 18 + 12 + textWidth;
        const qreal x = std::max(0.0, (width() - total) / 2);
        KitSymbols::paint(painter, QRectF(x, row.center().y() - 9, 18, 18), u"powersleep", 18, secondary);
        painter.setFont(font);
        painter.setPen(secondary);
        painter.drawText(QRectF(x + 30, row.top(), textWidth + 2, row.height()), Qt::AlignVCenter | Qt::AlignLeft, text);
        return;
    }
    const PowerFlowLayout layout = this->layout();
    // Captions are placed in widget coordinates and must be drawn before the painter moves down to
    // the drawing area.
    if (m_captions) {
        QFont captionFont = KitFont::make(10.5, QFont::DemiBold);
        captionFont.setCapitalization(QFont::AllUppercase);
        painter.setFont(captionFont);
        painter.setPen(secondary);
        for (const auto& caption : layout.captions)
            painter.drawText(QRectF(caption.x - 80, 0, 160, captionRow), Qt::AlignCenter, caption.text);
    }
    painter.translate(drawingArea().topLeft());
    // A finished or never started animation counts as complete, so the highlight stays at full
    // strength after the fade.
    const qreal emphasis = m_emphasis.state() == QAbstractAnimation::Running ? m_emphasis.currentValue().toReal() : 1.0;
    // Halfway through the fade, a hovered ribbon going from 0.26 to 0.5 has an opacity of 0.38.
    const auto mixed = [emphasis](qreal resting, qreal target) { return resting + (target - resting) * emphasis; };
    const bool anyHovered = m_hovered.has_value();
    const auto isOther = [this](const QString& id) { return m_hovered && *m_hovered != id; };

    for (const auto& ribbon : layout.ribbons) {
        // Hovering the pill matches no ribbon ID, so all ribbons dim. When the pointer leaves, the
        // resting opacity returns at once without a fade.
        const qreal opacity = !anyHovered ? 0.26 : mixed(0.26, *m_hovered == ribbon.node.id ? 0.5 : 0.08);
        QLinearGradient gradient(QPointF(ribbon.from.x, 0), QPointF(ribbon.to.x, 0));
        QColor from = ribbon.fromColor.resolve(appearance);
        QColor to = ribbon.toColor.resolve(appearance);
        // Multiplies the colour's own alpha instead of replacing it, which keeps the graded shades
        // of the components apart.
        from.setAlphaF(from.alphaF() * opacity);
        to.setAlphaF(to.alphaF() * opacity * 0.75);
        gradient.setColorAt(0, from);
        gradient.setColorAt(1, to);
        painter.fillPath(PowerFlowLayout::ribbonPath(ribbon), gradient);
    }
    for (const auto& bar : layout.bars) {
        const QColor color = bar.node.color.resolve(appearance);
        QLinearGradient soft(bar.rect.topLeft(), bar.rect.bottomLeft());
        soft.setColorAt(0, color.lighter(112));
        soft.setColorAt(1, color);
        painter.setOpacity(isOther(bar.node.id) ? mixed(1, 0.35) : 1);
        QPainterPath path;
        // The radius is half the bar width, which gives tall bars round ends, and the height never
        // goes below 2.
        path.addRoundedRect(QRectF(bar.rect.topLeft(), QSizeF(bar.rect.width(), std::max<qreal>(2, bar.rect.height()))),
                            3.5, 3.5);
        painter.fillPath(path, soft);
    }
    painter.setOpacity(1);

    // The computer's pill.
    const QColor orange = PowerFlowNode::flowOrange().resolve(appearance);
    const bool macHovered = m_hovered == PowerFlowNode::macID;
    painter.setOpacity(isOther(PowerFlowNode::macID) ? mixed(1, 0.55) : 1);
    QColor shadow = orange;
    shadow.setAlphaF(macHovered ? 0.45 : 0.2);
    const qreal radius = layout.mac.width() / 2;
    const int spread = macHovered ? 10 : 5;
    // Imitates a blurred shadow with nested shapes, largest first. Their faint layers add up
    // towards the pill: five of 0.04 at rest, ten of 0.045 when hovered.
    for (int step = spread; step > 0; --step) {
        QColor ring = shadow;
        ring.setAlphaF(shadow.alphaF() / spread);
        QPainterPath glow;
        glow.addRoundedRect(layout.mac.translated(0, 2).adjusted(-step, -step, step, step), radius + step, radius + step);
        painter.fillPath(glow, ring);
    }
    QLinearGradient pill(layout.mac.topLeft(), layout.mac.bottomLeft());
    QColor faded = orange;
    faded.setAlphaF(0.78);
    pill.setColorAt(0, orange);
    pill.setColorAt(1, faded);
    QPainterPath pillPath;
    pillPath.addRoundedRect(layout.mac, radius, radius);
    painter.fillPath(pillPath, pill);
    const bool tall = layout.mac.height() >= 200;
    const qreal symbolSide = tall ? 20 : 16;
    // A pill lower than 90 has room for the symbol alone, and from 200 on both symbol and text
    // grow.
    const bool withValue = layout.mac.height() >= 90;
    const QFont valueFont = KitFont::make(tall ? 13 : 11, QFont::Bold, KitFont::Design::rounded);
    const qreal valueHeight = withValue ? QFontMetricsF(valueFont).height() : 0;
    // Symbol, space and value are measured as one block first, so that it can be centred in the
    // pill.
    const qreal contentHeight = symbolSide + (withValue ? 5 + valueHeight : 0);
    qreal y = layout.mac.center().y() - contentHeight / 2;
    KitSymbols::paint(painter, QRectF(layout.mac.left(), y, layout.mac.width(), symbolSide), m_mac.symbol, symbolSide,
                      Qt::white);
    if (withValue) {
        y += symbolSide + 5;
        painter.setFont(valueFont);
        painter.setPen(Qt::white);
        const QString value = PowerFlowText::formatMetricNumber(m_mac.calculated, m_mac.watts);
        painter.save();
        const QRectF box(layout.mac.left() + 3, y, layout.mac.width() - 6, valueHeight);
        const qreal natural = QFontMetricsF(valueFont).horizontalAdvance(value);
        // Shrinks down to 60 % to fit the pill.
        const qreal scale = std::clamp(box.width() / std::max<qreal>(natural, 1), 0.6, 1.0);
        // Scaling happens around the box's centre, so the text rectangle is centred on the origin.
        // The save and restore around it keep this transform from reaching the labels.
        painter.translate(box.center());
        painter.scale(scale, scale);
        painter.drawText(QRectF(-natural / 2 - 2, -valueHeight / 2, natural + 4, valueHeight), Qt::AlignCenter, value);
        painter.restore();
    }
    painter.setOpacity(1);

    // Labels.
    const QFont valueLabelFont = KitFont::make(12.5, QFont::DemiBold, KitFont::Design::rounded);
    for (const auto& label : layout.labels) {
        painter.setOpacity(isOther(label.node.id) ? mixed(1, 0.4) : 1);
        const QColor tint = label.node.color.resolve(appearance);
        const QString value = PowerFlowText::formatMetricNumber(label.node.calculated, label.node.watts);
        // A source label has two lines, symbol with name above and value below, both aligned right
        // against the bar. Narrow layouts leave out the name.
        if (label.leading) {
            const QRectF top(label.rect.left(), label.rect.top(), label.rect.width(), 20);
            KitSymbols::paint(painter, QRectF(top.right() - 15, top.top(), 15, top.height()), label.node.symbol, 11, tint);
            if (!layout.narrow) {
                painter.setFont(KitFont::make(11, QFont::Medium));
                painter.setPen(secondary);
                // The 19 are the symbol's 15 plus a space of 4. The elision measures with the
                // painter's font, so the font must be set before this call.
                painter.drawText(top.adjusted(0, 0, -19, 0), Qt::AlignRight | Qt::AlignVCenter,
                                 QFontMetrics(painter.font()).elidedText(label.node.id, Qt::ElideRight, int(top.width() - 19)));
            }
            painter.setFont(valueLabelFont);
            painter.setPen(KitSystemColors::label().resolve(appearance));
            painter.drawText(QRectF(label.rect.left(), top.bottom() + 1, label.rect.width(), 19),
                             Qt::AlignRight | Qt::AlignVCenter, value);
        } else {
            const QRectF row = label.rect;
            KitSymbols::paint(painter, QRectF(row.left(), row.top(), 15, row.height()), label.node.symbol, 11, tint);
            painter.setFont(valueLabelFont);
            painter.setPen(KitSystemColors::label().resolve(appearance));
            const qreal valueWidth = QFontMetricsF(valueLabelFont).horizontalAdvance(value);
            painter.drawText(row, Qt::AlignRight | Qt::AlignVCenter, value);
            const QFont nameFont = KitFont::make(11.5, QFont::Medium);
            // What remains after the symbol, the two spaces and the value: 150 wide with a 50 wide
            // value leaves 74 for the name. A name that does not fit is omitted, not shortened,
            // and the bubble still shows it.
            const qreal nameRoom = row.width() - 15 - 5 - 6 - valueWidth;
            if (nameRoom >= QFontMetricsF(nameFont).horizontalAdvance(label.node.id)) {
                painter.setFont(nameFont);
                painter.setPen(secondary);
                painter.drawText(QRectF(row.left() + 20, row.top(), nameRoom, row.height()), Qt::AlignLeft | Qt::AlignVCenter,
                                 label.node.id);
            }
        }
    }
    painter.setOpacity(1);

    // The hover bubble.
    const PowerFlowNode* hoveredNode = nullptr;
    for (const QList<PowerFlowNode>* list : {&m_sources, &m_destinations}) {
        for (const PowerFlowNode& node : *list) {
            // The pointer refers into the stored lists, which do not change during painting. The
            // first match wins.
            if (!hoveredNode && m_hovered == node.id)
                hoveredNode = &node;
        }
    }
    if (!hoveredNode && m_hovered == PowerFlowNode::macID)
        hoveredNode = &m_mac;
    if (!hoveredNode)
        return;
    // The bubble fades in with the same progress that dims the other nodes.
    painter.setOpacity(emphasis);
    QString value = PowerFlowText::formatMetricNumber(hoveredNode->calculated, hoveredNode->watts);
    // The computer's own node shows no percentage, since the shares are measured against its
    // consumption plus charging.
    if (hoveredNode->id != PowerFlowNode::macID)
        value += QStringLiteral(" \u00B7 %1 %").arg(PowerFlowText::share(hoveredNode->watts, m_reading));
    const QFont nameFont = KitFont::make(12, QFont::DemiBold);
    const QFont wattFont = KitFont::make(15, QFont::Bold, KitFont::Design::rounded);
    const QFont howFont = KitFont::make(10.5, QFont::Normal);
    const qreal inner = 190 - 20;
    // The explanation wraps within 170, the bubble's 190 less 10 on each side, and its measured
    // height decides how tall the bubble gets.
    const QRectF howBounds = QFontMetricsF(howFont).boundingRect(QRectF(0, 0, inner, 400), Qt::TextWordWrap, hoveredNode->how);
    // These terms must match the steps by which `line` advances below, or the text would leave the
    // bubble.
    const qreal bubbleHeight = 8 + QFontMetricsF(nameFont).height() + 3 + QFontMetricsF(wattFont).height() + 3 +
                               howBounds.height() + 8;
    const QPointF centre = PowerFlowLayout::bubblePosition(QSizeF(width(), m_height), m_pointer);
    // Half the width is 95 and the centre stays 100 from the sides, so 5 remain free when the area
    // is wide enough.
    const QRectF bubble(centre.x() - 95, centre.y() - bubbleHeight / 2, 190, bubbleHeight);
    QPainterPath bubblePath;
    bubblePath.addRoundedRect(bubble, 10, 10);
    painter.fillPath(bubblePath.translated(0, 3), QColor(0, 0, 0, int(255 * 0.18 / 3)));
    const AdaptiveColor raised{QColor(0xFF, 0xFF, 0xFF), QColor(0x2A, 0x2A, 0x2E), QColor(0xFF, 0xFF, 0xFF),
                               QColor(0x23, 0x23, 0x27)};
    painter.fillPath(bubblePath, raised.resolve(appearance));
    qreal line = bubble.top() + 8;
    const qreal nameHeight = QFontMetricsF(nameFont).height();
    KitSymbols::paint(painter, QRectF(bubble.left() + 10, line, 14, nameHeight), hoveredNode->symbol, 12,
                      hoveredNode->color.resolve(appearance));
    painter.setFont(nameFont);
    painter.setPen(KitSystemColors::label().resolve(appearance));
    painter.drawText(QRectF(bubble.left() + 30, line, inner - 20, nameHeight), Qt::AlignLeft | Qt::AlignVCenter, hoveredNode->id);
    line += nameHeight + 3;
    painter.setFont(wattFont);
    // Only the font changes here, so the value keeps the label colour set for the name.
    painter.drawText(QRectF(bubble.left() + 10, line, inner, QFontMetricsF(wattFont).height()), Qt::AlignLeft | Qt::AlignVCenter, value);
    line += QFontMetricsF(wattFont).height() + 3;
    painter.setFont(howFont);
    painter.setPen(secondary);
    painter.drawText(QRectF(bubble.left() + 10, line, inner, howBounds.height()), Qt::TextWordWrap, hoveredNode->how);
}

} // namespace talvorn
