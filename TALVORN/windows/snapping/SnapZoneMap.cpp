/*
 * Draws a miniature screen with its snap zones and plays through the sizes of the zone under the
 * pointer. Mouse moves are turned into a zone by zoneAt, and a change of zone goes through
 * pointerLeft and then pointerEntered, which keep m_hovered, the stepping timer, the texts and the
 * shown frame in step. Each timer tick calls advanceStep, which asks previewFrame for the next
 * size and slides m_shownPreview towards it. Hot areas and preview frames are measured from the
 * drawing's top left corner, not the widget's.
 */
#include "TALVORN/windows/snapping/SnapZoneMap.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitShapes.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/windows/actions/WindowActionService.h"
#include "TALVORN/windows/snapping/EdgeSnapService.h"
#include "platform/appearance/Appearance.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace talvorn {

namespace {

constexpr int spacing = 16;

// Fixed preferences for previewFrame, so the frames in the drawing do not change with the user's
// own window settings.
WindowManagementPreferences previewPreferences() {
    WindowManagementPreferences preferences;
    preferences.gap = 0;
    preferences.cyclesRepeatedHalves = false;
    preferences.snapModifier = SnapModifier::none;
    preferences.snapThreshold = 20;
    preferences.bottomEdgeThirds = false;
    return preferences;
}

} // namespace

// The three texts are created without a parent; adding them to the layout of m_texts makes them
// its children. refreshTexts comes last because it writes to them.
SnapZoneMap::SnapZoneMap(bool bottomThirds, QColor tint, QWidget* parent)
    : QWidget(parent)
    , m_bottomThirds(bottomThirds)
    , m_tint(tint)
    , m_texts(new QWidget(this))
    , m_heading(new KitText(QString(), KitFont::make(14, QFont::DemiBold), KitSystemColors::label()))
    , m_detail(new KitText(QString(), KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel()))
    , m_hint(new KitText(QStringLiteral("Point at the edges here to try."), KitFont::make(11, QFont::Normal),
                         KitSystemColors::tertiaryLabel())) {
    // Without tracking, Qt sends move events only while a button is held, and hovering would do
    // nothing.
    setMouseTracking(true);
    auto* texts = new QVBoxLayout(m_texts);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(6);
    texts->addWidget(m_heading);
    texts->addWidget(m_detail);
    texts->addWidget(m_hint);
    texts->addStretch(1);
    m_stepping.setInterval(stepInterval);
    connect(&m_stepping, &QTimer::timeout, this, &SnapZoneMap::advanceStep);
    // At 300 milliseconds a slide is over well before the next step, which comes 1100 milliseconds
    // after the last.
    m_previewMotion.setDuration(300);
    m_previewMotion.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_previewMotion, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_shownPreview = value.toRectF();
        update();
    });
    refreshTexts();
}

void SnapZoneMap::setBottomThirds(bool bottomThirds) {
    if (bottomThirds == m_bottomThirds)
        return;
    m_bottomThirds = bottomThirds;
    // Switching the thirds off can remove the very zone being hovered; it is left here so that no
    // preview or caption stays behind for a zone no longer drawn.
    if (m_hovered && !visibleZones(bottomThirds).contains(*m_hovered))
        pointerLeft(*m_hovered);
    // Needed even when nothing was hovered, as the instructions mention the thirds only when they
    // are on.
    refreshTexts();
    update();
}

QList<EdgeSnapZone> SnapZoneMap::visibleZones(bool bottomThirds) {
    QList<EdgeSnapZone> zones;
    for (EdgeSnapZone zone : allEdgeSnapZones()) {
        const bool third = zone == EdgeSnapZone::bottomLeft3 || zone == EdgeSnapZone::bottomCenter3 ||
                           zone == EdgeSnapZone::bottomRight3;
        if (!third || bottomThirds)
            zones.append(zone);
    }
    return zones;
}

// Corners are squares of 38 and edge strips are 16 deep, starting at 41 to leave 3 points beside
// each corner. The bottom thirds keep 4 points between them: in a drawing 300 wide they span 41 to
// 98, 102 to 198 and 202 to 259, and the right corner begins at 262.
QRectF SnapZoneMap::hotArea(EdgeSnapZone zone, QSizeF drawing) {
    const qreal w = drawing.width();
    const qreal h = drawing.height();
    switch (zone) {
    case EdgeSnapZone::left:
        return {0, 41, 16, h - 82};
    case EdgeSnapZone::right:
        return {w - 16, 41, 16, h - 82};
    case EdgeSnapZone::top:
        return {41, 0, w - 82, 16};
    case EdgeSnapZone::topLeft:
        return {0, 0, 38, 38};
    case EdgeSnapZone::topRight:
        return {w - 38, 0, 38, 38};
    case EdgeSnapZone::bottomLeft:
        return {0, h - 38, 38, 38};
    case EdgeSnapZone::bottomRight:
        return {w - 38, h - 38, 38, 38};
    case EdgeSnapZone::bottomLeft3:
        return {41, h - 16, w / 3 - 43, 16};
    case EdgeSnapZone::bottomCenter3:
        return {w / 3 + 2, h - 16, w / 3 - 4, 16};
    case EdgeSnapZone::bottomRight3:
        return {2 * w / 3 + 2, h - 16, w / 3 - 43, 16};
    }
    // A value without a case gets an empty rectangle, which contains no point.
    return {};
}

