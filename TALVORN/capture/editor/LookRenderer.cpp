/*
 * Draws a captured picture into a finished one: background, window bar, border, tilt, shadows and
 * watermark, as a ScreenshotFrame asks. renderLook() drives it. It sizes a canvas from the frame's
 * layout and paints the background on it, builds the framed and tilted picture as separate
 * bitmaps, then lays that picture and the watermark on the canvas. The order of the calls is the
 * stacking order. Steps that can fail return a ScreenshotError, which ends the render at once. The
 * blur, decoding and text helpers are shared by several steps and work on four-byte premultiplied
 * pixels.
 */
#include "TALVORN/capture/editor/LookRenderer.h"

#include "TALVORN/kit/ScaledPicture.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFont>
#include <QFontMetricsF>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <vector>

namespace talvorn {
namespace look {
namespace {

// The box passes count four bytes to a pixel and average each byte by itself. That holds only for
// a premultiplied format, where a clear pixel adds no colour to its neighbours, so a change here
// reaches into the blur.
constexpr QImage::Format canvasFormat = QImage::Format_RGBA8888_Premultiplied;
// The sans that the install script brings stands in for the bar's and badge's medium face.
const char* const textFamily = "DejaVu Sans";

// Unpacks 0xRRGGBB and ignores the top byte: 0xFF9A8B gives red 255, green 154, blue 139, fully
// opaque.
QColor rgb(quint32 packed) { return QColor((packed >> 16) & 0xFF, (packed >> 8) & 0xFF, packed & 0xFF); }

// Divides instead of multiplying, so huge sizes cannot overflow the product. The check for height
// >= 1 has to come before the division. At a height of 5,000 the widest picture let through is
// 24,000,000 / 5,000 = 4,800.
bool withinLimits(qint64 width, qint64 height) {
    return width >= 1 && height >= 1 && width <= edgeLimit && height <= edgeLimit && width <= pixelLimit / height;
}

// Widths of three boxes whose repeated mean approximates a Gaussian of `sigma`.
std::array<int, 3> boxesFor(double sigma) {
    // For sigma 2 the ideal width is sqrt(17), about 4.12, so lower is 3 and upper is 5. Then m =
    // round(-24 / -16) = 2, which gives the boxes 3, 3 and 5. For sigma 0.3 all three come out as
    // 1, and the blur changes nothing.
    const double ideal = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
    int lower = static_cast<int>(std::floor(ideal));
    // Only an odd box has a middle pixel. An even one would shift the picture by half a pixel in
    // each pass.
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double m = std::round((12.0 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9.0) / (-4.0 * lower - 4.0));
    std::array<int, 3> sizes{};
    for (int i = 0; i < 3; ++i)
        sizes[static_cast<size_t>(i)] = i < m ? lower : upper;
    return sizes;
}

// The running mean down every column at once, edges repeated: the rows are walked in memory order,
// with one running sum per byte of a row. Walking each column on its own touched a new cache line at
// every sample and took most of a 24-megapixel blur. A ring keeps the last `radius` + 1 rows as they
// were, for what leaves the window once they are overwritten.
void columnBoxPass(uchar* base, int width, int height, qsizetype stride, int radius) {
    if (radius <= 0 || height <= 0)
        return;
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    const double scale = 1.0 / (2 * radius + 1);
    const auto row = [&](int y) { return base + static_cast<qsizetype>(std::clamp(y, 0, height - 1)) * stride; };
    std::vector<int> sums(rowBytes, 0);
    // Fills the sums for the window around row 0. The rows above the picture are clamped to row 0,
    // so that row counts radius + 1 times when the picture is tall enough.
    for (int y = -radius; y <= radius; ++y) {
        const uchar* source = row(y);
        for (size_t k = 0; k < rowBytes; ++k)
            sums[k] += source[k];
    }
    // A row is needed again radius rows after it was overwritten, so radius + 1 slots are enough.
    // With radius 2, at y = 5 the ring holds rows 3, 4 and 5, and row 3 is the one that leaves. A
    // picture shorter than that keeps all its rows and the ring never wraps.
    const size_t kept = static_cast<size_t>(std::min(radius + 1, height));
    std::vector<uchar> ring(kept * rowBytes);
    const auto original = [&](int y) { return ring.data() + (static_cast<size_t>(y) % kept) * rowBytes; };
    for (int y = 0; y < height; ++y) {
        uchar* target = row(y);
        // The copy has to come before the loop below overwrites the row, because later rows still
        // subtract its unblurred values.
        std::copy_n(target, rowBytes, original(y));
        for (size_t k = 0; k < rowBytes; ++k)
            target[k] = static_cast<uchar>(sums[k] * scale + 0.5);
        if (y + 1 == height)
            break;
        // Up to the last row but one, the entering row lies below y even when clamped, so it has
        // not been blurred yet and can be read straight from the picture.
        const uchar* entering = row(y + radius + 1);
        const uchar* leaving = original(std::max(y - radius, 0));
        for (size_t k = 0; k < rowBytes; ++k)
            sums[k] += entering[k] - leaving[k];
    }
}

// One running-mean pass along lines of `count` samples `step` bytes apart, edges repeated.
void boxPass(uchar* base, int lines, qsizetype lineStride, int count, qsizetype step, int radius) {
    // A radius of 0 is a box of one pixel, which would write back what it read.
    if (radius <= 0)
        return;
    // Each line is copied out first and the sums read the copy. Reading the picture itself would
    // feed pixels already blurred back into the mean.
    std::vector<uchar> line(static_cast<size_t>(count) * 4);
    const double scale = 1.0 / (2 * radius + 1);
    for (int l = 0; l < lines; ++l) {
        uchar* start = base + l * lineStride;
        for (int i = 0; i < count; ++i)
            std::copy_n(start + i * step, 4, line.data() + static_cast<size_t>(i) * 4);
        const auto at = [&](int i, int c) { return line[static_cast<size_t>(std::clamp(i, 0, count - 1)) * 4 + c]; };
        for (int c = 0; c < 4; ++c) {
            int sum = 0;
            for (int i = -radius; i <= radius; ++i)
                sum += at(i, c);
            for (int i = 0; i < count; ++i) {
                // The sum is never negative, so adding a half and truncating rounds as lround does, without
                // its library call: that call was half the time of a blur over a 24-megapixel picture.
                start[i * step + c] = static_cast<uchar>(sum * scale + 0.5);
                // Slides the window by one pixel: the sample entering on the right is added and
                // the one leaving on the left is taken off, so the cost per pixel does not grow
                // with the radius.
                sum += at(i + radius + 1, c) - at(i - radius, c);
            }
        }
    }
}

void drawCentredLine(QPainter& painter, const QRectF& area, const QString& text, double fontSize, const QColor& colour) {
    // Drawn into the picture at the picture's size, whatever the desktop's text size.
    QFont font(QString::fromLatin1(textFamily));
    // A pixel size must be above zero, so tiny sizes are raised to 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(fontSize))));
    font.setWeight(QFont::Medium);
    const QFontMetricsF metrics(font);
    const double width = metrics.horizontalAdvance(text);
    painter.save();
    // Intersecting keeps any clip the caller has already set; save() and restore() then leave the
    // caller's clip, font and pen as they were.
    painter.setClipRect(area, Qt::IntersectClip);
    painter.setFont(font);
    painter.setPen(colour);
    // Centred even when wider than the area, so a long text loses both ends.
    painter.drawText(QPointF(area.center().x() - width / 2, area.center().y() + 0.34 * fontSize), text);
    painter.restore();
}

// Counts characters as a reader sees them, so a letter with a combining accent counts once
// although it takes several UTF-16 units. Empty text gives 0.
int graphemeCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QImage toCanvasFormat(const QImage& picture) {
    return picture.format() == canvasFormat ? picture : picture.convertToFormat(canvasFormat);
}

// Paints `picture` into `target` with a soft black shadow under it.
void drawWithShadow(QPainter& painter, QImage& canvas, const QImage& picture, const QRectF& target,
                    const QPointF& offset, double blur, double opacity) {
    const double sigma = blur / 2.0;
    // Three standard deviations hold nearly all of a Gaussian, and two more pixels allow for
    // rounding. With blur 48, sigma is 24 and the layer reaches 74 pixels beyond the shifted
    // picture. It is then cut to the canvas, so a shadow that falls wholly outside costs no
    // bitmap.
    const double reach = std::ceil(3.0 * sigma) + 2.0;
    const QRect area = target.translated(offset).adjusted(-reach, -reach, reach, reach).toAlignedRect() & canvas.rect();
    if (!area.isEmpty() && opacity > 0) {
        QImage layer(area.size(), canvasFormat);
        layer.fill(Qt::transparent);
        {
            // The braces end this painter before the layer is blurred and replaced; a bitmap must
            // not be swapped while a painter is active on it.
            QPainter shade(&layer);
            shade.setRenderHint(QPainter::SmoothPixmapTransform);
            shade.drawImage(target.translated(offset).translated(-area.topLeft()), picture);
            // SourceIn keeps the layer's own alpha and replaces its colour, so the picture becomes
            // a black silhouette at the wanted opacity, with rounded corners and tilted edges
            // intact.
            shade.setCompositionMode(QPainter::CompositionMode_SourceIn);
            shade.fillRect(layer.rect(), QColor::fromRgbF(0, 0, 0, static_cast<float>(opacity)));
        }
        if (sigma > 0)
            layer = gaussianBlur(layer, sigma);
        painter.drawImage(area.topLeft(), layer);
    }
    painter.drawImage(target, picture);
}

} // namespace

// The position of a row is its number in a look, stored as `background` and limited to 0 to 10 by
// isValid(). Moving a row would change the colours of saved looks, and adding one needs that limit
// raised as well.
const std::array<LookPaletteRow, 11>& lookPalette() {
    static const std::array<LookPaletteRow, 11> rows{{
        {"None", 0, 0},
        {"Dawn", 0xFF9A8B, 0xFF6A88},
        {"Lagoon", 0x43CBFF, 0x9708CC},
        {"Mint", 0x2AF598, 0x009EFD},
        {"Sunset", 0xFFB347, 0xFF5E62},
        {"Lavender", 0xA18CD1, 0xFBC2EB},
        {"Ocean", 0x2E3192, 0x1BFFFF},
        {"Graphite", 0x434343, 0x1B1B1B},
        {"Paper", 0xF4F4F6, 0xE6E6EA},
        {"White", 0xFFFFFF, 0xFFFFFF},
        {"Black", 0x000000, 0x000000},
    }};
    return rows;
}

std::expected<QImage, ScreenshotError> makeLookCanvas(qint64 width, qint64 height) {
    // Checked as 64-bit numbers before the casts to int below, so an oversized canvas is refused
    // instead of being cut to a wrong size. Zero and negative sizes are refused here too.
    if (!withinLimits(width, height))
        return std::unexpected(ScreenshotError::make(ScreenshotError::Kind::limit));
    QImage canvas(static_cast<int>(width), static_cast<int>(height), canvasFormat);
    // Qt returns a null image when the memory cannot be had, which is reported as a limit as well.
    if (canvas.isNull())
        return std::unexpected(ScreenshotError::make(ScreenshotError::Kind::limit));
    canvas.setColorSpace(QColorSpace::SRgb);
    // A new QImage holds whatever was in its memory, and the steps that follow rely on untouched
    // pixels being transparent.
    canvas.fill(Qt::transparent);
    return canvas;
}

std::expected<QImage, ScreenshotError> decodeLookPicture(const QByteArray& data, int maxPixelSize) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Applies the orientation stored with the picture. A quarter turn swaps width and height but
    // not the longer edge, so the scale worked out below holds either way.
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return std::unexpected(ScreenshotError::make(ScreenshotError::Kind::decode));
    // Measured before any pixel is decoded: a small file can claim a huge picture.
    if (!withinLimits(size.width(), size.height()))
        return std::unexpected(ScreenshotError::make(ScreenshotError::Kind::limit));
    const int longer = std::max(size.width(), size.height());
    QSize small;
    // Only shrinks: 4000 by 3000 with a maximum of 1600 is scaled by 0.4 to 1600 by 1200. A
    // maximum below 1 turns the shrinking off. A very thin picture keeps at least one pixel on its
    // short edge.
    if (maxPixelSize >= 1 && longer > maxPixelSize) {
        const double scale = static_cast<double>(maxPixelSize) / longer;
        small = QSize(std::max(1, static_cast<int>(std::lround(size.width() * scale))),
                      std::max(1, static_cast<int>(std::lround(size.height() * scale))));
    }
    QImage picture = ScaledPicture::read(reader, small);
    if (picture.isNull())
        return std::unexpected(ScreenshotError::make(ScreenshotError::Kind::decode));
    return toCanvasFormat(picture);
}

QImage gaussianBlur(const QImage& picture, double sigma) {
    // The deep copy leaves the caller's picture untouched, since the passes write in place.
    QImage result = toCanvasFormat(picture).copy();
    // Written as a negation so that NaN is turned away along with zero and negative values.
    if (!(sigma > 0) || result.isNull())
        return result;
    uchar* bits = result.bits();
    const qsizetype stride = result.bytesPerLine();
    // A Gaussian separates into rows and columns, so each box runs along both in turn. Three
    // rounds of plain means come close to the bell curve at a cost that hardly depends on sigma.
    for (const int box : boxesFor(sigma)) {
        const int radius = (box - 1) / 2;
        boxPass(bits, result.height(), stride, result.width(), 4, radius);
        columnBoxPass(bits, result.width(), result.height(), stride, radius);
    }
    return result;
}

std::expected<void, ScreenshotError> drawLookBackground(QImage& canvas, const ScreenshotFrame& frame) {
    const double width = canvas.width();
    const double height = canvas.height();
    QPainter painter(&canvas);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const auto paintGradient = [&](quint32 first, quint32 second) {
        QLinearGradient gradient(0, 0, width, height);
        gradient.setColorAt(0, rgb(first));
        gradient.setColorAt(1, rgb(second));
        painter.fillRect(canvas.rect(), gradient);
    };
    switch (frame.fill) {
    case CaptureBackgroundFill::solid: painter.fillRect(canvas.rect(), rgb(frame.color)); break;
    case CaptureBackgroundFill::gradient: paintGradient(frame.color, frame.secondColor); break;
    case CaptureBackgroundFill::palette:
        // Row 0 and numbers outside the table paint nothing, which leaves the canvas transparent.
        if (frame.background > 0 && frame.background < static_cast<qint64>(lookPalette().size())) {
            const LookPaletteRow& row = lookPalette()[static_cast<size_t>(frame.background)];
            paintGradient(row.first, row.second);
        }
        break;
    case CaptureBackgroundFill::image:
        if (frame.backgroundImage) {
            auto decoded = decodeLookPicture(*frame.backgroundImage, std::max(canvas.width(), canvas.height()));
            if (!decoded)
                return std::unexpected(decoded.error());
            // Blurred before it is scaled, so the amount counts decoded pixels: a picture then
            // enlarged 1.5 times shows a blur of 10 as 15 canvas pixels.
            QImage picture = frame.backgroundBlur > 0 ? gaussianBlur(*decoded, static_cast<double>(frame.backgroundBlur))
                                                      : *decoded;
            // The larger ratio covers the whole canvas and lets the excess hang over evenly. A
            // 1000 by 750 picture on a 1000 by 1000 canvas is scaled by 1.333 to 1333 by 1000 and
            // starts at x = -167.
            const double scale = std::max(width / picture.width(), height / picture.height());
            const QSizeF drawn(picture.width() * scale, picture.height() * scale);
            painter.drawImage(QRectF(QPointF((width - drawn.width()) / 2, (height - drawn.height()) / 2), drawn),
                              picture);
        }
        break;
    }
    if (frame.noise > 0) {
        const QColor speck = QColor::fromRgbF(1, 1, 1, static_cast<float>(frame.noise / 150.0));
        const double edge = std::max(width / 900.0, 1.0);
        const quint64 spanX = std::max<quint64>(static_cast<quint64>(width), 1);
        const quint64 spanY = std::max<quint64>(static_cast<quint64>(height), 1);
        quint64 state = grainSeed;
        painter.setRenderHint(QPainter::Antialiasing, false);
        for (int i = 0; i < 8000; ++i) {
            // The product wraps at 64 bits by design, which unsigned arithmetic defines. Positions
            // use the upper 32 bits because the low bits of such a generator repeat after short
            // cycles. Every speck takes two steps, x and then y; one more or one fewer would move
            // all the specks after it.
            state = state * 6364136223846793005ULL + 1;
            const double x = static_cast<double>((state >> 32) % spanX);
            state = state * 6364136223846793005ULL + 1;
            const double y = static_cast<double>((state >> 32) % spanY);
            // y counts up from the bottom edge, so it is flipped here for a canvas whose origin is
            // at the top.
            painter.fillRect(QRectF(x, height - y - edge, edge, edge), speck);
        }
    }
    return {};
}

void drawSceneShadow(QImage& canvas, const ScreenshotFrame& frame) {
    if (frame.sceneShadow == CaptureSceneShadow::none)
        return;
    const double w = canvas.width();
    const double h = canvas.height();
    QPainterPath shapes;
    // With the winding rule, overlapping shapes merge; the default odd-even rule would leave holes
    // where two ellipses cross.
    shapes.setFillRule(Qt::WindingFill);
    if (frame.sceneShadow == CaptureSceneShadow::blinds) {
        // The bands lean right by 0.22 of the width, so they have to start left of the canvas to
        // fill its top-left corner. At i = -1 the foot begins at -0.17 w, but the top runs from
        // about 0.05 w to 0.11 w. What falls outside is cut off.
        for (int i = -2; i <= 8; ++i) {
            const double x0 = w * i / 6.0;
            QPolygonF band{QPointF(x0, h), QPointF(x0 + 0.22 * w, 0), QPointF(x0 + 0.28 * w, 0), QPointF(x0 + 0.06 * w, h)};
            shapes.addPolygon(band);
            shapes.closeSubpath();
        }
    } else {
        for (int i = 0; i < 18; ++i) {
            // Multiplying by 73 and 37 modulo 100 scatters the ellipses without a random source,
            // so each render has the same ones: i = 1 gives 73% and 37%, i = 2 gives 46% and 74%,
            // the second measured from the bottom.
            const double x = w * ((73 * i) % 100) / 100.0;
            const double y = h * ((37 * i) % 100) / 100.0;
            shapes.addEllipse(QRectF(x, h - y - 0.07 * h, 0.12 * w, 0.07 * h));
        }
    }
    const double opacity = static_cast<double>(frame.sceneOpacity);
    QImage mask(canvas.size(), canvasFormat);
    mask.fill(Qt::transparent);
    {
        QPainter shape(&mask);
        shape.setRenderHint(QPainter::Antialiasing);
        shape.fillPath(shapes, Qt::black);
    }
    QImage soft = gaussianBlur(mask, w * 0.035 / 2.0);
    QPainter painter(&canvas);
    // The blurred copy goes down first and weaker, then the sharp one over it. At the highest
    // opacity of 80 they are drawn at 0.5 and 0.8.
    painter.setOpacity(opacity / 160.0);
    painter.drawImage(0, 0, soft);
    painter.setOpacity(opacity / 100.0);
    painter.drawImage(0, 0, mask);
}

// Returns the picture with its bar on top, border and rounded corners, on a bitmap of its own that
// is transparent beyond the outline. The order matters: the border is drawn over the bar and
// picture, and the mask comes last so that it trims them all alike.
std::expected<QImage, ScreenshotError> makeWindowedPicture(const QImage& picture, const ScreenshotFrame& frame) {
    const qint64 w = picture.width();
    const qint64 h = picture.height();
    const qint64 bar = frame.barHeight(w);
    auto made = makeLookCanvas(w, h + bar);
    if (!made)
        return made;
    QImage bitmap = std::move(*made);
    const double fullHeight = static_cast<double>(h + bar);
    // Limited to half the shorter side, beyond which the corner arcs would overlap.
    const double radius = std::min(static_cast<double>(frame.cornerRadius), std::min<double>(w, fullHeight) / 2.0);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(0, 0, static_cast<double>(w), fullHeight), radius, radius);

