#include "TALVORN/kit/KitSurface.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitShapes.h"
#include "TALVORN/kit/V3Palette.h"
#include "platform/appearance/Appearance.h"

#include <QPainter>

namespace talvorn {

KitSurface::KitSurface(qreal radius, QWidget* parent)
    : QWidget(parent)
    , m_radius(radius)
    , m_fill(V3Palette::surface()) {}

void KitSurface::setRadius(qreal radius) {
    m_radius = radius;
    update();
}

void KitSurface::setFill(const AdaptiveColor& fill) {
    m_fill = fill;
    update();
}

void KitSurface::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(KitShapes::continuousRoundedRect(QRectF(rect()), m_radius),
                     m_fill.resolve(KitEnvironment::appearance(this)));
}

} // namespace talvorn
