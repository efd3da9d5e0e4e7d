/*
 * Fills rounded cards, draws single lines of text and holds the accent colours for the island's
 * views; text takes the font and pen that the caller has already set on the painter.
 */
#include "TALVORN/island/views/IslandPaint.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace talvorn {

void paintIslandCard(QPainter& painter, const QRectF& rect, double opacity, double radius) {
    QPainterPath card;
    card.addRoundedRect(rect, radius, radius);
    painter.fillPath(card, islandWhite(opacity));
}

void drawIslandText(QPainter& painter, const QRectF& rect, const QString& text, Qt::Alignment alignment,
                    Qt::TextElideMode elide) {
    // Eliding measures with the painter's current font, so the font must be set first; the width
    // is cut to whole points, so 75.9 elides at 75.
    painter.drawText(rect, int(alignment | Qt::AlignVCenter),
                     painter.fontMetrics().elidedText(text, elide, int(rect.width())));
}

// The dark-appearance values of the island's adaptive colours: the island is always dark.
QColor islandViolet() { return QColor(0x9D88FF); }
QColor islandBlue() { return QColor(0x4BA3FF); }
QColor islandTeal() { return QColor(0x2CC7B6); }
QColor islandOrange() { return QColor(0xFF9F0A); }

} // namespace talvorn
