/*
 * Draws a rounded button surface and limits its clicks to the same shape. The constructor settles
 * one corner radius, which painting, hit testing, the focus ring and the shadow share, so that
 * they agree on the outline. The setters store colours and ask for a repaint; paintEvent resolves
 * them against the current appearance each time. Subclasses use makeTextColumn for their labels
 * and place the returned layout themselves.
 */
#include "TALVORN/kit/PressableSurface.h"

#include "TALVORN/kit/KitFocusRing.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitShapes.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2PressStyle.h"
#include "TALVORN/kit/V2Shadow.h"
#include "TALVORN/kit/V3Palette.h"
#include "platform/appearance/Appearance.h"

#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

namespace talvorn {

PressableSurface::PressableSurface(qreal radius, QWidget* parent)
    : QAbstractButton(parent)
    , m_radius(std::isfinite(radius) && radius > 0 ? radius : 0)
    , m_fill(V3Palette::surface()) {
    setFocusPolicy(Qt::TabFocus);
    KitFocusRing::setCornerRadius(*this, m_radius);
    V2PressStyle::apply(this);
    new V2Shadow(this, m_radius);
}

void PressableSurface::setFill(const AdaptiveColor& fill) {
    m_fill = fill;
    update();
}

void PressableSurface::setOutline(std::optional<AdaptiveColor> color, qreal width) {
    m_outline = std::move(color);
    // An unusable width is stored as 0, and paintEvent then draws no outline even though a colour
    // is set.
    m_outlineWidth = std::isfinite(width) && width > 0 ? width : 0;
    update();
}

void PressableSurface::letClicksThrough(QWidget* child) {
    if (child)
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

bool PressableSurface::hitButton(const QPoint& position) const {
    // Tests the centre of the pixel instead of its top left corner: on a square surface 100 wide,
    // the last pixel, 99, is tested at 99.5. A click in the bounding rectangle but outside the
    // rounded corner does not press the button.
    return KitShapes::continuousRoundedRect(QRectF(rect()), m_radius)
        .contains(QPointF(position) + QPointF(0.5, 0.5));
}

void PressableSurface::paintEvent(QPaintEvent*) {
    const platform::AppearanceState appearance = KitEnvironment::appearance(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(rect());
    KitShapes::fillInBands(painter, KitShapes::continuousRoundedRect(area, m_radius), m_fill.resolve(appearance));
    if (m_outline && m_outlineWidth > 0) {
        QPen pen(m_outline->resolve(appearance));
        pen.setWidthF(m_outlineWidth);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(KitShapes::strokeWithin(area, m_radius, m_outlineWidth));
    }
}

// The labels are children of this surface, but the layout has no parent until the caller adds it
// to its own. The subtitle pointer stays null when none is given. The spoken text, such as "Notes,
// 3 items", is only returned; the caller has to apply it.
PressableSurface::TextColumn
PressableSurface::makeTextColumn(const QString& title, const std::optional<QString>& subtitle, int maxLines) {
    TextColumn column;
    column.title = new KitText(title, KitFont::make(14, QFont::DemiBold), KitSystemColors::label(), this);
    column.title->setMaxLines(maxLines);
    letClicksThrough(column.title);
    column.layout = new QVBoxLayout;
    column.layout->setContentsMargins(0, 0, 0, 0);
    column.layout->setSpacing(1);
    // Stretches centre the column: an aligned nested layout would ignore its height for its width.
    column.layout->addStretch(1);
    column.layout->addWidget(column.title);
    column.spokenText = title;
    if (subtitle) {
        column.subtitle =
            new KitText(*subtitle, V3Palette::detail(), KitSystemColors::secondaryLabel(), this);
        column.subtitle->setMaxLines(maxLines);
        letClicksThrough(column.subtitle);
        column.layout->addWidget(column.subtitle);
        column.spokenText += QStringLiteral(", ") + *subtitle;
    }
    column.layout->addStretch(1);
    return column;
}

} // namespace talvorn