    QPainter painter(&bitmap);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    painter.drawImage(QPointF(0, static_cast<double>(bar)), picture);
    if (bar > 0) {
        const double b = static_cast<double>(bar);
        const bool dark = frame.browser == CaptureBrowserFrame::dark;
        painter.fillRect(QRectF(0, 0, static_cast<double>(w), b), dark ? QColor(37, 39, 44) : QColor(241, 242, 245));
        if (frame.browser != CaptureBrowserFrame::minimal) {
            // Sizes follow the bar height. For a bar of 40 the dots are 10.8 wide, start at x =
            // 16, follow each other every 17.28 and sit 14.6 from the top.
            const double d = 0.27 * b;
            const QColor colours[] = {QColor(250, 98, 91), QColor(247, 190, 69), QColor(54, 200, 75)};
            painter.setPen(Qt::NoPen);
            for (int i = 0; i < 3; ++i) {
                painter.setBrush(colours[i]);
                painter.drawEllipse(QRectF(0.4 * b + i * 1.6 * d, (b - d) / 2, d, d));
            }
        }
        // The address wins over the title; with neither, no field is drawn.
        const QString address = frame.browserURL.isEmpty() ? frame.browserTitle : frame.browserURL;
        if (!address.isEmpty()) {
            const QRectF field(static_cast<double>(w) / 4.0, 0.17 * b, static_cast<double>(w) / 2.0, 0.66 * b);
            painter.setPen(Qt::NoPen);
            painter.setBrush(dark ? QColor(59, 61, 67) : QColor(255, 255, 255));
            painter.drawRoundedRect(field, 5, 5);
            drawCentredLine(painter, field.adjusted(8, 0, -8, 0), address, 0.3 * b,
                            dark ? QColor(236, 237, 239) : QColor(100, 103, 115));
        }
    }
    if (frame.borderWidth > 0) {
        // Twice as wide as asked: the outer half is cut away with everything else beyond the outline.
        painter.setPen(QPen(rgb(frame.borderColor), 2.0 * static_cast<double>(frame.borderWidth)));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(outline);
    }
    // An antialiased mask rather than a clip path: the raster engine clips paths without smoothing.
    // The mask covers the whole bitmap, so what lies beyond the outline is cleared too.
    QImage mask(bitmap.size(), canvasFormat);
    mask.fill(Qt::transparent);
    {
        QPainter shape(&mask);
        shape.setRenderHint(QPainter::Antialiasing);
        shape.fillPath(outline, Qt::black);
    }
    // DestinationIn multiplies what has been drawn by the alpha of the mask, and so needs the mask
    // to span the whole bitmap.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(0, 0, mask);
    painter.end();
    return bitmap;
}

