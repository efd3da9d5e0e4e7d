#include "TALVORN/kit/KitShapes.h"

#include <QImage>
#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace talvorn {

namespace {

// How far the continuous corner reaches along each edge, in radii.
constexpr qreal reach = 1.52866483;

// Rows per band where the outline only runs straight down (three spans a row: an edge pixel each side
// and the inside), and where it curves or slants; Qt splits a fill from about ninety-six spans.
constexpr int straightBandRows = 24;
constexpr int curvedBandRows = 8;
// Beyond this many bands the fill is left to Qt as it is: the bands' own cost would outweigh the wait.
constexpr int mostBands = 96;

bool finiteRect(const QRectF& rect) {
    return std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width()) &&
           std::isfinite(rect.height()) && rect.width() > 0 && rect.height() > 0;
}

// Whether Qt writes `color` rather than blending it, on the painting thread: an opaque colour laid over
// 32-bit pixels, or (`inPlace`, for rectangles) any colour put in place. Banding it would only cost more.
bool writtenWhole(const QPainter& painter, const QColor& color, bool inPlace) {
    const auto* image = painter.device() && painter.device()->devType() == QInternal::Image
                            ? static_cast<const QImage*>(painter.device())
                            : nullptr;
    const QPainter::CompositionMode mode = painter.compositionMode();
    return painter.opacity() >= 1 && (!image || image->depth() == 32) &&
           ((inPlace && mode == QPainter::CompositionMode_Source) ||
            (mode == QPainter::CompositionMode_SourceOver && color.alpha() == 255));
}

// Paints `fill` once through a clip of each band of device rows (first row, rows) of `device`.
template <typename Fill>
void fillThroughBands(QPainter& painter, const QTransform& transform, const QRectF& device,
                      const std::vector<std::pair<int, int>>& bands, Fill fill) {
    const QTransform back = transform.inverted();
    const qreal left = std::floor(device.left()) - 1;
    const qreal width = std::ceil(device.width()) + 3;
    for (const auto& [y, rows] : bands) {
        painter.save();
        painter.setClipRect(back.mapRect(QRectF(left, y, width, rows)), Qt::IntersectClip);
        fill();
        painter.restore();
    }
}

// Where `path` is inside at height `middle`, as rectangles from `top` to `bottom`, left to right: only
// asked where every edge crossing that height runs straight down through those rows. None when one does
// not after all.
std::optional<std::vector<QRectF>> spansAcross(const QPainterPath& path, qreal top, qreal middle,
                                               qreal bottom) {
    std::vector<std::pair<qreal, int>> crossings;
    bool straight = true;
    const auto edge = [&](QPointF from, QPointF to) {
        const bool down = from.y() <= middle && to.y() > middle;
        const bool up = to.y() <= middle && from.y() > middle;
        if (!down && !up)
            return;
        if (from.x() != to.x())
            straight = false;
        crossings.emplace_back(from.x(), down ? 1 : -1);
    };
    QPointF previous;
    QPointF start;
    for (int i = 0; i < path.elementCount() && straight; ++i) {
        const QPainterPath::Element element = path.elementAt(i);
        const QPointF point(element.x, element.y);
        if (element.type == QPainterPath::MoveToElement) {
            if (i > 0)
                edge(previous, start);
            start = point;
        } else if (element.type == QPainterPath::LineToElement) {
            edge(previous, point);
        } else if (std::min(previous.y(), point.y()) <= middle &&
                   std::max(previous.y(), point.y()) > middle) {
            // A curve's control points hold it: one that reaches this height may cross it.
            straight = false;
        }
        previous = point;
    }
    if (path.elementCount() > 0)
        edge(previous, start);
    if (!straight)
        return std::nullopt;
    std::sort(crossings.begin(), crossings.end());
    std::vector<QRectF> spans;
    const bool winding = path.fillRule() == Qt::WindingFill;
    int count = 0;
    qreal from = 0;
    bool open = false;
    for (std::size_t i = 0; i < crossings.size();) {
        const qreal x = crossings[i].first;
        // Edges at one place are taken together, so that figures side by side make one span.
        for (; i < crossings.size() && crossings[i].first == x; ++i)
            count += winding ? crossings[i].second : 1;
        const bool inside = winding ? count != 0 : count % 2 != 0;
        if (inside && !open)
            from = x;
        else if (!inside && open)
            spans.emplace_back(QPointF(from, top), QPointF(x, bottom));
        open = inside;
    }
    return spans;
}

} // namespace

