#pragma once

#include <QPainterPath>
#include <QRectF>

namespace talvorn {

// The island's outline: its top corners flare outwards into the screen's edge and its bottom corners
// are rounded. Nothing is drawn in a rectangle not more than one point wide and high.
struct IslandShape {
    double bottomRadius = 9;
    double shoulder = 6;

    QPainterPath path(const QRectF& rect) const;
};

} // namespace talvorn
