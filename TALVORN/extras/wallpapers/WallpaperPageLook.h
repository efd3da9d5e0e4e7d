#pragma once

#include "TALVORN/kit/AdaptiveColor.h"

#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QString>

class QPainter;
class QRectF;
class QWidget;

namespace talvorn {

// The accents of the picture tiles.
const AdaptiveColor& wallpapersTint();
// The fill of the chosen collection and fit, and the tint of the empty state's button.
const AdaptiveColor& wallpapersSelection();

// A picture's name as the page shows it: the file name without its last extension.
QString wallpaperPictureName(const QString& path);

// A preview area: the primary colour at 6 % behind, the image scaled to fill and cut to the rounded
// rectangle, or the symbol centred in `placeholder` colour when there is no image.
void paintWallpaperPreview(QPainter& painter, const QRectF& area, qreal radius, const QImage& image,
                           const QString& symbol, qreal symbolSide, const QWidget* within);

// A colour well without opacity: the colour on a rounded swatch, ringed by the separator colour.
class WallpaperColorWell final : public QAbstractButton {
public:
    WallpaperColorWell(const QString& label, QWidget* parent);
    void setColor(const QColor& color);
    const QColor& color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color = Qt::black;
};

} // namespace talvorn
