#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace talvorn {

// What the island's views share when they draw on its dark surface.

// White at an opacity: the island's text and marks.
inline QColor islandWhite(double opacity) { return QColor::fromRgbF(1, 1, 1, float(opacity)); }

// `base` at a pixel size and weight: fixed, as all of the island's text (see IslandView's pixelFont).
inline QFont islandFont(const QFont& base, double pixels, QFont::Weight weight = QFont::Normal) {
    QFont font = base;
    font.setPixelSize(int(pixels + 0.5));
    font.setWeight(weight);
    return font;
}

// A card of the open island: a rounded rectangle of faint white.
void paintIslandCard(QPainter& painter, const QRectF& rect, double opacity = 0.06, double radius = 16);

// Text elided to its place, vertically centred.
void drawIslandText(QPainter& painter, const QRectF& rect, const QString& text, Qt::Alignment alignment,
                    Qt::TextElideMode elide = Qt::ElideRight);

// The colours the island's tabs share, resolved for its dark surface.
QColor islandViolet();
QColor islandBlue();
QColor islandTeal();
QColor islandOrange();

} // namespace talvorn
