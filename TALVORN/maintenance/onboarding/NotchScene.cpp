#include "TALVORN/maintenance/onboarding/NotchScene.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "platform/appearance/Appearance.h"

#include <QPainter>
#include <QPainterPath>

namespace talvorn {

NotchScene::NotchScene(QWidget* parent)
    : QWidget(parent) {
    setAccessibleName(QString());
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_cycle.setInterval(cycleMs);
    connect(&m_cycle, &QTimer::timeout, this, [this] {
        m_open = !m_open;
        update();
    });
}

void NotchScene::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_open = true;
    if (!KitEnvironment::appearance(this).reduceMotion)
        m_cycle.start();
}

void NotchScene::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_cycle.stop();
}

void NotchScene::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = rect();
    // The screen's panel along the top.
    painter.fillRect(QRectF(0, 0, area.width(), 9), QColor(255, 255, 255, 60));
    const QSizeF island = m_open ? QSizeF(area.width() * 0.62, 30) : QSizeF(area.width() * 0.28, 9);
    const QRectF outline(area.center().x() - island.width() / 2, 0, island.width(), island.height());
    QPainterPath path;
    const qreal radius = m_open ? 12 : 4;
    path.addRoundedRect(outline.adjusted(0, -radius, 0, 0), radius, radius);
    painter.fillPath(path, Qt::black);
    if (!m_open)
        return;
    const QRectF cover(outline.left() + 8, outline.top() + 7, 16, 16);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x2C, 0xC7, 0xB6));
    painter.drawRoundedRect(cover, 4, 4);
    painter.setBrush(QColor(255, 255, 255, 200));
    painter.drawRoundedRect(QRectF(cover.right() + 6, cover.top() + 2, outline.width() * 0.45, 4), 2, 2);
    painter.setBrush(QColor(255, 255, 255, 110));
    painter.drawRoundedRect(QRectF(cover.right() + 6, cover.top() + 10, outline.width() * 0.3, 4), 2, 2);
}

} // namespace talvorn
