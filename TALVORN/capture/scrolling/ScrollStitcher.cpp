/*
 * Measures how far content moved up between two frames and pastes the newly revealed rows below
 * the first frame. signature reduces a frame to a narrow grey table, offset slides a band of the
 * later table down the earlier one to get the shift in rows, and newStrip cuts that many rows off
 * the later frame for join. stitch runs newStrip and join over a list whose shifts are already
 * known. Nothing is kept between calls, so the caller holds the last signature and the strips.
 */
#include "TALVORN/capture/scrolling/ScrollStitcher.h"

#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <limits>

namespace talvorn {

// The height is left as it is, so a shift counted in signature rows is the same number of picture
// rows.
std::optional<ScrollStitcher::Signature> ScrollStitcher::signature(const QImage& frame) {
    if (frame.isNull() || frame.height() < 1)
        return std::nullopt;
    // Fast (nearest) sampling squeezes each row on its own; rows are not mixed.
    const QImage grey =
        frame.scaled(signatureWidth, frame.height(), Qt::IgnoreAspectRatio, Qt::FastTransformation)
            .convertToFormat(QImage::Format_Grayscale8);
    if (grey.isNull())
        return std::nullopt;
    Signature result;
    result.width = signatureWidth;
    result.height = grey.height();
    // Packed without padding, so row y starts at y × 96, which is how offset indexes it.
    result.rows.resize(signatureWidth * grey.height());
    for (int y = 0; y < grey.height(); ++y)
        std::copy_n(grey.constScanLine(y), signatureWidth,
                    result.rows.data() + qsizetype(y) * signatureWidth);
    return result;
}

std::optional<int> ScrollStitcher::offset(const Signature& previous, const Signature& current, int band) {
    if (previous.width != current.width || previous.height != current.height || band < 1)
        return std::nullopt;
    const qint64 width = current.width;
    const qint64 height = current.height;
    // Because the band is shorter than a third of the height, it fits below the anchor and leaves
    // more than a third of the height to search.
    if (3 * qint64(band) >= height || previous.rows.size() != width * height ||
        current.rows.size() != width * height)
        return std::nullopt;
    const qint64 anchor = height / 3;
    const std::uint8_t* templ = current.rows.constData() + anchor * width;
    const auto [low, high] = std::minmax_element(templ, templ + band * width);
    if (*high - *low <= flatSpread)
        return std::nullopt;

    qint64 bestCost = std::numeric_limits<qint64>::max();
    qint64 bestStart = -1;
    // Starting at the anchor limits the result to shifts of 0 or more. For 900 rows and a band of
    // 48, starts 300 to 852 are tried, so shifts of 0 to 552 can be found.
    for (qint64 start = anchor; start <= height - band; ++start) {
        qint64 cost = 0;
        bool abandoned = false;
        for (qint64 row = 0; row < band; ++row) {
            const std::uint8_t* a = previous.rows.constData() + (start + row) * width;
            const std::uint8_t* b = templ + row * width;
            for (qint64 x = 0; x < width; ++x)
                cost += std::abs(int(a[x]) - int(b[x]));
            // A start that already costs as much as the best cannot win. Ties are dropped here
            // too, so the smallest of equally good shifts is kept.
            if (cost >= bestCost) {
                abandoned = true;
                break;
            }
        }
        if (!abandoned && cost < bestCost) {
            bestCost = cost;
            bestStart = start;
        }
    }
    // At 96 columns and 48 rows the limit is 6 × 96 × 48 = 27,648. A best start of 420 with the
    // anchor at 300 gives a shift of 120.
    if (bestStart < 0 || bestCost > tolerance * width * band)
        return std::nullopt;
    return static_cast<int>(bestStart - anchor);
}

QImage ScrollStitcher::newStrip(const QImage& frame, int shift) {
    if (shift <= 0 || frame.isNull())
        return {};
    const int rows = std::min(shift, frame.height());
    return frame.copy(0, frame.height() - rows, frame.width(), rows);
}

std::optional<QImage> ScrollStitcher::join(const QImage& first, const QList<QImage>& strips) {
    if (first.isNull())
        return std::nullopt;
    qint64 total = first.height();
    for (const QImage& strip : strips)
        total += strip.height();
    const int canvasHeight = static_cast<int>(std::min<qint64>(total, maximumHeight));
    QImage canvas(first.width(), canvasHeight,
                  first.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (canvas.isNull())
        return std::nullopt;
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    // Source mode copies pixels with their alpha instead of blending them onto the canvas.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(0, 0), first);
    int filled = std::min(first.height(), canvasHeight);
    for (const QImage& strip : strips) {
        if (strip.isNull() || filled >= canvasHeight)
            continue;
        // Rows past the canvas are lost.
        painter.drawImage(QRect(0, filled, first.width(), strip.height()), strip);
        filled += std::min(strip.height(), canvasHeight - filled);
    }
    painter.end();
    return canvas;
}

std::optional<QImage> ScrollStitcher::stitch(const QList<QImage>& frames, const QList<int>& shifts) {
    if (frames.isEmpty())
        return std::nullopt;
    QList<QImage> strips;
    for (qsizetype k = 1; k < frames.size(); ++k) {
        // A frame without a matching shift counts as unmoved and adds no rows.
        const int shift = k - 1 < shifts.size() ? shifts[k - 1] : 0;
        if (shift > 0)
            strips.append(newStrip(frames[k], shift));
    }
    return join(frames.first(), strips);
}

} // namespace talvorn
