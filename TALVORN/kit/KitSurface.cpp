#include "TALVORN/kit/KitSurface.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitShapes.h"
#include "TALVORN/kit/V3Palette.h"
#include "platform/appearance/Appearance.h"

#include <QPaintEvent>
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

void KitSurface::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QColor fill = m_fill.resolve(KitEnvironment::appearance(this));
    // A child's change repaints only its own rectangle: away from the corners that is a plain fill, the
    // same pixels as the shape's without tracing its curves.
    if (event->region().subtracted(KitShapes::solidInterior(rect(), m_radius)).isEmpty()) {
        for (const QRect& part : event->region())
            painter.fillRect(part, fill);
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    KitShapes::fillInBands(painter, KitShapes::continuousRoundedRect(QRectF(rect()), m_radius), fill);
}

bool KitSurface::coversInterior() const {
    return m_fill.resolve(KitEnvironment::appearance(this)).alpha() == 255;
}

} // namespace talvorn
