#include "TALVORN/kit/ChartLine.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace talvorn {

namespace {

// How far `point` lies from the segment `from`–`to` (from its nearer end when it lies beyond one).
qreal distanceToSegment(const QPointF& point, const QPointF& from, const QPointF& to) {
    const QPointF along = to - from;
    const qreal length = QPointF::dotProduct(along, along);
    if (length <= 0)
        return std::hypot(point.x() - from.x(), point.y() - from.y());
    const qreal t = std::clamp(QPointF::dotProduct(point - from, along) / length, qreal(0), qreal(1));
    const QPointF nearest = from + along * t;
    return std::hypot(point.x() - nearest.x(), point.y() - nearest.y());
}

} // namespace

QList<QPointF> ChartLine::simplified(const QList<QPointF>& points, qreal tolerance) {
    const qsizetype count = points.size();
    if (count < 3 || !std::isfinite(tolerance) || tolerance <= 0)
        return points;
    // Douglas–Peucker without recursion: a span keeps its farthest point when that lies out of
    // tolerance, and is split there.
    std::vector<bool> kept(size_t(count), false);
    kept.front() = kept.back() = true;
    std::vector<std::pair<qsizetype, qsizetype>> spans{{0, count - 1}};
    while (!spans.empty()) {
        const auto [first, last] = spans.back();
        spans.pop_back();
        qreal farthest = -1;
        qsizetype at = -1;
        bool measurable = true;
        for (qsizetype i = first + 1; i < last && measurable; ++i) {
            const qreal distance = distanceToSegment(points[i], points[first], points[last]);
            // A point that can't be measured (not finite) is kept, as drawing it shows.
            measurable = std::isfinite(distance);
            if (!measurable || distance > farthest) {
                farthest = distance;
                at = i;
            }
        }
        if (at < 0 || (measurable && farthest <= tolerance))
            continue;
        kept[size_t(at)] = true;
        spans.emplace_back(first, at);
        spans.emplace_back(at, last);
    }
    QList<QPointF> line;
    for (qsizetype i = 0; i < count; ++i)
        if (kept[size_t(i)])
            line.append(points[i]);
    return line;
}

qreal ChartLine::unseenTolerance(qreal devicePixelRatio) {
    return 0.1 / (std::isfinite(devicePixelRatio) && devicePixelRatio > 0 ? devicePixelRatio : 1.0);
}

} // namespace talvorn
