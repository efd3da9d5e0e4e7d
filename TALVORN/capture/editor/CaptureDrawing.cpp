/*
 * Maps between the canvas on screen and the pixels of the picture, and turns finished gestures
 * into edits. A layout places the picture and converts points both ways; drawing works in image
 * coordinates, adjusting the end point where a shape or angle is held, and builds one edit from
 * it. Text takes two steps: the commit returns only a point, and the edit is built once the words
 * are typed. Nothing is kept between calls, so the caller carries the next step number forward.
 */
#include "TALVORN/capture/editor/CaptureDrawing.h"

#include <QStringList>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>

namespace talvorn {

// The fit is capped at 1, so zoom 1 doesn't enlarge a small picture. A 2000 x 1000 picture in a
// 1000 x 800 area fits at min(1, 0.5, 0.8) = 0.5; zoom 2 then gives scale 1, and the canvas grows
// to the shown size plus the margin. Centring leaves at least half the margin on each side. The
// zoom must be above zero, since toImage divides by the scale.
std::optional<CanvasLayout> CanvasLayout::make(QSize image, QSizeF available, double zoom) {
    if (image.width() <= 0 || image.height() <= 0 || available.width() <= smallestArea ||
        available.height() <= smallestArea)
        return std::nullopt;
    const double fit = std::min({1.0, available.width() / image.width(), available.height() / image.height()});
    CanvasLayout layout;
    layout.scale = zoom * fit;
    const QSizeF shown(image.width() * layout.scale, image.height() * layout.scale);
    layout.canvasSize = QSizeF(std::max(available.width(), margin + shown.width()),
                               std::max(available.height(), margin + shown.height()));
    layout.picture = QRectF(QPointF((layout.canvasSize.width() - shown.width()) / 2,
                                    (layout.canvasSize.height() - shown.height()) / 2),
                            shown);
    layout.imageSize = image;
    return layout;
}

// Points outside the picture land on its nearest edge. The far edge is included: a point right of
// a 200 pixel wide picture gives x = 200, not 199.
QPointF CanvasLayout::toImage(QPointF point) const {
    const double x = (point.x() - picture.left()) / scale;
    const double y = (point.y() - picture.top()) / scale;
    return {std::min<double>(std::max(0.0, x), imageSize.width()), std::min<double>(std::max(0.0, y), imageSize.height())};
}

QPointF CanvasLayout::toView(QPointF point) const {
    return {picture.left() + point.x() * scale, picture.top() + point.y() * scale};
}

// The left and top edges count as inside, the right and bottom ones don't.
bool CanvasLayout::contains(QPointF point) const {
    return point.x() >= picture.left() && point.x() < picture.right() && point.y() >= picture.top() &&
           point.y() < picture.bottom();
}

namespace {

qint64 rounded(double value) { return static_cast<qint64>(std::llround(value)); }
qint64 clamped(qint64 value, qint64 low, qint64 high) { return std::min(std::max(value, low), high); }

// Drops the fraction instead of rounding, so 12.9 becomes pixel 12.
ScreenshotPoint whole(QPointF point) {
    return {static_cast<qint64>(std::trunc(point.x())), static_cast<qint64>(std::trunc(point.y()))};
}

} // namespace

// Like the sizes below, it grows with the picture's unit and is then held in a fixed range, so a
// mark stays drawable at either extreme. Unit 2 and thickness 3 give 4.02, stored as 4.
qint64 CaptureDrawing::lineWidth(const CaptureEditorStyle& s, double unit) {
    return clamped(rounded(unit * s.thickness * 0.67), 1, 64);
}
qint64 CaptureDrawing::markerWidth(const CaptureEditorStyle& s, double unit) {
    return clamped(rounded((s.markerScale + 2) * unit * 3), 4, 200);
}
qint64 CaptureDrawing::magnifierRadius(const CaptureEditorStyle& s, double unit) {
    return clamped(rounded(unit * 8 * s.magnifierSize), 16, 1000);
}
qint64 CaptureDrawing::stepDiameter(const CaptureEditorStyle& s, double unit) {
    return clamped(rounded(unit * s.stepScale * 3), 18, 400);
}
qint64 CaptureDrawing::textSize(const CaptureEditorStyle& s, double unit) {
    return clamped(rounded(2 * (s.textScale + 3) * unit), 10, 256);
}

// Moves the dragged corner so the crop keeps its ratio and stays in the picture; a ratio of 0
// means a free crop. With ratio 2, a drag from (100, 100) to (400, 200) is 300 x 100, cut to 200 x
// 100. In a picture 250 wide and 400 high only 150 remain to the right, so both sides shrink by
// 0.75 and the corner becomes (250, 175).
QPointF CaptureDrawing::constrainedCropEnd(qint64 cropShape, QPointF s, QPointF e, std::optional<QSize> image) {
    const double ratio = CaptureEditorStyle::cropAspects()[std::size_t(std::clamp<qint64>(cropShape, 0, 5))].ratio;
    if (ratio == 0 || !image)
        return e;
    const double dx = e.x() - s.x();
    const double dy = e.y() - s.y();
    const double ax = std::abs(dx);
    const double ay = std::abs(dy);
    double w = 0;
    double h = 0;
    // The side that is too long for the ratio is shortened, so the crop doesn't outgrow the drag.
    // The floor of 1 avoids dividing by zero on a level drag.
    if (ax / std::max(ay, 1.0) > ratio) {
        w = ratio * ay;
        h = ay;
    } else {
        w = ax;
        h = ax / ratio;
    }
    // Room is measured from the start towards the side the drag goes. One factor for both sides
    // keeps the ratio.
    const double rx = dx >= 0 ? image->width() - s.x() : s.x();
    const double ry = dy >= 0 ? image->height() - s.y() : s.y();
    const double k = std::min({1.0, rx / std::max(w, 1.0), ry / std::max(h, 1.0)});
    w *= k;
    h *= k;
    return {dx < 0 ? s.x() - w : s.x() + w, dy < 0 ? s.y() - h : s.y() + h};
}

// Turns the line to the nearest multiple of 45 degrees and keeps its length. A drag of (10, 3)
// lies at about 17 degrees, so it becomes level and 10.44 long.
QPointF CaptureDrawing::snapped(QPointF start, QPointF end) {
    const QPointF delta = end - start;
    constexpr double step = M_PI / 4;
    const double angle = std::round(std::atan2(delta.y(), delta.x()) / step) * step;
    const double length = std::hypot(delta.x(), delta.y());
    return start + QPointF(length * std::cos(angle), length * std::sin(angle));
}

// A gesture too small for its tool leaves the outcome without an edit and the step number as it
// was passed in.
CaptureDrawing::Outcome CaptureDrawing::commit(CaptureEditorTool tool, const CaptureEditorStyle& style, QPointF start,
                                               QPointF end, const QList<QPointF>& pen, int number, QSize image) {
    Outcome outcome;
    outcome.nextNumber = number;
    if (image.isEmpty())
        return outcome;
    const double unit = CaptureEditorStyle::annotationScale(image);
    // Must come before the end is cut to whole pixels, because the region below is built from the
    // constrained corner.
    if (tool == CaptureEditorTool::crop)
        end = constrainedCropEnd(style.cropShape, start, end, image);
    const ScreenshotPoint from = whole(start);
    const ScreenshotPoint to = whole(end);
    // Works for a drag in any direction: (10.7, 20.2) to (5.1, 30.9) gives the corner (5, 20) and
    // the size 5 x 10.
    const ScreenshotRegion region{std::min(from.x, to.x), std::min(from.y, to.y), std::abs(to.x - from.x),
                                  std::abs(to.y - from.y)};
    const bool bigEnough = region.width >= smallestRegion && region.height >= smallestRegion;
    const double length = std::hypot(end.x() - start.x(), end.y() - start.y());
    const qint64 line = lineWidth(style, unit);
    const auto stroke = [&] {
        QList<ScreenshotPoint> points;
        // A longer stroke keeps its earliest points and loses the rest.
        for (qsizetype i = 0; i < std::min(pen.size(), strokePointLimit); ++i)
            points.append(whole(pen[i]));
        return points;
    };
    using K = ScreenshotEdit::Kind;
    // The meaning of `first` and `second` depends on the kind: `first` is a width for lines, a
    // strength for blur and the number itself for a counter.
    ScreenshotEdit edit;
    const auto regionEdit = [&](K kind) {
        edit.kind = kind;
        edit.region = region;
    };
    switch (tool) {
    case CaptureEditorTool::select:
        return outcome;
    case CaptureEditorTool::arrow:
    case CaptureEditorTool::line:
        if (length < shortestLine)
            return outcome;
        edit.kind = tool == CaptureEditorTool::line ? K::line : style.curved ? K::curvedArrow : K::arrow;
        edit.start = from;
        edit.end = to;
        edit.ink = style.ink;
        edit.first = line;
        break;
    case CaptureEditorTool::box:
    case CaptureEditorTool::ellipse:
        if (!bigEnough)
            return outcome;
        regionEdit(K::shape);
        edit.shape = tool == CaptureEditorTool::ellipse ? ScreenshotShapeKind::oval : style.boxShape;
        edit.ink = style.ink;
        edit.first = line;
        edit.second = style.fill;
        break;
    case CaptureEditorTool::highlight:
        if (!bigEnough)
            return outcome;
        regionEdit(K::highlightInk);
        edit.ink = style.highlightInk;
        edit.first = static_cast<qint64>(style.highlightStrength);
        break;
    case CaptureEditorTool::marker:
    case CaptureEditorTool::pen:
        if (pen.size() < 2)
            return outcome;
        edit.kind = tool == CaptureEditorTool::marker ? K::marker : K::stroke;
        edit.points = stroke();
        edit.ink = style.ink;
        edit.first = tool == CaptureEditorTool::marker ? markerWidth(style, unit) : line;
        break;
    case CaptureEditorTool::text:
        // No edit yet: the caller gets the place, and textEdit builds the edit from the typed
        // words.
        outcome.textPoint = end;
        return outcome;
    case CaptureEditorTool::number:
        edit.kind = K::counter;
        edit.start = to;
        edit.first = number;
        edit.ink = style.ink;
        edit.second = stepDiameter(style, unit);
        // Once the last step is reached, further counters repeat that number.
        outcome.nextNumber = std::min(number + 1, lastStep);
        break;
    case CaptureEditorTool::blur:
        if (!bigEnough)
            return outcome;
        regionEdit(style.pixelate ? K::pixelateStrength : K::blurStrength);
        edit.first = static_cast<qint64>(style.blurStrength);
        break;
    case CaptureEditorTool::spotlight:
        if (!bigEnough)
            return outcome;
        regionEdit(K::spotlightStyle);
        edit.shape = style.spotShape;
        edit.first = static_cast<qint64>(style.dim);
        break;
    case CaptureEditorTool::magnify:
        edit.kind = K::magnifyZoom;
        edit.start = to;
        edit.first = magnifierRadius(style, unit);
        edit.second = style.magnifierZoom;
        break;
    case CaptureEditorTool::blackOut:
        if (!bigEnough)
            return outcome;
        regionEdit(K::cover);
        edit.ink = style.coverInk;
        break;
    case CaptureEditorTool::crop:
        // Tested after the ratio was applied, so a long but nearly level drag with a fixed ratio
        // can still be dropped.
        if (region.width < smallestCrop || region.height < smallestCrop)
            return outcome;
        regionEdit(K::crop);
        break;
    }
    outcome.edit = edit;
    return outcome;
}

std::optional<ScreenshotEdit> CaptureDrawing::textEdit(const CaptureEditorStyle& style, QPointF point,
                                                       const QString& typed, QSize image) {
    const QString trimmed = typed.trimmed();
    if (trimmed.isEmpty() || image.isEmpty())
        return std::nullopt;
    // The first 1000 characters as the user sees them, never half of one.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, trimmed);
    qsizetype count = 0;
    // Stays at the full length when the text ends before the limit is counted.
    qsizetype cut = trimmed.size();
    while (graphemes.toNextBoundary() >= 0) {
        if (++count == textLimit) {
            cut = graphemes.position();
            break;
        }
    }
    const QString content = trimmed.left(cut);
    const qint64 x = static_cast<qint64>(std::trunc(point.x()));
    const qint64 y = static_cast<qint64>(std::trunc(point.y()));
    const qint64 size = textSize(style, CaptureEditorStyle::annotationScale(image));
    ScreenshotEdit edit;
    edit.text = content;
    edit.ink = style.ink;
    edit.first = size;
    // A label stores only its starting point; plain text below also needs a box.
    if (style.labelled) {
        edit.kind = ScreenshotEdit::Kind::label;
        edit.start = {x, y};
        return edit;
    }
    const qint64 lines = trimmed.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size();
    const qint64 w = image.width();
    const qint64 h = image.height();
    edit.kind = ScreenshotEdit::Kind::text;
    // The box takes up to two thirds of the picture's width but stops at its edges. At (900, 700)
    // in a 1200 x 800 picture, two lines of size 20 get min(800, 300) = 300 by min(120, 100) =
    // 100. The floor of 1 matters for a point on the far edge, where no room is left.
    edit.region = {x, y, std::max<qint64>(1, std::min(w * 2 / 3, w - x)),
                   std::max<qint64>(1, std::min(2 * size * (lines + 1), h - y))};
    return edit;
}

} // namespace talvorn