std::expected<QImage, ScreenshotError> tiltPicture(const QImage& picture, const ScreenshotFrame& frame) {
    if (frame.rotationX == 0 && frame.rotationY == 0 && frame.rotationZ == 0)
        return picture;
    const double w = picture.width();
    const double h = picture.height();
    // The eye stands three times the longer side away. A corner is at most about 0.71 of that side
    // from the centre, so d - z2 below stays well above zero and the division holds for any angle.
    const double d = 3.0 * std::max(w, h);
    const double ax = static_cast<double>(frame.rotationX) * M_PI / 180.0;
    const double ay = static_cast<double>(frame.rotationY) * M_PI / 180.0;
    const double az = static_cast<double>(frame.rotationZ) * M_PI / 180.0;
    const double cx = w / 2;
    const double cy = h / 2;
    // Upward y for the projection, then flipped for the bitmap.
    const auto project = [&](double x, double y) {
        const double y1 = y * std::cos(ax);
        const double z1 = y * std::sin(ax);
        const double x2 = x * std::cos(ay) + z1 * std::sin(ay);
        const double z2 = -x * std::sin(ay) + z1 * std::cos(ay);
        // Nearer points grow. A 1000 by 1000 picture turned 30 degrees about x has its top edge at
        // z = 250, so s = 3000 / 2750 and that edge is 1091 wide; the bottom edge at z = -250
        // shrinks to 923.
        const double s = d / (d - z2);
        const double X = (x2 * std::cos(az) - y1 * std::sin(az)) * s + cx;
        const double Y = (x2 * std::sin(az) + y1 * std::cos(az)) * s + cy;
        return QPointF(X, -Y);
    };
    // The corners run from top left clockwise, and `source` below must list them in the same order
    // or the picture would come out twisted or mirrored.
    const QPolygonF target{project(-cx, h / 2), project(w - cx, h / 2), project(w - cx, -h / 2), project(-cx, -h / 2)};
    const QRectF exact = target.boundingRect();
    // Rounded outwards so that the bitmap holds the whole tilted shape. The same left and top are
    // taken off the corners later, which moves the shape to the origin.
    const double left = std::floor(exact.left());
    const double top = std::floor(exact.top());
    const double right = std::ceil(exact.right());
    const double bottom = std::ceil(exact.bottom());
    if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(right) || !std::isfinite(bottom))
        return std::unexpected(ScreenshotError::make(ScreenshotError::Kind::limit));
    auto made = makeLookCanvas(static_cast<qint64>(right - left), static_cast<qint64>(bottom - top));
    if (!made)
        return made;
    QImage result = std::move(*made);
    QTransform mapping;
    const QPolygonF source{QPointF(0, 0), QPointF(w, 0), QPointF(w, h), QPointF(0, h)};
    if (!QTransform::quadToQuad(source, target.translated(-left, -top), mapping))
        return std::unexpected(ScreenshotError::make(ScreenshotError::Kind::decode));
    QPainter painter(&result);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.setTransform(mapping);
    painter.drawImage(QPointF(0, 0), picture);
    painter.end();
    return result;
}