QString SnapZoneMap::caption(EdgeSnapZone zone) {
    switch (zone) {
    case EdgeSnapZone::left:
        return QStringLiteral("Left edge");
    case EdgeSnapZone::right:
        return QStringLiteral("Right edge");
    case EdgeSnapZone::top:
        return QStringLiteral("Top edge");
    case EdgeSnapZone::topLeft:
        return QStringLiteral("Top-left corner");
    case EdgeSnapZone::topRight:
        return QStringLiteral("Top-right corner");
    case EdgeSnapZone::bottomLeft:
        return QStringLiteral("Bottom-left corner");
    case EdgeSnapZone::bottomRight:
        return QStringLiteral("Bottom-right corner");
    case EdgeSnapZone::bottomLeft3:
        return QStringLiteral("Bottom edge, left");
    case EdgeSnapZone::bottomCenter3:
        return QStringLiteral("Bottom edge, middle");
    case EdgeSnapZone::bottomRight3:
        return QStringLiteral("Bottom edge, right");
    }
    return {};
}

// The label is looked up through a destination whose zone is set to the left edge whatever the
// arrangement; when there is no label, the arrangement's own title is used.
QString SnapZoneMap::sizeName(WindowArrangement arrangement) {
    EdgeSnapDestination named;
    named.arrangement = arrangement;
    named.zone = EdgeSnapZone::left;
    return EdgeSnapService::previewLabel(named).value_or(arrangementTitle(arrangement));
}

// Any step is accepted and wrapped, negative ones included: with 3 sizes, step 4 gives index 1 and
// step -1 gives index 2. The zone must have at least one arrangement, since n is the divisor.
std::optional<QRectF> SnapZoneMap::previewFrame(EdgeSnapZone zone, int step, QSizeF drawing) {
    const QRectF screen = QRectF(QPointF(0, 0), drawing).adjusted(4, 4, -4, -4);
    const auto sizes = edgeSnapZoneArrangements(zone);
    const int n = int(sizes.size());
    const WindowArrangement arrangement = sizes[std::size_t(((step % n) + n) % n)];
    return WindowActionService::targetFrame(arrangement, {DisplayGeometry{0, screen, screen}},
                                            previewPreferences(), screen);
}

QString SnapZoneMap::instructions(bool bottomThirds) {
    return QStringLiteral("Sides make halves, corners quarters, the top fills the screen") +
           (bottomThirds ? QStringLiteral(" and the bottom makes thirds") : QString()) +
           QStringLiteral(". Keep the pointer still and the next size appears. Let go when it fits.");
}

// Half of what the spacing leaves, at most 300, then narrowed if the height cannot hold it, and
// centred vertically. A widget 416 wide gets a drawing of 200 by 125 when tall enough; at a height
// of 100 it shrinks to 160 by 100.
QRectF SnapZoneMap::drawingRect() const {
    const qreal width =
        std::min<qreal>(largestDrawingWidth, std::max<qreal>(0, (this->width() - spacing) * 0.5));
    const qreal byHeight = height() * aspectRatio;
    const qreal w = std::min(width, byHeight);
    const qreal h = w / aspectRatio;
    return {0, (height() - h) / 2, w, h};
}

QSize SnapZoneMap::sizeHint() const {
    return {int(largestDrawingWidth) + spacing + 260, int(std::ceil(largestDrawingWidth / aspectRatio))};
}

// Uses the width rule of drawingRect without its height limit, as the height is what is being
// asked for. For a width of 416 the drawing takes 200 by 125 and the texts get the remaining 200;
// keep the two calculations alike.
int SnapZoneMap::heightForWidth(int width) const {
    const qreal drawingWidth = std::min<qreal>(largestDrawingWidth, std::max<qreal>(0, (width - spacing) * 0.5));
    const int drawingHeight = int(std::ceil(drawingWidth / aspectRatio));
    const int textsWidth = std::max(0, width - int(std::ceil(drawingWidth)) - spacing);
    return std::max(drawingHeight, m_texts->layout()->heightForWidth(textsWidth));
}

void SnapZoneMap::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QRectF drawing = drawingRect();
    // Starts from the actual drawing, so when a low height narrows it the texts gain the freed
    // width.
    const int left = int(std::ceil(drawing.right())) + spacing;
    m_texts->setGeometry(left, 0, std::max(0, width() - left), height());
}

