#include "TALVORN/windows/workspaces/DisplayPlacement.h"

#include <algorithm>
#include <cmath>

namespace talvorn {

namespace {

// Halves away from zero.
double whole(double value) {
    return std::round(value);
}

QRectF wholeRect(double x, double y, double width, double height) {
    return QRectF(whole(x), whole(y), std::max(1.0, whole(width)), std::max(1.0, whole(height)));
}

} // namespace

std::optional<qsizetype> DisplayPlacement::bestDisplayIndex(const QList<DisplayGeometry>& displays,
                                                            const QRectF& frame) {
    if (displays.isEmpty())
        return std::nullopt;
    qsizetype best = 0;
    double bestArea = -1;
    for (qsizetype i = 0; i < displays.size(); ++i) {
        const QRectF overlap = displays[i].frame.intersected(frame);
        const double area = overlap.isEmpty() ? 0 : overlap.width() * overlap.height();
        if (area > bestArea) {
            bestArea = area;
            best = i;
        }
    }
    if (bestArea > 0)
        return best;
    if (displays.size() == 1)
        return 0;
    const QPointF centre = frame.center();
    qsizetype nearest = 0;
    double nearestDistance = INFINITY;
    for (qsizetype i = 0; i < displays.size(); ++i) {
        const QPointF d = displays[i].frame.center() - centre;
        const double distance = d.x() * d.x() + d.y() * d.y();
        if (distance < nearestDistance) {
            nearestDistance = distance;
            nearest = i;
        }
    }
    return nearest;
}

QRectF DisplayPlacement::frameOnDisplay(const QRectF& frame, const QRectF& source, const QRectF& target) {
    if (!(source.width() > 0) || !(source.height() > 0))
        return wholeRect(target.x(), target.y(), target.width(), target.height());
    auto axis = [](double origin, double extent, double sourceOrigin, double sourceExtent, double targetOrigin,
                   double targetExtent, double& newOrigin, double& newExtent) {
        const double centre = origin + extent / 2;
        double relative = (centre - sourceOrigin) / sourceExtent;
        relative = std::clamp(relative, 0.0, 1.0);
        newExtent = std::clamp(extent * targetExtent / sourceExtent, 1.0, std::max(1.0, targetExtent));
        newOrigin = targetOrigin + relative * targetExtent - newExtent / 2;
        newOrigin = std::max(newOrigin, targetOrigin);
        newOrigin = std::min(newOrigin, targetOrigin + targetExtent - newExtent);
    };
    double x = 0;
    double width = 0;
    double y = 0;
    double height = 0;
    axis(frame.x(), frame.width(), source.x(), source.width(), target.x(), target.width(), x, width);
    axis(frame.y(), frame.height(), source.y(), source.height(), target.y(), target.height(), y, height);
    return wholeRect(x, y, width, height);
}

} // namespace talvorn
