/*
 * Fills a fixed-height strip with a colour looked up at each paint from the nearest ancestor's
 * appearance, so a changed look needs a repaint and nothing stored here.
 */
#include "TALVORN/kit/KitDivider.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/V3Palette.h"
#include "platform/appearance/Appearance.h"

#include <QPainter>

namespace talvorn {

KitDivider::KitDivider(QWidget* parent)
    : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void KitDivider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), V3Palette::separator().resolve(KitEnvironment::appearance(this)));
}

} // namespace talvorn
