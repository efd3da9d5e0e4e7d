#pragma once

#include <QList>
#include <QPointF>

namespace talvorn {

// The points a chart's line needs at the size it is drawn. A line through a few hundred readings is
// stroked again every second a statistics view is open, and most of its points (a quiet processor, a
// memory figure that barely moves) lie on the straight run between their neighbours.
class ChartLine final {
public:
    ChartLine() = delete;

    // The line through fewer of `points`, in order, never further than `tolerance` from any point left
    // out: the first and the last are always kept. A tolerance that is not above zero, or not finite,
    // keeps every point; so do fewer than three points.
    static QList<QPointF> simplified(const QList<QPointF>& points, qreal tolerance);
    // A tenth of a device pixel: what the line gives up cannot be seen, however it is antialiased.
    static qreal unseenTolerance(qreal devicePixelRatio);
};

} // namespace talvorn