std::expected<void, ScreenshotError> drawWatermark(QImage& canvas, const ScreenshotFrame& frame) {
    if (frame.watermark.isEmpty() && !frame.watermarkImage)
        return {};
    const double W = canvas.width();
    const double H = canvas.height();
    const double margin = 0.035 * std::min(W, H);
    // Text scales with the shorter side: 1000 pixels at size 10 give 40, and 10 is the least.
    const double fontSize = std::max(std::min(W, H) * static_cast<double>(frame.watermarkSize) / 250.0, 10.0);
    QImage logo;
    QSizeF box;
    if (frame.watermarkImage) {
        auto decoded = decodeLookPicture(*frame.watermarkImage, 1600);
        if (!decoded)
            return std::unexpected(decoded.error());
        logo = std::move(*decoded);
        // For a logo the size is a percentage of the canvas width, and the height follows from its
        // proportions: 800 by 400 at 20 on a canvas 1000 wide becomes 200 by 100.
        const double boxWidth = W * static_cast<double>(frame.watermarkSize) / 100.0;
        box = QSizeF(boxWidth, logo.height() * boxWidth / logo.width());
    } else {
        // The width is an estimate from the character count; the 20 is the 10 pixels taken off
        // each side when the text is drawn. Ten characters at 40 give 272 by 64. The cap keeps the
        // plate within the margins, and longer text is cut at both ends.
        box = QSizeF(std::min(graphemeCount(frame.watermark) * fontSize * 0.63 + 20.0, W - 2 * margin), 1.6 * fontSize);
    }
    // Positions number a three by three grid row by row from the top left: 5 is column 2, row 1,
    // the middle of the right edge.
    const qint64 column = frame.watermarkPosition % 3;
    const qint64 row = frame.watermarkPosition / 3;
    const double x = column == 0 ? margin : column == 1 ? (W - box.width()) / 2 : W - box.width() - margin;
    const double y = row == 0 ? margin : row == 1 ? (H - box.height()) / 2 : H - box.height() - margin;
    const QRectF placed(QPointF(x, y), box);

    QPainter painter(&canvas);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    painter.setOpacity(static_cast<double>(frame.watermarkOpacity) / 100.0);
    if (!logo.isNull()) {
        painter.drawImage(placed, logo);
        return {};
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.45f));
    painter.drawRoundedRect(placed, 6, 6);
    drawCentredLine(painter, placed.adjusted(10, 0, -10, 0), frame.watermark, fontSize, Qt::white);
    return {};
}

} // namespace look