QPainterPath KitShapes::continuousRoundedRect(const QRectF& rect, qreal radius) {
    QPainterPath path;
    if (!finiteRect(rect))
        return path;
    const qreal r = std::isfinite(radius) && radius > 0 ? radius : 0;
    const qreal half = std::min(rect.width(), rect.height()) / 2;
    if (r <= 0) {
        path.addRect(rect);
        return path;
    }
    if (r * reach > half) {
        const qreal plain = std::min(r, half);
        path.addRoundedRect(rect, plain, plain);
        return path;
    }

    const qreal left = rect.left();
    const qreal top = rect.top();
    const qreal right = rect.right();
    const qreal bottom = rect.bottom();
    // Control points of one corner, measured from the corner along both edges, in radii.
    const auto corner = [&](QPointF origin, QPointF alongFirst, QPointF alongSecond) {
        const auto at = [&](qreal first, qreal second) {
            return origin + alongFirst * first * r + alongSecond * second * r;
        };
        path.lineTo(at(reach, 0));
        path.cubicTo(at(1.08849323, 0), at(0.86840689, 0), at(0.66993427, 0.06549600));
        path.cubicTo(at(0.37282392, 0.16299590), at(0.16299590, 0.37282392), at(0.06549600, 0.66993427));
        path.cubicTo(at(0, 0.86840689), at(0, 1.08849323), at(0, reach));
    };
    path.moveTo(left + reach * r, top);
    corner({right, top}, {-1, 0}, {0, 1});
    corner({right, bottom}, {0, -1}, {-1, 0});
    corner({left, bottom}, {1, 0}, {0, -1});
    corner({left, top}, {0, 1}, {1, 0});
    path.closeSubpath();
    return path;
}

QPainterPath KitShapes::strokeWithin(const QRectF& rect, qreal radius, qreal lineWidth) {
    const qreal inset = std::isfinite(lineWidth) && lineWidth > 0 ? lineWidth / 2 : 0;
    const qreal r = std::isfinite(radius) && radius > 0 ? radius : 0;
    return continuousRoundedRect(rect.adjusted(inset, inset, -inset, -inset), std::max<qreal>(0, r - inset));
}

int KitShapes::cornerExtent(qreal radius) {
    const qreal r = std::isfinite(radius) && radius > 0 ? std::min(radius, 1e6) : 0;
    return static_cast<int>(std::ceil(r * reach)) + 1;
}

QRegion KitShapes::solidInterior(const QRect& rect, qreal radius, int inset) {
    const int corner = std::max(cornerExtent(radius), inset);
    inset = std::max(inset, 0);
    QRegion interior;
    const QRect across = rect.adjusted(inset, corner, -inset, -corner);
    const QRect down = rect.adjusted(corner, inset, -corner, -inset);
    if (across.isValid() && !across.isEmpty())
        interior += across;
    if (down.isValid() && !down.isEmpty())
        interior += down;
    return interior;
}

