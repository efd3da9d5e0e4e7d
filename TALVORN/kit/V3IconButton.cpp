/*
 * Paints a symbol on a fixed-size circle and accepts the pointer only inside that circle. Painting
 * and hit testing both centre it on the widget's rectangle, so they agree even if the widget is
 * larger than its hint.
 */
#include "TALVORN/kit/V3IconButton.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/V2PressStyle.h"
#include "TALVORN/kit/V3Palette.h"
#include "platform/appearance/Appearance.h"

#include <QPainter>

namespace talvorn {

V3IconButton::V3IconButton(const QString& symbol, const QString& help, const AdaptiveColor& tint,
                           QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_tint(tint) {
    setToolTip(help);
    setAccessibleName(help);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    V2PressStyle::apply(this);
}

bool V3IconButton::hitButton(const QPoint& position) const {
    const QPointF centre = QRectF(rect()).center();
    // Adding 0.5 tests the pixel's centre. At 30 by 30, pixel (0, 15) gives 14.5² + 0.5² = 210.5,
    // within 225; pixel (0, 0) gives 420.5 and misses.
    const QPointF offset = QPointF(position) + QPointF(0.5, 0.5) - centre;
    return offset.x() * offset.x() + offset.y() * offset.y() <= diameter * diameter / 4.0;
}

void V3IconButton::paintEvent(QPaintEvent*) {
    const platform::AppearanceState appearance = KitEnvironment::appearance(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(QRectF(rect()).center() - QPointF(diameter / 2.0, diameter / 2.0),
                        QSizeF(diameter, diameter));
    painter.setPen(Qt::NoPen);
    painter.setBrush(V3Palette::track().resolve(appearance));
    painter.drawEllipse(circle);
    KitSymbols::paint(painter, circle, m_symbol, KitSymbols::sideForFont(13), m_tint.resolve(appearance));
}

} // namespace talvorn
