#pragma once

#include "TALVORN/kit/AdaptiveColor.h"

#include <QWidget>

namespace talvorn {

// A symbol centred in a fixed frame, optionally on a filled shape: the icon tiles, discs and badges of
// the kit's rows, cards and guides. Decorative: it takes no clicks (they reach the control under it)
// and has no accessible name of its own.
class SymbolTile final : public QWidget {
public:
    enum class Shape {
        none,
        roundedRect,
        circle,
    };

    // `glyphPixels` is the size of the font the symbol is set in.
    SymbolTile(const QString& symbol, qreal glyphPixels, const AdaptiveColor& color, const QSizeF& frame,
               QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    qreal glyphPixels() const { return m_glyphPixels; }
    const AdaptiveColor& color() const { return m_color; }
    Shape shape() const { return m_shape; }
    const AdaptiveColor& fill() const { return m_fill; }
    qreal cornerRadius() const { return m_radius; }

    void setSymbol(const QString& symbol);
    void setColor(const AdaptiveColor& color);
    // The shape behind the symbol, filling the frame; `radius` is for Shape::roundedRect.
    void setBackground(Shape shape, const AdaptiveColor& fill, qreal radius = 0);
    // A frame whose height follows the symbol gives 0 as height.
    void setFrame(const QSizeF& frame);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Its shape is drawn on a worker meanwhile, so the first paint only tints it.
    void prepareSymbol() const;

    QString m_symbol;
    qreal m_glyphPixels;
    AdaptiveColor m_color;
    QSizeF m_frame;
    Shape m_shape = Shape::none;
    AdaptiveColor m_fill;
    qreal m_radius = 0;
};

} // namespace talvorn