std::optional<EdgeSnapZone> SnapZoneMap::zoneAt(QPointF point) const {
    const QRectF drawing = drawingRect();
    const QPointF local = point - drawing.topLeft();
    for (EdgeSnapZone zone : visibleZones(m_bottomThirds)) {
        if (hotArea(zone, drawing.size()).contains(local))
            return zone;
    }
    return std::nullopt;
}

void SnapZoneMap::mouseMoveEvent(QMouseEvent* event) {
    const auto zone = zoneAt(event->position());
    // Moves within one zone stop here; otherwise each of them would set the step back to 0 and
    // restart the timer.
    if (zone == m_hovered)
        return;
    if (m_hovered)
        pointerLeft(*m_hovered);
    if (zone)
        pointerEntered(*zone);
}

void SnapZoneMap::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (m_hovered)
        pointerLeft(*m_hovered);
}

// m_hovered must be set before restartStepping and refreshTexts, which both read it. The first
// frame appears at once, and the old slide is stopped so that it cannot write over it.
void SnapZoneMap::pointerEntered(EdgeSnapZone zone) {
    m_step = 0;
    m_hovered = zone;
    restartStepping();
    refreshTexts();
    m_previewMotion.stop();
    m_shownPreview = previewFrame(zone, 0, drawingRect().size());
    update();
}

void SnapZoneMap::pointerLeft(EdgeSnapZone zone) {
    // A leave reported for a zone that is no longer hovered must not clear the one entered since.
    if (m_hovered != zone)
        return;
    m_hovered.reset();
    restartStepping();
    refreshTexts();
    m_previewMotion.stop();
    m_shownPreview.reset();
    update();
}

// Stopping first gives each newly entered zone a full interval before its second size. The timer
// stays off when nothing is hovered or the zone has a single size.
void SnapZoneMap::restartStepping() {
    m_stepping.stop();
    if (!m_hovered || edgeSnapZoneArrangements(*m_hovered).size() < 2)
        return;
    // With reduced motion the map shows the first size only.
    if (KitEnvironment::appearance(this).reduceMotion)
        return;
    m_stepping.start();
}

void SnapZoneMap::advanceStep() {
    if (!m_hovered)
        return;
    // The count keeps growing while the pointer rests, and previewFrame does the wrapping, so
    // step() can exceed the number of sizes.
    ++m_step;
    const auto next = previewFrame(*m_hovered, m_step, drawingRect().size());
    m_previewMotion.stop();
    // Sliding needs a frame at both ends. If either is absent, or motion is reduced, the new value
    // is taken directly, and an absent one removes the preview.
    if (next && m_shownPreview && !KitEnvironment::appearance(this).reduceMotion) {
        m_previewMotion.setStartValue(*m_shownPreview);
        m_previewMotion.setEndValue(*next);
        m_previewMotion.start();
    } else {
        m_shownPreview = next;
    }
    update();
}

void SnapZoneMap::refreshTexts() {
    if (m_hovered) {
        m_heading->setText(caption(*m_hovered));
        QStringList names;
        for (WindowArrangement arrangement : edgeSnapZoneArrangements(*m_hovered))
            names << sizeName(arrangement);
        m_detail->setText(names.join(QStringLiteral(" \u2192 ")));
        m_detail->setColor(KitSystemColors::secondaryLabel());
        m_hint->hide();
    } else {
        m_heading->setText(QStringLiteral("Drag a window by its title bar"));
        m_detail->setText(instructions(m_bottomThirds));
        m_hint->show();
    }
}

void SnapZoneMap::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const platform::AppearanceState appearance = KitEnvironment::appearance(this);
    const QRectF drawing = drawingRect();
    // Moves the origin to the drawing's corner, so previewFrame and hotArea rectangles can be
    // painted as they are.
    painter.translate(drawing.topLeft());
    const QRectF screen(QPointF(0, 0), drawing.size());
    QColor primary = KitSystemColors::label().resolve(appearance);
    auto withOpacity = [](QColor color, qreal opacity) {
        color.setAlphaF(color.alphaF() * opacity);
        return color;
    };
    painter.fillPath(KitShapes::continuousRoundedRect(screen, 12), withOpacity(primary, 0.05));
    painter.setPen(QPen(withOpacity(primary, 0.15), 1));
    painter.drawPath(KitShapes::strokeWithin(screen, 12, 1));
    painter.setPen(Qt::NoPen);

    if (m_hovered && m_shownPreview) {
        painter.fillPath(KitShapes::continuousRoundedRect(*m_shownPreview, 8), withOpacity(m_tint, 0.22));
        painter.setPen(QPen(m_tint, 2));
        painter.drawPath(KitShapes::strokeWithin(*m_shownPreview, 8, 2));
        painter.setPen(Qt::NoPen);
    }
    // Painted after the preview frame, so the zone marks stay visible on top of it.
    for (EdgeSnapZone zone : visibleZones(m_bottomThirds))
        painter.fillPath(KitShapes::continuousRoundedRect(hotArea(zone, screen.size()), 5),
                         withOpacity(m_tint, m_hovered == zone ? 0.55 : 0.16));
}

} // namespace talvorn