QPainterPath KitShapes::capsule(const QRectF& rect) {
    QPainterPath path;
    if (!finiteRect(rect))
        return path;
    const qreal radius = std::min(rect.width(), rect.height()) / 2;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

void KitShapes::fillInBands(QPainter& painter, const QPainterPath& path, const QBrush& brush) {
    if (brush.style() == Qt::SolidPattern && writtenWhole(painter, brush.color(), false)) {
        painter.fillPath(path, brush);
        return;
    }
    const QTransform transform = painter.combinedTransform();
    const QRectF device = transform.mapRect(path.boundingRect());
    // Rotated or sheared painters have no row-aligned band in their own coordinates.
    if (transform.type() > QTransform::TxScale || !std::isfinite(device.top()) || !std::isfinite(device.bottom()) ||
        device.height() <= curvedBandRows) {
        painter.fillPath(path, brush);
        return;
    }
    const int top = static_cast<int>(std::floor(device.top()));
    const int bottom = static_cast<int>(std::ceil(device.bottom()));
    // The rows where the outline is anything but a vertical line: where it curves, slants or turns.
    // Everywhere else every edge that crosses a row runs straight through it, top to bottom.
    std::vector<bool> curved(static_cast<size_t>(bottom - top) + 1, false);
    const auto markRows = [&](qreal from, qreal to) {
        const int first = std::clamp(static_cast<int>(std::floor(std::min(from, to))) - top, 0, bottom - top);
        const int last = std::clamp(static_cast<int>(std::ceil(std::max(from, to))) - top, 0, bottom - top);
        std::fill(curved.begin() + first, curved.begin() + last + 1, true);
    };
    const auto markEdge = [&](QPointF from, QPointF to) {
        markRows(to.y(), to.y());
        if (to.x() != from.x() && to.y() != from.y())
            markRows(from.y(), to.y());
    };
    QPointF previous;
    QPointF start;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element element = path.elementAt(i);
        const QPointF point = transform.map(QPointF(element.x, element.y));
        if (element.type == QPainterPath::MoveToElement) {
            // A fill closes every figure, whether or not its path does.
            if (i > 0)
                markEdge(previous, start);
            start = point;
            markRows(point.y(), point.y());
        } else if (element.type == QPainterPath::LineToElement) {
            markEdge(previous, point);
        } else {
            markRows(previous.y(), point.y());
        }
        previous = point;
    }
    if (path.elementCount() > 0)
        markEdge(previous, start);
    struct Band {
        int y;
        int rows;
        bool straight;
    };
    std::vector<Band> bands;
    for (int y = top; y < bottom;) {
        int rows = 0;
        const bool straight = !curved[static_cast<size_t>(y - top)];
        if (!straight)
            rows = curvedBandRows;
        else
            while (rows < straightBandRows && y + rows < bottom && !curved[static_cast<size_t>(y + rows - top)])
                ++rows;
        rows = std::min(rows, bottom - y);
        bands.push_back({y, rows, straight});
        y += rows;
    }
    if (bands.size() > static_cast<size_t>(mostBands)) {
        painter.fillPath(path, brush);
        return;
    }
    const QTransform back = transform.inverted();
    const qreal left = std::floor(device.left()) - 1;
    const qreal width = std::ceil(device.width()) + 3;
    // A straight band is the shape's spans there, each a rectangle as tall as the band: filling the whole
    // path again for every band had the raster engine trace all of its rows each time, a page-tall scroll
    // bar thumb some forty times over at every paint. The spans' edges are the path's own, so an
    // antialiased edge pixel comes out the same.
    const bool spanned =
        painter.testRenderHint(QPainter::Antialiasing) && transform.m11() > 0 && transform.m22() > 0;
    for (const Band& band : bands) {
        const QRectF rows = back.mapRect(QRectF(left, band.y, width, band.rows));
        if (band.straight && spanned) {
            if (const auto spans = spansAcross(path, rows.top(), rows.center().y(), rows.bottom())) {
                // One at a time: a band's rows hold no more spans than one rectangle's edges and inside.
                for (const QRectF& span : *spans) {
                    QPainterPath piece;
                    piece.addRect(span);
                    painter.fillPath(piece, brush);
                }
                continue;
            }
        }
        painter.save();
        painter.setClipRect(rows, Qt::IntersectClip);
        painter.fillPath(path, brush);
        painter.restore();
    }
}

void KitShapes::fillInBands(QPainter& painter, const QRectF& rect, const QColor& color) {
    const QTransform transform = painter.combinedTransform();
    const QRectF device = transform.mapRect(rect);
    if (writtenWhole(painter, color, true) || transform.type() > QTransform::TxScale ||
        !std::isfinite(device.top()) || !std::isfinite(device.bottom()) ||
        device.height() <= straightBandRows) {
        painter.fillRect(rect, color);
        return;
    }
    const int top = static_cast<int>(std::floor(device.top()));
    const int bottom = static_cast<int>(std::ceil(device.bottom()));
    std::vector<std::pair<int, int>> bands;
    for (int y = top; y < bottom; y += straightBandRows)
        bands.emplace_back(y, std::min(straightBandRows, bottom - y));
    if (bands.size() > static_cast<size_t>(mostBands)) {
        painter.fillRect(rect, color);
        return;
    }
    fillThroughBands(painter, transform, device, bands, [&] { painter.fillRect(rect, color); });
}

} // namespace talvorn
