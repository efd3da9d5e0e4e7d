/*
 * Turns a recipe into one opaque picture. The render method settles the palette, seeds one random
 * stream and passes both through the steps of the chosen style, which paint on premultiplied
 * canvases, blur them and put them through a shared pass of saturation, grain and vignette. The
 * stream is handed on by reference, so the number and order of draws belong to the result: one
 * draw more, fewer or swapped changes what later steps paint from the same seed. A step that can't
 * get its image returns an empty optional, which travels back to the caller; only a soft shadow or
 * glow is simply left out.
 */
#include "TALVORN/extras/wallpapers/StudioRenderer.h"

#include "TALVORN/kit/KitFont.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPathStroker>
#include <QRadialGradient>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

namespace talvorn {

// Every step draws in pixels with the origin at the bottom-left corner and y growing upwards, the
// system the looks are laid out in; the painter's transform turns that into the image's rows.

namespace {

using Colors = QList<StudioColor>;
using Picture = std::optional<QImage>;

constexpr double pi = std::numbers::pi;

// Palette components may hold any number, so they are brought into range here. NaN and both
// infinities become 0, which means that positive infinity gives 0 and not 1.
double clamp01(double value) {
    return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
}

// Clamping happens at this last step, so lightened and times may pass on components outside 0 to
// 1.
QColor color(const StudioColor& c, double alpha = 1) {
    return QColor::fromRgbF(float(clamp01(c.r)), float(clamp01(c.g)), float(clamp01(c.b)), float(clamp01(alpha)));
}

QColor grey(double g, double alpha) {
    return color({g, g, g}, alpha);
}

// Moves each component the fraction t of its way to 1: 0.4 with t = 0.5 becomes 0.7, and t = 0
// changes nothing.
StudioColor lightened(const StudioColor& c, double t) {
    return {c.r + (1 - c.r) * t, c.g + (1 - c.g) * t, c.b + (1 - c.b) * t};
}

StudioColor times(const StudioColor& c, double k) {
    return {c.r * k, c.g * k, c.b * k};
}

// A new QImage has uninitialised pixels, so the fill is needed before anything is blended onto it.
// The image is null when the size isn't positive or the memory can't be had, and callers have to
// test for that.
QImage newCanvas(int w, int h) {
    QImage canvas(w, h, QImage::Format_ARGB32_Premultiplied);
    if (!canvas.isNull())
        canvas.fill(Qt::transparent);
    return canvas;
}

// A painter on the canvas in the upward system, antialiased.
void beginUpward(QPainter& painter, int h) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The translation has to come before the flip. Together they send (x, y) to (x, h - y), so y =
    // 0 falls on the bottom edge and y = h on the top one.
    painter.translate(0, h);
    painter.scale(1, -1);
}

// Draws an image upright into a rectangle given in the upward system.
void drawUpright(QPainter& painter, const QRectF& rect, const QImage& image) {
    painter.save();
    // In the upward system top() is the lower edge, so top() + height() is the upper one. The
    // second flip cancels the painter's own, and the image's first row lands on that upper edge.
    painter.translate(rect.left(), rect.top() + rect.height());
    painter.scale(1, -1);
    painter.drawImage(QRectF(0, 0, rect.width(), rect.height()), image);
    painter.restore();
}

// Rows split over a few threads; each row is worked on by one of them alone, so the result doesn't
// depend on how many there are.
template <typename Work>
void forRows(int count, Work work) {
    // hardware_concurrency may return 0 when the number is unknown; the clamp turns that into one
    // thread.
    const int threads = std::clamp(int(std::thread::hardware_concurrency()), 1, 8);
    if (threads == 1 || count < 64) {
        for (int row = 0; row < count; ++row)
            work(row);
        return;
    }
    std::vector<std::thread> pool;
    // Rounded up so that the chunks cover all rows: 100 rows on 8 threads give chunks of 13, seven
    // full ones and a last one of 9.
    const int chunk = (count + threads - 1) / threads;
    for (int start = 0; start < count; start += chunk)
        pool.emplace_back([=] {
            for (int row = start; row < std::min(count, start + chunk); ++row)
                work(row);
        });
    // Each thread has its own copy of work, but the callers' lambdas hold references to their
    // locals and pixels. Joining before the return keeps those alive, and also lets a caller rely
    // on one run being complete before it starts the next.
    for (std::thread& thread : pool)
        thread.join();
}

// One box pass over a line of `n` pixels, its edge pixels extended outwards without limit.
void boxLine(const quint32* in, quint32* out, int n, int radius) {
    // The line needs at least one pixel, and in and out must be separate arrays: the pixels
    // leaving the window are read after their places in out have been written.
    const int window = 2 * radius + 1;
    const auto at = [&](int i) { return in[std::clamp(i, 0, n - 1)]; };
    // One sum for each byte of the pixel. Alpha is averaged just like the colours, which is right
    // only for premultiplied pixels.
    int sum[4] = {0, 0, 0, 0};
    for (int i = -radius; i <= radius; ++i) {
        const quint32 p = at(i);
        for (int c = 0; c < 4; ++c)
            sum[c] += int((p >> (8 * c)) & 0xFF);
    }
    for (int i = 0; i < n; ++i) {
        quint32 value = 0;
        // Adding half the window rounds to the nearest value: a sum of 13 over a window of 5 gives
        // (13 + 2) / 5 = 3.
        for (int c = 0; c < 4; ++c)
            value |= quint32((sum[c] + window / 2) / window) << (8 * c);
        out[i] = value;
        // Slides the window on for the next pixel, so the work per pixel doesn't grow with the
        // radius. With radius 1 at i = 0, pixel 2 enters and the repeated edge pixel leaves, which
        // makes the sum that of pixels 0, 1 and 2.
        const quint32 enter = at(i + radius + 1);
        const quint32 leave = at(i - radius);
        for (int c = 0; c < 4; ++c)
            sum[c] += int((enter >> (8 * c)) & 0xFF) - int((leave >> (8 * c)) & 0xFF);
    }
}

// A Gaussian blur of standard deviation `sigma` pixels, as three box passes each way; the picture's
// edges extend outwards, so its border doesn't darken.
Picture blurred(const QImage& source, double sigma) {
    if (source.isNull() || !std::isfinite(sigma))
        return std::nullopt;
    // Premultiplied, so that transparent pixels add no colour of their own to their neighbours.
    QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return std::nullopt;
    // So small a blur would come out as three boxes of width 1, which change nothing.
    if (sigma < 0.35)
        return image;
    constexpr int passes = 3;
    // A box of width b has variance (b² - 1) / 12, and the variances of successive passes add up;
    // this is the width at which three equal passes reach sigma². For sigma 10 it is about 20.02.
    const double ideal = std::sqrt(12 * sigma * sigma / passes + 1);
    int lower = int(std::floor(ideal));
    // Widths must be odd for a box to be centred on its pixel; an even one would shift the
    // picture.
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    // How many passes take the narrower box so that the total variance comes nearest to sigma².
    // For sigma 10 the widths are 19 and 21 and m is 1.5, rounded to 2: two passes of 19 and one
    // of 21.
    const double m = (12 * sigma * sigma - passes * lower * lower - 4 * passes * lower - 3 * passes) / (-4.0 * lower - 4);
    const int lowerCount = int(std::round(m));
    const int w = image.width();
    const int h = image.height();
    // Detached here, once: the threads below write through the pixels' address alone.
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    for (int pass = 0; pass < passes; ++pass) {
        const int radius = ((pass < lowerCount ? lower : upper) - 1) / 2;
        // The row is copied first because boxLine can't work in place.
        forRows(h, [&](int y) {
            auto* line = reinterpret_cast<quint32*>(bits + y * stride);
            std::vector<quint32> in(line, line + w);
            boxLine(in.data(), line, w, radius);
        });
        // Starts only after all rows are done, as forRows joins its threads. Here the "row" is a
        // column x: the threads share image lines but write different pixels, so they don't
        // collide.
        forRows(w, [&](int x) {
            std::vector<quint32> in(static_cast<size_t>(h));
            std::vector<quint32> out(static_cast<size_t>(h));
            for (int y = 0; y < h; ++y)
                in[size_t(y)] = reinterpret_cast<const quint32*>(bits + y * stride)[x];
            boxLine(in.data(), out.data(), h, radius);
            for (int y = 0; y < h; ++y)
                reinterpret_cast<quint32*>(bits + y * stride)[x] = out[size_t(y)];
        });
    }
    return image;
}

// The shadow of filling `path` with a colour of alpha `contentAlpha`: offset and blur in the upward
// system, laid under whatever is drawn next.
void drawShadow(QPainter& painter, const QPainterPath& path, QPointF offset, double blur, const QColor& shadow,
                double contentAlpha) {
    const QTransform toDevice = painter.deviceTransform();
    const QPainterPath devicePath = toDevice.map(path);
    // Subtracting the mapped origin removes the translation and leaves only the flip and scale: an
    // offset of (0, -5), downwards in the upward system, becomes 5 rows down in the image.
    const QPointF deviceOffset = toDevice.map(offset) - toDevice.map(QPointF(0, 0));
    const double sigma = blur / 2;
    // Three sigma and two pixels more let the shadow fade out inside the mask. With a tighter
    // mask, blurred would extend the cut edge outwards and leave a visible border.
    const int margin = int(std::ceil(3 * sigma)) + 2;
    const QRect area = devicePath.boundingRect().toAlignedRect().adjusted(-margin, -margin, margin, margin);
    QImage mask = newCanvas(area.width(), area.height());
    if (mask.isNull())
        return;
    {
        QPainter maskPainter(&mask);
        maskPainter.setRenderHint(QPainter::Antialiasing);
        // The path is already in device pixels; this only moves the corner of its area to the
        // mask's origin.
        maskPainter.translate(-area.topLeft());
        // The two alphas multiply, as a shadow is as faint as the thing that casts it: 0.3 for the
        // shadow and 0.25 for a glass panel give 0.075.
        QColor fill = shadow;
        fill.setAlphaF(float(shadow.alphaF() * contentAlpha));
        maskPainter.fillPath(devicePath, fill);
    }
    // Without a mask or its blur the shadow is skipped and the picture goes on without it.
    const Picture soft = blurred(mask, sigma);
    if (!soft)
        return;
    painter.save();
    // The mask is in device pixels, so the painter's flip must not be applied to it a second time.
    painter.resetTransform();
    painter.drawImage(QPointF(area.topLeft()) + deviceOffset, *soft);
    painter.restore();
}

// Fills what the clip lets through with a linear gradient from p0 to p1, nothing beyond its ends
// unless extended there.
void fillLinear(QPainter& painter, QPointF p0, QPointF p1, const QGradientStops& stops, double reach,
                bool extendBefore = false, bool extendAfter = false) {
    const QLineF line(p0, p1);
    const double length = line.length();
    // Written as a negation so that a NaN length is turned away along with 0.
    if (!(length > 0))
        return;
    // The gradient lies on the x axis from 0 to length; the painter is then moved to p0 and turned
    // so that this axis points at p1. The strip filled is reach wide on either side.
    QLinearGradient gradient(0, 0, length, 0);
    gradient.setStops(stops);
    painter.save();
    painter.translate(p0);
    painter.rotate(std::atan2(p1.y() - p0.y(), p1.x() - p0.x()) * 180 / pi);
    // Beyond the ends the gradient keeps its end colours, so extending the rectangle is enough to
    // extend the fill. reach has to be larger than the area to be covered; callers pass twice the
    // longer side, which exceeds the canvas diagonal.
    const double start = extendBefore ? -reach : 0;
    const double end = extendAfter ? reach : length;
    painter.fillRect(QRectF(start, -reach, end - start, 2 * reach), gradient);
    painter.restore();
}

// Callers pass one colour twice, with alpha 0 at the rim, so the disc has no visible edge. A
// radius of 0 or NaN draws nothing.
void fillRadial(QPainter& painter, QPointF center, double radius, const QColor& inner, const QColor& outer) {
    if (!(radius > 0))
        return;
    QRadialGradient gradient(center, radius);
    gradient.setColorAt(0, inner);
    gradient.setColorAt(1, outer);
    QPainterPath disc;
    disc.addEllipse(center, radius, radius);
    painter.fillPath(disc, gradient);
}

// A 160 × 100 copy to take colours from, rows from the top.
class SampleGrid {
public:
    static std::optional<SampleGrid> of(const QImage& picture) {
        if (picture.isNull())
            return std::nullopt;
        // Smooth scaling makes each cell an average of its surroundings, and the fixed size lets
        // positions be given as fractions whatever the picture's shape.
        QImage grid = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                          .scaled(160, 100, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (grid.isNull())
            return std::nullopt;
        return SampleGrid(std::move(grid));
    }
    // Takes fractions of the width and height in the upward system, hence 1 - fy: (0.5, 0.25)
    // reads column 80, row 75. The inner clamp keeps the conversion to int in range, the outer one
    // brings fx = 1, which would be column 160, back to 159. The components are read
    // premultiplied, so they are true colours only where the picture is opaque.
    StudioColor sample(double fx, double fy) const {
        const int px = std::clamp(int(std::trunc(std::clamp(160 * fx, -1.0, 161.0))), 0, 159);
        const int py = std::clamp(int(std::trunc(std::clamp(100 * (1 - fy), -1.0, 101.0))), 0, 99);
        const QRgb p = reinterpret_cast<const QRgb*>(m_grid.constScanLine(py))[px];
        return {qRed(p) / 255.0, qGreen(p) / 255.0, qBlue(p) / 255.0};
    }

private:
    explicit SampleGrid(QImage grid) : m_grid(std::move(grid)) {}
    QImage m_grid;
};

// Packs the position into 64 bits and mixes it with the same steps as StudioRandom::next. The
// value depends on the position alone, so threads may ask in any order, and the grain uses up no
// draws from the recipe's stream.
quint64 noiseAt(int x, int y) {
    quint64 z = (quint64(quint32(y)) << 32 | quint32(x)) + 0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// A source of 0.5 leaves the backdrop alone, less darkens it and more lightens it: a backdrop of
// 0.5 becomes 0.25 with source 0 and about 0.71 with source 1. The two forms of d meet at a
// backdrop of 0.25, where both give 0.5, so there is no step in the tones.
double softLight(double backdrop, double source) {
    if (source <= 0.5)
        return backdrop - (1 - 2 * source) * backdrop * (1 - backdrop);
    const double d = backdrop <= 0.25 ? ((16 * backdrop - 12) * backdrop + 4) * backdrop : std::sqrt(backdrop);
    return backdrop + (2 * source - 1) * (d - backdrop);
}

// Saturation (luma kept, contrast 1), then grey grain laid on with soft light, then a vignette that
// darkens towards the corners with the square of the distance from the middle.
Picture finish(const QImage& picture, double saturation, double grain, double vignette) {
    if (picture.isNull())
        return std::nullopt;
    QImage image = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return std::nullopt;
    const int w = image.width();
    const int h = image.height();
    const double cx = w / 2.0;
    const double cy = h / 2.0;
    // The distance from the middle to a corner, which makes d reach 1 just at the corners.
    const double reach = std::hypot(cx, cy);
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    forRows(h, [&](int y) {
        auto* line = reinterpret_cast<QRgb*>(bits + y * stride);
        for (int x = 0; x < w; ++x) {
            const QRgb p = line[x];
            double c[3] = {qRed(p) / 255.0, qGreen(p) / 255.0, qBlue(p) / 255.0};
            // The weights add up to 1, so a grey pixel equals its luma and keeps its value at any
            // saturation. Above 1 the components move away from the luma, below 1 towards it.
            const double luma = 0.2125 * c[0] + 0.7154 * c[1] + 0.0721 * c[2];
            for (double& v : c)
                v = clamp01(luma + saturation * (v - luma));
            if (grain > 0) {
                // One byte of the noise, scaled to 0…1 and used for all three components, so the
                // grain shifts lightness and adds no coloured specks.
                const double n = double((noiseAt(x, y) >> 8) & 0xFF) / 255.0;
                for (double& v : c)
                    v = clamp01((1 - grain) * v + grain * softLight(v, n));
            }
            if (vignette > 0) {
                // Measured from pixel centres, which keeps the vignette symmetrical. A vignette of
                // 0.15 leaves 0.85 of the brightness at a corner and 0.9625 halfway there.
                const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy) / reach;
                const double keep = std::max(0.0, 1 - vignette * d * d);
                for (double& v : c)
                    v *= keep;
            }
            // qRgb sets alpha to 255, so the result is opaque whatever came in. That also makes
            // premultiplied and plain components the same here.
            line[x] = qRgb(int(std::lround(c[0] * 255)), int(std::lround(c[1] * 255)), int(std::lround(c[2] * 255)));
        }
    });
    return image;
}

// Paints the first colour as the ground and soft discs over it, then blurs the whole. The list
// must not be empty, as it is indexed at 0 and used as a divisor; render sees to that.
Picture colorField(const Colors& colors, StudioRandom& random, int w, int h, int shapes, bool strong,
                   double blurFraction) {
    QImage canvas = newCanvas(w, h);
    if (canvas.isNull())
        return std::nullopt;
    const double L = std::max(w, h);
    const auto count = quint64(colors.size());
    {
        // The inner block ends the painter before blurred reads the canvas.
        QPainter painter(&canvas);
        beginUpward(painter, h);
        painter.fillRect(QRectF(0, 0, w, h), color(colors[0]));
        for (int i = 0; i < shapes; ++i) {
            // The modulo keeps the index inside the palette: with 5 colours, i = 3 and a draw of 4
            // give colour 2.
            const auto k = qsizetype((quint64(i) + random.index(count)) % count);
            // Each draw has its own statement to fix the order. As arguments of one call they
            // could be evaluated in any order, and the same seed might give another picture with
            // another compiler.
            const double x = random.range(-0.1, 1.1) * w;
            const double y = random.range(-0.1, 1.1) * h;
            // Strong discs are smaller but denser. Both branches ask for one value, so the choice
            // doesn't shift the rest of the stream.
            const double r = (strong ? random.range(0.3, 0.65) : random.range(0.4, 0.8)) * L;
            const double a = strong ? random.range(0.75, 1.0) : random.range(0.55, 0.85);
            fillRadial(painter, {x, y}, r, color(colors[k], a), color(colors[k], 0));
        }
    }
    return blurred(canvas, L * blurFraction);
}

Picture glass(const QImage& base, StudioRandom& random) {
    const int w = base.width();
    const int h = base.height();
    const double L = std::max(w, h);
    const double S = std::min(w, h);
    QImage canvas = newCanvas(w, h);
    if (canvas.isNull())
        return std::nullopt;
    // Made once from the plain ground and used for all panels, so a panel shows the blurred ground
    // and not the panels beneath it.
    const Picture frosted = blurred(base, 0.025 * L);
    if (!frosted)
        return std::nullopt;
    {
        QPainter painter(&canvas);
        painter.drawImage(0, 0, base);
        beginUpward(painter, h);
        // The panels come largest first, so smaller ones end up on top.
        for (const StudioRenderer::GlassPanel& panel : StudioRenderer::glassPanels(random, w, h)) {
            const QRectF B = panel.outline.boundingRect();
            drawShadow(painter, panel.outline, {0, -0.015 * S}, 0.06 * S, grey(0, 0.3), 0.25);
            painter.fillPath(panel.outline, grey(0, 0.25));

            painter.save();
            painter.setClipPath(panel.outline);
            // Enlarges the frosted picture by 1.15 about the panel's centre, as if seen through a
            // lens. With the centre at x = 400 the left edge goes to -60, and 1.15 × 400 - 60 is
            // 400 again.
            drawUpright(painter, QRectF((1 - 1.15) * B.center().x(), (1 - 1.15) * B.center().y(), 1.15 * w, 1.15 * h),
                        *frosted);
            painter.fillRect(B, grey(1, 0.1));
            // In the upward system bottom() is the upper edge: the light sheen runs from the upper
            // left corner to the centre, and the shade below it from the centre to the lower
            // right.
            fillLinear(painter, {B.left(), B.bottom()}, B.center(), {{0, grey(1, 0.38)}, {1, grey(1, 0)}}, 2 * L);
            fillLinear(painter, B.center(), {B.right(), B.top()}, {{0, grey(0, 0)}, {1, grey(0, 0.16)}}, 2 * L);
            painter.restore();

            painter.save();
            QPainterPathStroker stroker;
            // The outline's stroke serves as a clip, so the gradient paints only a thin rim,
            // bright at the upper left, faint past the middle and brighter again at the lower
            // right. The minimum of 2 pixels keeps it visible when the shorter side is under about
            // 444.
            stroker.setWidth(std::max(0.0045 * S, 2.0));
            painter.setClipPath(stroker.createStroke(panel.outline));
            fillLinear(painter, {B.left(), B.bottom()}, {B.right(), B.top()},
                       {{0, grey(1, 0.95)}, {0.55, grey(1, 0.1)}, {1, grey(1, 0.55)}}, 2 * L);
            painter.restore();
        }
    }
    return finish(canvas, 1.15, 0.03, 0.15);
}

Picture matte(const Colors& colors, StudioRandom& random, int w, int h) {
    QImage canvas = newCanvas(w, h);
    if (canvas.isNull())
        return std::nullopt;
    const double L = std::max(w, h);
    const auto count = quint64(colors.size());
    {
        QPainter painter(&canvas);
        beginUpward(painter, h);
        const StudioColor A = colors[qsizetype(random.index(count))];
        // With three or more colours k runs from 1 to count - 1, so B is taken from another place
        // than A: with 5 colours, first = 3 and k = 4 give 7 % 5 = 2. Two colours give the other
        // one, and a single colour is used for both.
        const quint64 k = random.index(count >= 3 ? count - 1 : 1) + 1;
        // Finds the first place with an equal colour, which for a palette with duplicates may come
        // before the one drawn.
        const auto first = quint64(colors.indexOf(A));
        const StudioColor B = colors[qsizetype((first + k) % count)];
        const double theta = random.range(0, 2 * pi);
        const QPointF middle(w / 2.0, h / 2.0);
        // The gradient runs 0.6 of the longer side each way from the middle; past its ends the end
        // colours carry on, so the whole canvas is covered at any angle.
        const QPointF along(std::cos(theta) * 0.6 * L, std::sin(theta) * 0.6 * L);
        QLinearGradient gradient(middle - along, middle + along);
        gradient.setColorAt(0, color(colors[0]));
        gradient.setColorAt(0.55, color(A));
        gradient.setColorAt(1, color(B));
        painter.fillRect(QRectF(0, 0, w, h), gradient);
        for (int i = 0; i < 3; ++i) {
            const StudioColor c = colors[qsizetype((quint64(i) + random.index(count)) % count)];
            const double x = random.unit() * w;
            const double y = random.unit() * h;
            const double r = random.range(0.2, 0.42) * L;
            fillRadial(painter, {x, y}, r, color(c, 0.9), color(c, 0));
        }
    }
    return blurred(canvas, 0.04 * L);
}

Picture aurora(const Colors& colors, StudioRandom& random, int w, int h) {
    const double L = std::max(w, h);
    QImage canvas = newCanvas(w, h);
    if (canvas.isNull())
        return std::nullopt;
    // The strict comparison keeps the earlier of two equally dark colours.
    StudioColor darkest = colors[0];
    for (const StudioColor& c : colors)
        if (c.luminance() < darkest.luminance())
            darkest = c;
    // Leaves out all copies of the darkest colour, since ribbons in the ground's colour would
    // hardly show. A palette of one colour, even repeated, leaves this empty, and the ribbons then
    // take the fallback, halfway between that colour and white.
    Colors ribbon;
    for (const StudioColor& c : colors)
        if (!(c == darkest))
            ribbon.append(c);
    const StudioColor fallback = lightened(darkest, 0.5);
    {
        QPainter painter(&canvas);
        beginUpward(painter, h);
        painter.fillRect(QRectF(0, 0, w, h), color(times(darkest, 0.65)));
        for (int i = 0; i < 8; ++i) {
            StudioColor c = fallback;
            if (!ribbon.isEmpty()) {
                const auto n = quint64(ribbon.size());
                c = ribbon[qsizetype((quint64(i) + random.index(n)) % n)];
            }
            const double y0 = random.range(0.15, 0.85) * h;
            const double y1 = random.range(0.1, 0.9) * h;
            const double c1x = random.range(0.2, 0.45) * w;
            const double c1y = random.range(-0.2, 1.2) * h;
            const double c2x = random.range(0.55, 0.8) * w;
            const double c2y = random.range(-0.2, 1.2) * h;
            const double alpha = random.range(0.55, 0.9);
            const double width = random.range(0.03, 0.1) * L;
            // The ribbons begin and end a tenth of the width outside the canvas, so they cross it
            // from side to side.
            QPainterPath curve({-0.1 * w, y0});
            curve.cubicTo({c1x, c1y}, {c2x, c2y}, {1.1 * w, y1});
            painter.strokePath(curve, QPen(color(c, alpha), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        }
    }
    // A separate image: the sharp ribbons in canvas are needed again for the glow.
    const Picture soft = blurred(canvas, 0.035 * L);
    if (!soft)
        return std::nullopt;
    QImage second = newCanvas(w, h);
    if (second.isNull())
        return std::nullopt;
    {
        QPainter painter(&second);
        // Drawn before beginUpward, whose flip would put the image upside down.
        painter.drawImage(0, 0, *soft);
        beginUpward(painter, h);
        // Stars appear only over a dark ground. Their number depends on the size, which is
        // harmless to the stream because no draws follow them.
        if (darkest.luminance() < 0.25) {
            painter.setPen(Qt::NoPen);
            const int stars = StudioRenderer::starCount(w, h);
            for (int i = 0; i < stars; ++i) {
                const double r = random.range(0.0004, 0.0012) * L;
                const double alpha = random.range(0.25, 0.85);
                const double x = random.unit() * w;
                // From 0.3 of the height upwards, so the lowest part of the sky stays free of
                // stars.
                const double y = random.range(0.3, 1.0) * h;
                painter.setBrush(grey(1, alpha));
                painter.drawEllipse(QRectF(x, y, 2 * r, 2 * r));
            }
        }
        // A lightly blurred copy of the ribbons, added with Screen, which can only brighten. If
        // the blur fails the picture is kept without its glow.
        if (const Picture glow = blurred(canvas, 0.008 * L)) {
            // Drops the upward flip so that the image is laid on upright.
            painter.resetTransform();
            painter.setCompositionMode(QPainter::CompositionMode_Screen);
            painter.setOpacity(0.5);
            painter.drawImage(0, 0, *glow);
        }
    }
    return second;
}

Picture landscape(const Colors& colors, StudioRandom& random, int w, int h) {
    QImage canvas = newCanvas(w, h);
    if (canvas.isNull())
        return std::nullopt;
    const double L = std::max(w, h);
    const double S = std::min(w, h);
    Colors sorted = colors;
    // Lightest first. Being stable, the sort keeps the palette's order among colours of equal
    // luminance, so the result is the same wherever it runs.
    std::ranges::stable_sort(sorted, [](const StudioColor& a, const StudioColor& b) { return a.luminance() > b.luminance(); });
    const auto n = sorted.size();
    {
        QPainter painter(&canvas);
        beginUpward(painter, h);
        // The height of the horizon above the bottom edge; sky, sun and hills are all placed from
        // it.
        const double H = random.range(0.38, 0.55) * h;
        // The sky goes from the third lightest colour, or the last one of a shorter palette, at
        // the top to the lightest at the horizon. Extending it past H fills the area behind the
        // hills, which would otherwise stay transparent.
        fillLinear(painter, {0, double(h)}, {0, H},
                   {{0, color(times(sorted[std::min<qsizetype>(n - 1, 2)], 0.9))}, {1, color(lightened(sorted[0], 0.1))}},
                   2 * L, false, true);

        const double x = random.range(0.2, 0.8) * w;
        const double y = H + random.range(0.08, 0.25) * h;
        const double r = random.range(0.07, 0.12) * S;
        // The focal circle of 0.8 r is where the gradient starts and the circle of 3.2 r where it
        // ends. The odd-even rule below leaves the inner circle unfilled, and the sun of radius r
        // then covers that hole and its edge.
        QRadialGradient halo(QPointF(x, y), 3.2 * r, QPointF(x, y), 0.8 * r);
        halo.setColorAt(0, color(lightened(sorted[0], 0.5), 0.9));
        halo.setColorAt(1, color(lightened(sorted[0], 0.3), 0));
        QPainterPath ring;
        ring.setFillRule(Qt::OddEvenFill);
        ring.addEllipse(QPointF(x, y), 3.2 * r, 3.2 * r);
        ring.addEllipse(QPointF(x, y), 0.8 * r, 0.8 * r);
        painter.fillPath(ring, halo);
        QPainterPath sun;
        sun.addEllipse(QPointF(x, y), r, r);
        painter.fillPath(sun, color(lightened(sorted[0], 0.55)));

        // Hills from back to front, each painted over the one before. The base drops from H to 0.2
        // H and the height factor of the waves from 1 to 0.6, while the colours go down the sorted
        // list and stay at its last entry when it runs out.
        for (int i = 0; i < 4; ++i) {
            const double a = (1 - 0.4 * i / 3) * random.range(0.03, 0.08) * h;
            const double periods = random.range(1.2, 3.2);
            const double phi = random.range(0, 2 * pi);
            const double base = H * (1 - 0.8 * i / 3);
            const double k = 2 * pi * periods / w;
            QPainterPath hill({0, 0});
            // Goes up to 8 pixels past the right edge, so the crest line leaves the canvas before
            // the outline turns down to close the hill.
            for (int step = 0;; ++step) {
                const double px = step * (w / 120.0);
                if (px > w + 8)
                    break;
                hill.lineTo(px, base + a * std::sin(phi + k * px) + 0.4 * a * std::sin(2.3 * k * px + 1.7 * phi));
            }
            hill.lineTo(w, 0);
            hill.closeSubpath();
            painter.fillPath(hill, color(times(sorted[std::min<qsizetype>(i + 1, n - 1)], 1 - 0.06 * i)));
        }
    }
    return blurred(canvas, 0.003 * L);
}

// Widths and lengths are fractions of the longer side. The density is the total area of average
// strokes in relation to the picture's: 1.4 would cover it 1.4 times if none overlapped.
struct BrushPass {
    double widthMin, widthMax, lengthMin, lengthMax, density;
};

// From broad to fine, so small strokes lie over large ones. The loop in painted and the range
// check in strokeCount both count on three entries.
constexpr BrushPass brushPasses[] = {
    {0.014, 0.022, 0.05, 0.09, 1.4},
    {0.007, 0.012, 0.025, 0.045, 1.1},
    {0.0035, 0.006, 0.012, 0.022, 0.5},
};

Picture painted(const Colors& colors, StudioRandom& random, int w, int h) {
    const double L = std::max(w, h);
    const bool overLandscape = random.unit() < 0.6;
    const Picture base = overLandscape ? landscape(colors, random, w, h) : colorField(colors, random, w, h, 8, true, 0.03);
    if (!base)
        return std::nullopt;
    // Stroke colours come from this small copy of the ground and not from the canvas, so earlier
    // strokes don't influence later ones.
    const std::optional<SampleGrid> grid = SampleGrid::of(*base);
    if (!grid)
        return std::nullopt;
    QImage canvas = newCanvas(w, h);
    if (canvas.isNull())
        return std::nullopt;
    QPainter painter(&canvas);
    painter.drawImage(0, 0, *base);
    beginUpward(painter, h);
    const double phi = random.range(0, 2 * pi);
    const double f = random.range(1.2, 2.4);
    const auto stroke = [&](const QPainterPath& path, const StudioColor& c, double alpha, double width) {
        painter.strokePath(path, QPen(color(c, alpha), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    };
    for (int pass = 0; pass < 3; ++pass) {
        const BrushPass& brush = brushPasses[pass];
        const int count = StudioRenderer::strokeCount(pass, w, h);
        for (int s = 0; s < count; ++s) {
            const double x = random.unit() * w;
            const double y = random.unit() * h;
            // Over a landscape the strokes stay fairly flat, at most 0.28 + 0.18 + 0.15 = 0.61
            // radians from level; over a colour field they follow a swirling pattern with much
            // wider angles. Only the landscape branch draws a random value here.
            const double angle = overLandscape
                                     ? 0.28 * std::sin(7 * x / L + phi) + 0.18 * std::sin(11 * y / L - phi) + random.range(-0.15, 0.15)
                                     : std::sin(f * pi * x / L + phi) * std::cos(f * pi * y / L - phi) * 0.8 * pi;
            const double W = random.range(brush.widthMin, brush.widthMax) * L;
            const double length = random.range(brush.lengthMin, brush.lengthMax) * L;
            StudioColor c = grid->sample(x / w, y / h);
            const double t = random.range(-0.09, 0.09);
            // Varies the tone by up to 9 percent: t = -0.05 scales the colour by 0.95, and a
            // positive t moves it towards white.
            c = t >= 0 ? lightened(c, t) : times(c, 1 + t);
            const double dx = std::cos(angle) * length / 2;
            const double dy = std::sin(angle) * length / 2;
            QPainterPath curve({x - dx, y - dy});
            // The control point lies off the middle, at right angles to the stroke, which gives it
            // a slight bow.
            curve.quadTo({x - 0.3 * dy, y + 0.3 * dx}, {x + dx, y + dy});
            painter.save();
            // Three layers make the paint look raised: a faint dark copy shifted to the lower
            // right, the stroke itself, and a thin light line to the upper left. Their order
            // matters, as each partly covers the last.
            painter.translate(0.16 * W, -0.16 * W);
            stroke(curve, times(c, 0.72), 0.22, W);
            painter.restore();
            stroke(curve, c, 0.95, W);
            painter.save();
            painter.translate(-0.2 * W, 0.2 * W);
            stroke(curve, lightened(c, 0.3), 0.26, 0.28 * W);
            painter.restore();
        }
    }
    // The painter is still in scope when the canvas is returned, so painting has to be ended
    // first.
    painter.end();
    return canvas;
}

// The words look's line, laid out centred within 0.7 of the width; lines beyond 0.6 of the height are
// left out.
struct WordsText {
    // Held by pointer because a QTextLayout can be neither copied nor moved.
    std::unique_ptr<QTextLayout> layout;
    StudioRenderer::WordsLayout measure;
};

WordsText layOutWords(const QString& text, int w, int h) {
    // The type size follows whichever side is tighter: 1920 × 1080 gives min(97.2, 99.84) = 97.2.
    // The words function works out the same value for its shadow, so the two must change together.
    const double F = std::min(0.09 * h, 0.052 * w);
    // The rounded face where one is installed, as the look is meant; the plain bold one otherwise.
    QFont font = KitFont::make(F, QFont::Bold, KitFont::Design::rounded);
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.01 * F);
    font.setStyleStrategy(QFont::PreferAntialias);
    QString shown = text;
    // QTextLayout doesn't break a line at a newline character, but does at a line separator.
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    WordsText result{std::make_unique<QTextLayout>(shown, font), {}};
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    result.layout->setTextOption(option);
    const double width = 0.7 * w;
    const double limit = 0.6 * h;
    const double spacing = 0.08 * F;
    double y = 0;
    result.layout->beginLayout();
    for (QTextLine line = result.layout->createLine(); line.isValid(); line = result.layout->createLine()) {
        line.setLineWidth(width);
        // A line that doesn't fit is counted but given no position, and y stays where it is. The
        // loop goes on to the end of the text so that the number of dropped lines is complete.
        if (y + line.height() > limit) {
            ++result.measure.droppedLines;
            continue;
        }
        line.setPosition({0, y});
        ++result.measure.lines;
        // Ends at the bottom of the last line kept; y already includes the gap after it, which
        // would put the block off centre.
        result.measure.height = y + line.height();
        y += line.height() + spacing;
    }
    result.layout->endLayout();
    return result;
}

Picture words(const QImage& background, const QString& text) {
    const int w = background.width();
    const int h = background.height();
    QImage canvas = newCanvas(w, h);
    if (canvas.isNull())
        return std::nullopt;
    // Decided on the finished ground, after its vignette and grain, since that is what the text
    // stands on. The shadow takes the opposite tone to the ink.
    const bool dark = StudioRenderer::wantsDarkText(background);
    const QColor ink = dark ? grey(0.07, 0.92) : grey(1, 0.95);
    const QColor shadow = dark ? grey(1, 0.35) : grey(0, 0.35);
    const double F = std::min(0.09 * h, 0.052 * w);
    const WordsText laid = layOutWords(text, w, h);
    // The frame's top edge, in the image's rows: centred on the height the drawn lines need.
    const QPointF origin(0.15 * w, (h - laid.measure.height) / 2 - 2);
    // The layout also holds the lines that were dropped; only the ones that fitted are drawn.
    const int lines = laid.measure.lines;
    const auto drawLines = [&](QPainter& painter, QPointF at, const QColor& pen) {
        painter.setPen(pen);
        for (int i = 0; i < lines; ++i)
            laid.layout->lineAt(i).draw(&painter, at);
    };
    // No beginUpward here: the text is laid out in image rows, with y growing downwards.
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.drawImage(0, 0, background);
    // The shadow: the lines in the shadow colour, blurred and moved down.
    QImage mask = newCanvas(w, h);
    if (mask.isNull())
        return std::nullopt;
    {
        QPainter maskPainter(&mask);
        maskPainter.setRenderHint(QPainter::TextAntialiasing);
        QColor fill = shadow;
        fill.setAlphaF(float(shadow.alphaF() * ink.alphaF()));
        drawLines(maskPainter, origin, fill);
    }
    // The blur grows with the type size, and the positive y offset moves the shadow down. If the
    // blur fails, the text is drawn without it.
    if (const Picture soft = blurred(mask, 0.35 * F / 2))
        painter.drawImage(QPointF(0, 0.04 * F), *soft);
    drawLines(painter, origin, ink);
    painter.end();
    return canvas;
}

} // namespace

// Each call moves the state on by a fixed odd step and mixes a copy of it, so the values follow
// from the seed alone. The arithmetic is unsigned and wraps, which is intended; the odd step makes
// the state pass through all 64-bit values before it repeats.
quint64 StudioRandom::next() {
    m_state += 0x9E3779B97F4A7C15ULL;
    quint64 z = m_state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

int StudioRenderer::starCount(int width, int height) {
    // Keeps the number of stars per area constant: 1920 × 1080 gives 363. Starting with 260.0
    // makes the whole product a double, so large sizes don't overflow an int.
    return int(std::trunc(260.0 * width * height / 1484784.0));
}

int StudioRenderer::strokeCount(int pass, int width, int height) {
    // Guards the table lookup and the division by the longer side.
    if (pass < 0 || pass > 2 || width <= 0 || height <= 0)
        return 0;
    const BrushPass& brush = brushPasses[pass];
    const double L = std::max(width, height);
    const double meanWidth = (brush.widthMin + brush.widthMax) / 2;
    const double meanLength = (brush.lengthMin + brush.lengthMax) / 2;
    // The picture's area over that of an average stroke, times the density. As strokes scale with
    // the longer side, the number depends on the picture's shape and not its size: pass 1 gives
    // 1860 for 1920 × 1080 and for 3840 × 2160 alike. It is capped at 9000.
    return int(std::trunc(std::min(brush.density * width * height / (meanWidth * meanLength * L * L), 9000.0)));
}

QList<StudioRenderer::GlassPanel> StudioRenderer::glassPanels(StudioRandom& random, int width, int height) {
    const double S = std::min(width, height);
    const auto count = int(random.index(3)) + 3;
    QList<GlassPanel> panels;
    for (int i = 0; i < count; ++i) {
        // One value picks the shape: a circle for half the range, a long pill for the next 0.3, a
        // rounded square for the rest. The branches use different numbers of draws, so moving
        // these limits also changes the panels that follow.
        const double u = random.unit();
        double pw = 0;
        double ph = 0;
        double radius = 0;
        double angle = 0;
        if (u < 0.5) {
            pw = ph = random.range(0.22, 0.5) * S;
            radius = pw / 2;
        } else if (u < 0.8) {
            pw = random.range(0.45, 0.8) * S;
            ph = random.range(0.28, 0.42) * pw;
            radius = ph / 2;
            angle = random.range(-0.55, 0.55);
        } else {
            pw = ph = random.range(0.28, 0.46) * S;
            radius = 0.22 * pw;
            angle = random.range(-0.55, 0.55);
        }
        const double cx = random.range(0.12, 0.88) * width;
        const double cy = random.range(0.15, 0.85) * height;
        QPainterPath shape;
        shape.addRoundedRect(QRectF(0, 0, pw, ph), radius, radius);
        QTransform place;
        // The transforms apply to the shape in reverse order: its centre is moved to the origin,
        // turned there and then put at (cx, cy). Otherwise it would swing round its corner.
        place.translate(cx, cy);
        place.rotateRadians(angle);
        place.translate(-pw / 2, -ph / 2);
        panels.append({place.map(shape), pw * ph, angle, u < 0.5});
    }
    // Ordered by the area of the unrotated bounding box, largest first; equal ones keep the order
    // they were drawn in.
    std::ranges::stable_sort(panels, [](const GlassPanel& a, const GlassPanel& b) { return a.area > b.area; });
    return panels;
}

// Runs the same layout as the drawing does, so the line counts and height reported are those of
// the picture.
StudioRenderer::WordsLayout StudioRenderer::layoutWords(const QString& text, int width, int height) {
    return layOutWords(text, width, height).measure;
}

bool StudioRenderer::wantsDarkText(const QImage& background) {
    const std::optional<SampleGrid> grid = SampleGrid::of(background);
    if (!grid)
        return false;
    double sum = 0;
    // Averages 21 points, seven across from 0.2 to 0.8 of the width and three from 0.4 to 0.6 of
    // the height, the region around the middle where the text stands. Without a grid the answer is
    // light text.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 7; ++column)
            sum += grid->sample(0.2 + 0.1 * column, 0.4 + 0.1 * row).luminance();
    return sum / 21 >= 0.58;
}

std::optional<QImage> StudioRenderer::render(const StudioRecipe& recipe, int width, int height) {
    // The product is taken in 64 bits, as two ints within their own limits could still overflow
    // when multiplied.
    if (width <= 0 || height <= 0 || width > sideLimit || height > sideLimit || qint64(width) * height > pixelLimit)
        return std::nullopt;
    // The looks need at least one colour, so an empty palette is replaced by the first built-in
    // one.
    const Colors colors = recipe.palette.colors.isEmpty() ? StudioPalette::builtIn().front().colors : recipe.palette.colors;
    StudioRandom random(recipe.seed);
    Picture picture;
    switch (recipe.style) {
    case StudioStyle::glass:
        // The glass look applies finish itself; for the other looks it is called here with their
        // own values.
        if (const Picture base = colorField(colors, random, width, height, 7, true, 0.05))
            picture = glass(*base, random);
        break;
    case StudioStyle::matte:
        if (const Picture base = matte(colors, random, width, height))
            picture = finish(*base, 0.95, 0.2, 0.12);
        break;
    case StudioStyle::aurora:
        if (const Picture base = aurora(colors, random, width, height))
            picture = finish(*base, 1.1, 0.03, 0.45);
        break;
    case StudioStyle::painted:
        if (const Picture base = painted(colors, random, width, height))
            picture = finish(*base, 1.05, 0.07, 0.2);
        break;
    case StudioStyle::words:
        // The ground is the matte look with a finish of its own. The text goes on afterwards, so
        // grain and vignette don't touch the letters.
        if (const Picture base = matte(colors, random, width, height))
            if (const Picture background = finish(*base, 0.9, 0.14, 0.3))
                picture = words(*background, recipe.text.isEmpty() ? defaultLine : recipe.text);
        break;
    }
    if (!picture)
        return std::nullopt;
    // Drops the alpha channel, so callers get a picture without transparency.
    QImage opaque = picture->convertToFormat(QImage::Format_RGB32);
    if (opaque.isNull() || opaque.size() != QSize(width, height))
        return std::nullopt;
    return opaque;
}

} // namespace talvorn
