#include "TALVORN/island/views/IslandView.h"

#include "TALVORN/island/views/IslandShape.h"

#include <QColor>
#include <algorithm>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QRegion>

namespace talvorn {

IslandView::IslandView(QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(QStringLiteral("TALVORN notch"));
}

void IslandView::setShape(const QRectF& island, double bottomRadius, const std::optional<QRectF>& bubble) {
    if (island == m_island && bottomRadius == m_bottomRadius && bubble == m_bubble)
        return;
    // Only the old and new outlines need drawing again.
    const QRect before = outline().boundingRect().toAlignedRect();
    m_island = island;
    m_bottomRadius = bottomRadius;
    m_bubble = bubble;
    update(before.united(outline().boundingRect().toAlignedRect()).adjusted(-1, -1, 1, 1));
}

void IslandView::setTiles(const QList<std::pair<QString, QRectF>>& tiles) {
    if (tiles == m_tiles)
        return;
    m_tiles = tiles;
    update();
}

void IslandView::setTexts(const QList<std::pair<QString, QRectF>>& texts) {
    if (texts == m_texts)
        return;
    m_texts = texts;
    update();
}

QPainterPath IslandView::outline() const {
    QPainterPath path = IslandShape{m_bottomRadius}.path(m_island);
    if (m_bubble && m_bubble->width() > 1 && m_bubble->height() > 1) {
        const double radius = m_bubble->height() / 2;
        path.addRoundedRect(*m_bubble, radius, radius);
    }
    return path;
}

QRegion IslandView::drawnRegion() const {
    return QRegion(outline().toFillPolygon().toPolygon(), Qt::WindingFill);
}

void IslandView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(outline(), Qt::black);
    QFont font = painter.font();
    font.setPixelSize(13);
    painter.setFont(font);
    for (const auto& [label, rect] : m_tiles) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 26));
        const double radius = std::min(14.0, std::min(rect.width(), rect.height()) / 2);
        painter.drawRoundedRect(rect, radius, radius);
        painter.setPen(QColor(255, 255, 255, 230));
        // An ear's buttons are small: their labels shrink to fit.
        QFont tileFont = font;
        tileFont.setPixelSize(std::clamp(int(rect.width() / 3), 8, 13));
        painter.setFont(tileFont);
        painter.drawText(rect, Qt::AlignCenter, label);
    }
    painter.setFont(font);
    painter.setPen(QColor(255, 255, 255, 235));
    for (const auto& [text, rect] : m_texts)
        painter.drawText(rect, Qt::AlignCenter, painter.fontMetrics().elidedText(text, Qt::ElideRight, int(rect.width())));
}

} // namespace talvorn