std::expected<QImage, ScreenshotError> renderLook(const QImage& picture, const ScreenshotFrame& frame,
                                                  const std::function<bool()>& cancelled) {
    const auto wasCancelled = [&cancelled] { return cancelled && cancelled(); };
    // Comes first because the later steps count on these ranges, such as a picture scale of at
    // least 30 and a watermark position up to 8.
    if (!frame.isValid())
        return std::unexpected(ScreenshotError::make(ScreenshotError::Kind::selection));
    if (wasCancelled())
        return std::unexpected(ScreenshotError::fromPlatform(QStringLiteral("The picture was not finished: it was cancelled.")));
    if (picture.isNull())
        return std::unexpected(ScreenshotError::make(ScreenshotError::Kind::decode));
    const ScreenshotFrame::Layout layout = frame.layout(picture.width(), picture.height());
    auto made = look::makeLookCanvas(layout.width, layout.height);
    if (!made)
        return made;
    QImage canvas = std::move(*made);
    if (auto drawn = look::drawLookBackground(canvas, frame); !drawn)
        return std::unexpected(drawn.error());
    // Drawn here the scene shadow falls on the background alone; with sceneOverlay it is drawn
    // after the picture and falls on that too.
    if (!frame.sceneOverlay)
        look::drawSceneShadow(canvas, frame);
    auto windowed = look::makeWindowedPicture(picture.convertToFormat(QImage::Format_RGBA8888_Premultiplied), frame);
    if (!windowed)
        return windowed;
    auto tilted = look::tiltPicture(*windowed, frame);
    if (!tilted)
        return tilted;
    QRectF rect = frame.pictureRect(layout);
    // A tilted picture has other proportions than its place, so it is fitted inside and centred:
    // 1000 by 1000 in a place of 800 by 600 is drawn at 600 by 600. An untilted one already has
    // the proportions of the layout.
    if (tilted->size() != windowed->size()) {
        const double scale = std::min(rect.width() / tilted->width(), rect.height() / tilted->height());
        const QSizeF size(tilted->width() * scale, tilted->height() * scale);
        const QPointF centre = rect.center();
        rect = QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height());
    }
    {
        // The braces end this painter before the scene shadow and watermark open their own, as a
        // bitmap takes only one painter at a time.
        QPainter painter(&canvas);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        if (frame.shadow) {
            // Shadow values are percentages of the drawn picture's shorter side, so a look keeps
            // its appearance at any size. For 800 by 600 the unit is 6: an offset of 5 is 30
            // pixels, and a blur of 20 becomes 48.
            const double unit = std::min(rect.width(), rect.height()) / 100.0;
            look::drawWithShadow(painter, canvas, *tilted, rect,
                                 QPointF(static_cast<double>(frame.shadowX) * unit, static_cast<double>(frame.shadowY) * unit),
                                 static_cast<double>(frame.shadowBlur) * unit * 0.4,
                                 static_cast<double>(frame.shadowOpacity) / 100.0);
        } else {
            painter.drawImage(rect, *tilted);
        }
    }
    if (frame.sceneOverlay)
        look::drawSceneShadow(canvas, frame);
    if (auto drawn = look::drawWatermark(canvas, frame); !drawn)
        return std::unexpected(drawn.error());
    if (wasCancelled())
        return std::unexpected(ScreenshotError::fromPlatform(QStringLiteral("The picture was not finished: it was cancelled.")));
    return canvas;
}

} // namespace talvorn
