#pragma once

#include <QPainterPath>
#include <QRectF>

namespace talvorn {

// The island's outline: its top corners flare outwards into the screen's edge and its bottom corners
// are rounded. Nothing is drawn in a rectangle not more than one point wide and high. Both sizes are
// what is asked for: a small rectangle takes less (a shoulder at most half its height and a quarter
// of its width, a radius at most what is left below the shoulder and half the body's width).
struct IslandShape {
    double bottomRadius = 9;
    double shoulder = 6;

    QPainterPath path(const QRectF& rect) const;
    // The shoulder and the bottom radius drawn in `rect`.
    double shoulderIn(const QRectF& rect) const;
    double radiusIn(const QRectF& rect) const;
    // The shape a fraction `t` of the way from `from` to `to`: both sizes move together, so a spring
    // between two phases rounds and flares smoothly.
    static IslandShape between(const IslandShape& from, const IslandShape& to, double t);
    friend bool operator==(const IslandShape&, const IslandShape&) = default;
};

} // namespace talvorn
