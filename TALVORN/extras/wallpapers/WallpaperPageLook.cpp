/*
 * Gives the wallpaper widgets their shared look: two fixed sets of adaptive colours, a picture's
 * display name, the painting of a preview area and a small colour swatch. Adaptive colours used in
 * painting are resolved at paint time, against the appearance of the widget concerned. The only
 * state that changes is the swatch's colour, which its setter stores before asking for a repaint.
 */
#include "TALVORN/extras/wallpapers/WallpaperPageLook.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "platform/appearance/Appearance.h"

#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>

namespace talvorn {

const AdaptiveColor& wallpapersTint() {
    static const AdaptiveColor tint{QColor(0x0E8C80), QColor(0x2CC7B6), QColor(0x0A7369), QColor(0x2CC7B6)};
    return tint;
}

const AdaptiveColor& wallpapersSelection() {
    static const AdaptiveColor selection{QColor(0x0A7369), QColor(0x0A7369), QColor(0x085C54), QColor(0x085C54)};
    return selection;
}

QString wallpaperPictureName(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot at the very start is no extension: ".hidden" stays whole, while "a.tar.gz" becomes
    // "a.tar".
    return dot > 0 ? name.left(dot) : name;
}

void paintWallpaperPreview(QPainter& painter, const QRectF& area, qreal radius, const QImage& image,
                           const QString& symbol, qreal symbolSide, const QWidget* within) {
    const platform::AppearanceState look = KitEnvironment::appearance(within);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath shape;
    shape.addRoundedRect(area, radius, radius);
    painter.setClipPath(shape);
    painter.fillRect(area, KitSystemColors::label().withOpacity(0.06).resolve(look));
    if (!image.isNull()) {
        // Expanding covers the area and spills over one pair of sides: a 400×200 image in a
        // 100×100 area is drawn 200×100, and the clip cuts 50 off the left and right.
        const QSizeF drawn = QSizeF(image.size()).scaled(area.size(), Qt::KeepAspectRatioByExpanding);
        painter.drawImage(QRectF(area.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn), image);
    } else if (!symbol.isEmpty()) {
        const QRectF box(area.center() - QPointF(symbolSide / 2, symbolSide / 2), QSizeF(symbolSide, symbolSide));
        KitSymbols::paint(painter, box, symbol, symbolSide, KitSystemColors::tertiaryLabel().resolve(look));
    }
    painter.restore();
}

WallpaperColorWell::WallpaperColorWell(const QString& label, QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(44, 24);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
}

void WallpaperColorWell::setColor(const QColor& color) {
    m_color = color;
    update();
}

void WallpaperColorWell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(KitSystemColors::separator().resolve(KitEnvironment::appearance(this)), 1));
    painter.setBrush(m_color);
    // The half-pixel inset keeps the one-pixel ring, which is centred on its path, wholly inside
    // the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

} // namespace talvorn
