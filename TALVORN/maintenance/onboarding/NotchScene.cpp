#include "TALVORN/maintenance/onboarding/NotchScene.h"

#include <QPainter>
#include <QPainterPath>

namespace talvorn {

NotchScene::NotchScene(QObject* parent)
    : TourScene(parent) {
    connect(&m_loop, &TourLoop::phaseChanged, this, &TourScene::changed);
}

void NotchScene::setShown(bool shown, bool reduceMotion) {
    if (shown)
        m_loop.start(reduceMotion);
    else
        m_loop.stop();
}

void NotchScene::paint(QPainter& painter, bool reduceMotion) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn on a 132 × 76 screen top, scaled to the scene's own size.
    const QRectF area(0, 0, 132, 76);
    painter.scale(drawn.width() / area.width(), drawn.width() / area.width());
    const bool open = isOpen(reduceMotion);
    // The screen's panel along the top.
    painter.fillRect(QRectF(0, 0, area.width(), 9), QColor(255, 255, 255, 60));
    const QSizeF island = open ? QSizeF(area.width() * 0.62, 30) : QSizeF(area.width() * 0.28, 9);
    const QRectF outline(area.center().x() - island.width() / 2, 0, island.width(), island.height());
    QPainterPath path;
    const qreal radius = open ? 12 : 4;
    path.addRoundedRect(outline.adjusted(0, -radius, 0, 0), radius, radius);
    painter.fillPath(path, Qt::black);
    if (open) {
        const QRectF cover(outline.left() + 8, outline.top() + 7, 16, 16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x2C, 0xC7, 0xB6));
        painter.drawRoundedRect(cover, 4, 4);
        painter.setBrush(QColor(255, 255, 255, 200));
        painter.drawRoundedRect(QRectF(cover.right() + 6, cover.top() + 2, outline.width() * 0.45, 4), 2, 2);
        painter.setBrush(QColor(255, 255, 255, 110));
        painter.drawRoundedRect(QRectF(cover.right() + 6, cover.top() + 10, outline.width() * 0.3, 4), 2, 2);
    }
    painter.restore();
}

} // namespace talvorn
