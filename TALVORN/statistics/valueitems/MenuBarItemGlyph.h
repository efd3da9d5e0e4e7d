#pragma once

#include "TALVORN/statistics/valueitems/MenuBarItemContent.h"
#include "TALVORN/statistics/valueitems/MenuBarLook.h"

#include <QColor>
#include <QImage>
#include <QSizeF>
#include <optional>

class QPainter;

namespace talvorn {

// Draws a value item's content in a look with one ink colour, 18 points high and as wide as the look
// needs. Digits are set at one fixed advance so a changing value does not make the item jitter. Main
// thread only.
class MenuBarItemGlyph final {
public:
    static constexpr double height = 18;
    // Left clear above and below the drawing, so no style inks the bar's first or last row.
    static constexpr double verticalInset = 1;
    static constexpr double alertRed[3] = {255, 69, 58};

    MenuBarItemGlyph(MenuBarItemContent content, MenuBarLook look, QColor ink);

    QSizeF size() const;
    void paint(QPainter& painter, QPointF origin) const;

    // The accent: red while alerting or the kind's tint for coloured looks, else the ink.
    QColor accent() const;

    // The picture of a status item at `scale` device pixels per point, with a point of padding at both
    // ends; its device pixel ratio is the scale. Trays draw it as it is and never tint it, so the ink
    // follows the panel: white on a dark panel, black on a light one. None when the size comes out
    // empty or not finite.
    static std::optional<QImage> image(const MenuBarItemContent& content, const MenuBarLook& look, bool dark,
                                       double scale);
    // The same picture fitted into a transparent square of `side` pixels, for trays that draw square
    // icons only; a value much wider than the item is tall is written in short there.
    static constexpr double widestSquareRatio = 2.4;
    // A value's amounts with at most one fraction digit and their units' first letters ("71G").
    static QString compactValue(const QString& value);
    static std::optional<QImage> squareImage(const MenuBarItemContent& content, const MenuBarLook& look,
                                             bool dark, int side);

    // A level bar's fill width: none without a level, at least the height, at most the width.
    static double levelFillWidth(double width, double height, std::optional<double> level);

private:
    MenuBarItemContent m_content;
    MenuBarLook m_look;
    QColor m_ink;
};

// The graph style's line of recent levels, filled below.
class MenuBarSparkline final {
public:
    MenuBarSparkline(QList<double> values, QColor color);
    void paint(QPainter& painter, const QRectF& rect) const;

private:
    QList<double> m_values;
    QColor m_color;
};

} // namespace talvorn
