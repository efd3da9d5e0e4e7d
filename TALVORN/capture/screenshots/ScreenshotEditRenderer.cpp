/*
 * Paints one edit per call, choosing the drawing by the edit's kind. Pixelating, blurring and
 * magnifying take their pixels from `picture` and paint the result onto `surface`; the other kinds
 * paint straight onto `surface`, so the order of calls decides what covers what. The edit should
 * already have passed `ScreenshotEdit::check` for this picture, because the code divides by the
 * zoom and takes the first point without testing them. Helpers build paths, shadows and text
 * lines, and sizes such as padding, shadows and arrowheads are derived from the edit's own
 * numbers.
 */
#include "TALVORN/capture/editor/LookRenderer.h"
#include "TALVORN/capture/screenshots/ScreenshotEngine.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QTextOption>
#include <cmath>

// Draws the edits other than crop and frame onto a surface that already holds the picture. The
// picture's coordinates are the surface's (top-left origin, y down), so the distances below that a
// bottom-left drawing space would flip (shadows cast down, the curved arrow's bend) are written for y
// down.
namespace talvorn {
namespace {

using E = ScreenshotError::Kind;
using Kind = ScreenshotEdit::Kind;

// "Helvetica" resolves through fontconfig to its metric twin (Nimbus Sans); bold is asked for by weight,
// since the family name "Helvetica-Bold" resolves to the regular face.
QFont helvetica(double pixelSize, bool bold) {
    // Drawn into the picture at the picture's size, whatever the desktop's text size.
    QFont font(QStringLiteral("Helvetica"));
    // Pixel sizes are whole and must be above zero, hence the rounding and the floor of 1: a
    // counter 12 wide asks for 0.52 × 12 = 6.24 and gets 6.
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    font.setBold(bold);
    return font;
}

// Clamped here because neither the JSON reader nor `check` limits the channels.
QColor inkColour(const ScreenshotInk& ink, double alpha = 1.0) {
    return QColor::fromRgbF(float(std::clamp(ink.red, 0.0, 1.0)), float(std::clamp(ink.green, 0.0, 1.0)),
                            float(std::clamp(ink.blue, 0.0, 1.0)), float(std::clamp(alpha, 0.0, 1.0)));
}

// Black digits on a light ink, white on a dark one.
QColor contrastOn(const ScreenshotInk& ink) {
    // A weighted brightness, with green counting most. Yellow (1, 1, 0) gives 0.886 and gets
    // black; a red of (0.9, 0.05, 0.08) gives about 0.31 and gets white. Exactly 0.5 gets white.
    return 0.299 * ink.red + 0.587 * ink.green + 0.114 * ink.blue > 0.5 ? Qt::black : Qt::white;
}

QRectF rectOf(const ScreenshotRegion& r) { return QRectF(double(r.x), double(r.y), double(r.width), double(r.height)); }
QPointF pointOf(const ScreenshotPoint& p) { return QPointF(double(p.x), double(p.y)); }

QPainterPath shapePath(ScreenshotShapeKind kind, double lineWidth, const QRectF& rect) {
    QPainterPath path;
    const double shorter = std::min(rect.width(), rect.height());
    switch (kind) {
    case ScreenshotShapeKind::rectangle: {
        // The corner grows with the line but stops at a quarter of the shorter side: 100 × 60 with
        // a line of 4 gives min(15, 6) = 6. A line width of 0 gives sharp corners, which the
        // styled spotlight uses.
        const double radius = std::min(0.25 * shorter, 1.5 * lineWidth);
        path.addRoundedRect(rect, radius, radius);
        break;
    }
    case ScreenshotShapeKind::rounded: path.addRoundedRect(rect, shorter / 5, shorter / 5); break;
    case ScreenshotShapeKind::oval: path.addEllipse(rect); break;
    }
    return path;
}

// Fills `path` with `fill`, casting a soft black shadow `offset` away first.
void fillWithShadow(QImage& surface, const QPainterPath& path, const QColor& fill, QPointF offset, double blur,
                    double shadowAlpha) {
    // The blur is given as a full width, and the Gaussian takes half of it as its sigma.
    const double sigma = blur / 2.0;
    // Room for the soft edge: a Gaussian has almost faded out after three sigmas. A blur of 15
    // gives a sigma of 7.5 and a reach of 23 + 2 = 25 pixels.
    const double reach = std::ceil(3.0 * sigma) + 2.0;
    // Cutting the area to the surface keeps the temporary image no larger than the surface,
    // however big the path is.
    const QRect area = path.boundingRect().translated(offset).adjusted(-reach, -reach, reach, reach).toAlignedRect()
                       & surface.rect();
    QPainter painter(&surface);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!area.isEmpty()) {
        QImage shade(area.size(), QImage::Format_RGBA8888_Premultiplied);
        // A new QImage holds undefined pixels, so it has to be cleared before anything is painted
        // on it.
        shade.fill(Qt::transparent);
        {
            // The inner scope ends this painter before the image is read for the blur.
            QPainter p(&shade);
            p.setRenderHint(QPainter::Antialiasing);
            // Moves the path by the shadow's offset and then back by the area's corner, because
            // the temporary image starts at its own (0, 0).
            p.translate(offset - QPointF(area.topLeft()));
            p.fillPath(path, QColor::fromRgbF(0, 0, 0, float(shadowAlpha)));
        }
        painter.drawImage(area.topLeft(), sigma > 0 ? look::gaussianBlur(shade, sigma) : shade);
    }
    // Painted last, so the shape covers the part of the shadow that lies under it.
    painter.fillPath(path, fill);
}

// Adds two barbs running back from the tip, 30° to either side of the shaft. With the tip at (100,
// 50), angle 0 and length 20 they end at about (82.7, 60) and (82.7, 40). Each starts with its own
// `moveTo`, so it is a separate piece of the path.
void addHead(QPainterPath& path, QPointF end, double angle, double length) {
    const double barb = M_PI / 6;
    path.moveTo(end);
    path.lineTo(end - length * QPointF(std::cos(angle - barb), std::sin(angle - barb)));
    path.moveTo(end);
    path.lineTo(end - length * QPointF(std::cos(angle + barb), std::sin(angle + barb)));
}

QPen roundPen(const QColor& colour, double width) {
    QPen pen(colour, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// The region must lie within the picture: `QImage::copy` does not cut it to the edges but fills
// what lies beyond with empty pixels.
QImage cropOf(const QImage& picture, const ScreenshotRegion& r) {
    return picture.copy(QRect(int(r.x), int(r.y), int(r.width), int(r.height)));
}

// Lays `text` out in lines of at most `width` pixels; answers the lines' total height.
double layOut(QTextLayout& layout, double width) {
    QTextOption option;
    // Breaks between words, but splits a word that is wider than the whole line rather than
    // letting it run over.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    // `createLine` gives an invalid line once the text is used up. A line's height is known only
    // after its width is set, so the order inside the loop matters.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

std::expected<void, ScreenshotError> pixelate(QImage& surface, const QImage& picture, const ScreenshotRegion& r,
                                             qint64 block) {
    const QImage crop = cropOf(picture, r);
    if (crop.isNull())
        return std::unexpected(ScreenshotError::make(E::selection));
    // Blocks are never smaller than 4 pixels, so a small region is still visibly coarsened.
    const qint64 divisor = block >= 4 ? block : 4;
    // Smooth shrinking averages each block into one pixel. A 200 × 100 region with blocks of 10
    // becomes 20 × 10. The floor of 1 matters for thin regions: a height of 3 divided by 4 would
    // give 0 and a null image.
    const QImage small = crop.scaled(int(std::max<qint64>(1, r.width / divisor)), int(std::max<qint64>(1, r.height / divisor)),
                                     Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (small.isNull())
        return std::unexpected(ScreenshotError::make(E::decode));
    QPainter painter(&surface);
    // Without smoothing, the stretch back to full size keeps every averaged pixel as a flat block.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // Replaces the surface's pixels, alpha included, so nothing beneath shows through where the
    // picture is translucent.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(rectOf(r), small);
    return {};
}

std::expected<void, ScreenshotError> blur(QImage& surface, const QImage& picture, const ScreenshotRegion& r,
                                          double radius) {
    const QImage crop = cropOf(picture, r);
    if (crop.isNull())
        return std::unexpected(ScreenshotError::make(E::selection));
    // Blurs the crop alone, so colours from outside the region do not bleed into it.
    const QImage blurred = look::gaussianBlur(crop, radius);
    if (blurred.isNull())
        return std::unexpected(ScreenshotError::make(E::decode));
    QPainter painter(&surface);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(rectOf(r), blurred);
    return {};
}

std::expected<void, ScreenshotError> magnify(QImage& surface, const QImage& picture, const ScreenshotPoint& centre,
                                             qint64 radius, qint64 zoom) {
    // The side of the square that fills the lens: a radius of 100 at 200 percent gives 2 × 100 ×
    // 100 / 200 = 100 pixels, shown 200 wide. `zoom` must not be zero.
    const double side = 2.0 * double(radius) * 100.0 / double(zoom);
    const QRectF square(double(centre.x) - side / 2, double(centre.y) - side / 2, side, side);
    const QRectF met = square & QRectF(0, 0, picture.width(), picture.height());
    if (met.isEmpty())
        return std::unexpected(ScreenshotError::make(E::selection));
    // Rounds outward to whole pixels, so partly covered ones are kept.
    const QRect source = met.toAlignedRect() & picture.rect();
    const QImage crop = picture.copy(source);
    if (crop.isNull())
        return std::unexpected(ScreenshotError::make(E::selection));
    const double r = double(radius);
    const QRectF lens(double(centre.x) - r, double(centre.y) - r, 2 * r, 2 * r);
    QPainterPath rim;
    // The white disc reaches 4 percent of the radius past the lens, so once the lens is painted on
    // top a ring remains, 4 pixels wide for a radius of 100.
    rim.addEllipse(lens.adjusted(-0.04 * r, -0.04 * r, 0.04 * r, 0.04 * r));
    fillWithShadow(surface, rim, Qt::white, QPointF(0, 0.04 * r), 0.15 * r, 0.4);
    QPainter painter(&surface);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addEllipse(lens);
    // The crop is a rectangle; the clip gives it the round outline.
    painter.setClipPath(clip);
    painter.drawImage(lens, crop);
    return {};
}

// Darkens everything except the hole. Each call does this for its own hole only, so a second
// spotlight on the same surface also darkens the first one's.
void spotlight(QImage& surface, const QPainterPath& hole, double alpha) {
    QPainter painter(&surface);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outside;
    outside.addRect(QRectF(surface.rect()));
    outside.addPath(hole);
    // Points in the hole lie inside both outlines, an even count, and stay unpainted; points
    // outside it lie in one and are filled.
    outside.setFillRule(Qt::OddEvenFill);
    painter.fillPath(outside, QColor::fromRgbF(0, 0, 0, float(alpha)));
}

} // namespace

std::expected<void, ScreenshotError> drawScreenshotEdit(QImage& surface, const QImage& picture, const ScreenshotEdit& edit) {
    const double W = surface.width();
    const double H = surface.height();
    const QRectF rect = rectOf(edit.region);
    // A line width only for the kinds that stroke; other cases read `first` again under its own
    // meaning, such as a font size, a percentage or a radius.
    const double width = double(edit.first);
    const auto stroked = [&](const QPainterPath& path, const QPen& pen) {
        QPainter painter(&surface);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.strokePath(path, pen);
    };
    switch (edit.kind) {
    case Kind::redact: case Kind::cover: {
        QPainter painter(&surface);
        // The fill replaces the pixels instead of blending with them.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect, edit.kind == Kind::redact ? QColor(Qt::black) : inkColour(edit.ink));
        return {};
    }
    case Kind::highlight: {
        QPainter painter(&surface);
        painter.fillRect(rect, QColor::fromRgbF(1, 0.85f, 0, 0.35f));
        return {};
    }
    case Kind::highlightInk: {
        QPainter painter(&surface);
        // `first` is a percentage here: 40 gives an alpha of 0.4.
        painter.fillRect(rect, inkColour(edit.ink, double(edit.first) / 100.0));
        return {};
    }
    case Kind::rectangle: {
        // Uses the full region, whereas `Kind::shape` takes its radius from the inset one: 40 × 40
        // with a line of 10 gives 10 here and 7.5 there.
        const double radius = std::min(0.25 * std::min(rect.width(), rect.height()), 1.5 * width);
        QPainterPath path;
        // A stroke lies half on each side of its path. Moving the path in by half the width puts
        // the outer edge on the region's border: with a line of 10, a region 100 wide has its path
        // from 5 to 95.
        const QRectF inset = rect.adjusted(width / 2, width / 2, -width / 2, -width / 2);
        path.addRoundedRect(inset, radius, radius);
        QPen pen(inkColour(edit.ink), width);
        stroked(path, pen);
        return {};
    }
    case Kind::ellipse: {
        QPainterPath path;
        path.addEllipse(rect.adjusted(width / 2, width / 2, -width / 2, -width / 2));
        stroked(path, QPen(inkColour(edit.ink), width));
        return {};
    }
    case Kind::shape: {
        const QRectF inset = rect.adjusted(width / 2, width / 2, -width / 2, -width / 2);
        const QPainterPath path = shapePath(edit.shape, width, inset);
        QPainter painter(&surface);
        painter.setRenderHint(QPainter::Antialiasing);
        // Filled before the stroke, so the opaque border covers the fill's edge.
        if (edit.second > 0)
            painter.fillPath(path, inkColour(edit.ink, double(edit.second) / 100.0));
        painter.strokePath(path, QPen(inkColour(edit.ink), width));
        return {};
    }
    case Kind::line: case Kind::arrow: {
        const QPointF s = pointOf(edit.start), e = pointOf(edit.end);
        QPainterPath path(s);
        path.lineTo(e);
        if (edit.kind == Kind::arrow) {
            const QPointF d = e - s;
            // The head is 4 × width + 8 long but at most 45 percent of the arrow: a line of 4
            // gives 24, which an arrow 40 long cuts to 18.
            addHead(path, e, std::atan2(d.y(), d.x()), std::min(0.45 * std::hypot(d.x(), d.y()), 4 * width + 8));
        }
        QPen pen(inkColour(edit.ink), width);
        // Shaft and barbs are separate two-point pieces, so only the caps shape their ends and the
        // join style plays no part.
        pen.setCapStyle(Qt::RoundCap);
        stroked(path, pen);
        return {};
    }
    case Kind::curvedArrow: {
        const QPointF s = pointOf(edit.start), e = pointOf(edit.end);
        const QPointF d = e - s;
        // The control point sits beside the middle, a fifth of the length away at a right angle.
        // From (0, 0) to (100, 0) it is (50, -20), so the curve bends upward on the screen.
        const QPointF c = (s + e) / 2 + QPointF(0.2 * d.y(), -0.2 * d.x());
        QPainterPath path(s);
        path.quadTo(c, e);
        // A quadratic curve arrives at its end along the line from the control point, so the head
        // follows that direction and not the straight one.
        addHead(path, e, std::atan2(e.y() - c.y(), e.x() - c.x()),
                std::min(0.45 * std::hypot(d.x(), d.y()), 4 * width + 8));
        stroked(path, roundPen(inkColour(edit.ink), width));
        return {};
    }
    case Kind::stroke: case Kind::marker: {
        // `front` needs at least one point; `check` asks for two.
        QPainterPath path(pointOf(edit.points.front()));
        for (qsizetype i = 1; i < edit.points.size(); ++i)
            path.lineTo(pointOf(edit.points[i]));
        QPainter painter(&surface);
        painter.setRenderHint(QPainter::Antialiasing);
        if (edit.kind == Kind::marker) {
            // Multiplying can only darken, so black text under the marker stays black while white
            // takes on a tint: with an ink green of 0.05, white's green falls from 1 to 0.62.
            painter.setCompositionMode(QPainter::CompositionMode_Multiply);
            painter.strokePath(path, roundPen(inkColour(edit.ink, 0.4), width));
        } else {
            painter.strokePath(path, roundPen(inkColour(edit.ink), width));
        }
        return {};
    }
    case Kind::text: {
        QPainter painter(&surface);
        painter.setRenderHint(QPainter::Antialiasing);
        // Lines are wrapped to the region's width, but their total height is not limited; the clip
        // cuts off what runs past the bottom.
        painter.setClipRect(rect);
        painter.setPen(inkColour(edit.ink));
        QTextLayout layout(edit.text, helvetica(double(edit.first), false));
        layOut(layout, rect.width());
        layout.draw(&painter, rect.topLeft());
        return {};
    }
    case Kind::label: {
        const double s = double(edit.first);
        const QString shown = edit.text.trimmed();
        const double p = 0.45 * s;
        QTextLayout layout(shown, helvetica(s, true));
        // Leaves room up to the picture's right edge, but at least 40 pixels: at x = 980 in a
        // picture 1000 wide with a font of 20 the sum is -20, and 40 is used.
        const double maxWidth = std::max(W - double(edit.start.x) - s, 40.0);
        const double h = layOut(layout, maxWidth);
        double w = 0;
        // Takes the widest line actually laid out, so the bubble fits short text closely instead
        // of filling the allowed width.
        for (int i = 0; i < layout.lineCount(); ++i)
            w = std::max(w, layout.lineAt(i).naturalTextWidth());
        const QRectF bubble(double(edit.start.x), double(edit.start.y), std::ceil(w) + 2 * p, std::ceil(std::min(h, H)) + 2 * p);
        QPainterPath path;
        path.addRoundedRect(bubble, p, p);
        fillWithShadow(surface, path, inkColour(edit.ink), QPointF(0, 0.08 * s), 0.3 * s, 0.3);
        // Created after `fillWithShadow` has returned, because an image can have only one active
        // painter at a time.
        QPainter painter(&surface);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(contrastOn(edit.ink));
        layout.draw(&painter, bubble.topLeft() + QPointF(p, p));
        return {};
    }
    case Kind::counter: {
        const double d = double(edit.second);
        const QRectF circle(double(edit.start.x) - d / 2, double(edit.start.y) - d / 2, d, d);
        QPainterPath disc;
        disc.addEllipse(circle);
        fillWithShadow(surface, disc, inkColour(edit.ink), QPointF(0, 0.04 * d), 0.12 * d, 0.35);
        QPainter painter(&surface);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath ring;
        // Half the ring's line width, so its outer edge meets the disc's: a disc of 40 gets a ring
        // 2.8 wide, moved in by 1.4.
        const double inset = 0.035 * d;
        ring.addEllipse(circle.adjusted(inset, inset, -inset, -inset));
        painter.strokePath(ring, QPen(Qt::white, std::max(0.07 * d, 1.0)));
        QPainterPath digits;
        // Turned into a path so that the digits can be centred by their drawn outline rather than
        // by the font's line height and spacing.
        digits.addText(QPointF(0, 0), helvetica(0.52 * d, true), QString::number(edit.first));
        const QRectF b = digits.boundingRect();
        painter.translate(circle.center() - b.center());
        painter.fillPath(digits, contrastOn(edit.ink));
        return {};
    }
    case Kind::spotlight: {
        QPainterPath hole;
        hole.addRect(rect);
        spotlight(surface, hole, 0.55);
        return {};
    }
    case Kind::spotlightStyle:
        // The line width of 0 gives a rectangular hole sharp corners.
        spotlight(surface, shapePath(edit.shape, 0, rect), double(edit.first) / 100.0);
        return {};
    case Kind::pixelate:
        // Blocks are a tenth of the shorter side, 30 pixels for 300; below 40 the helper's minimum
        // of 4 takes over.
        return pixelate(surface, picture, edit.region,
                        qint64(std::trunc(0.1 * double(std::min(edit.region.width, edit.region.height)))));
    case Kind::pixelateStrength:
        // Strength 5 comes to about the same tenth as the plain kind, and strength 10 to about
        // 0.18 of the shorter side.
        return pixelate(surface, picture, edit.region,
                        qint64(std::trunc((0.016 * double(edit.first) + 0.02)
                                          * double(std::min(edit.region.width, edit.region.height)))));
    case Kind::blur:
        // A shorter side of 100 gives 8.3; one of 20 would give 1.66 and is raised to 3.
        return blur(surface, picture, edit.region,
                    std::max(3.0, 0.083 * double(std::min(edit.region.width, edit.region.height))));
    case Kind::blurStrength:
        // Strength 5 gives 0.0142 × 5 + 0.012 = 0.083, the same share as the plain blur.
        return blur(surface, picture, edit.region,
                    std::max(3.0, (0.0142 * double(edit.first) + 0.012)
                                      * double(std::min(edit.region.width, edit.region.height))));
    case Kind::magnify:
        // This kind stores no zoom, so it is fixed at 200 percent, twice the size.
        return magnify(surface, picture, edit.start, edit.first, 200);
    case Kind::magnifyZoom:
        return magnify(surface, picture, edit.start, edit.first, edit.second);
    case Kind::crop: case Kind::frame:
        break;
    }
    return std::unexpected(ScreenshotError::make(E::selection));
}

} // namespace talvorn
