/*
 * Renders a 100 by 100 black fill through StaticImage::render and checks the pixel size, the size
 * in points and the colour at two opposite corners, and that zero, negative, huge and NaN sizes
 * give no image.
 */
#include "TALVORN/kit/StaticImage.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

TEST(StaticImageTest, BitmapHasTheRoundedUpPixelSizeAndThePointSize) {
    const auto fill = [](QPainter& painter) { painter.fillRect(QRectF(0, 0, 100, 100), Qt::black); };
    struct Case {
        QSizeF points;
        qreal scale;
        QSize pixels;
    };
    // 10.3 points at scale 2 are 20.6 pixels, rounded up to 21, so the image then reports a width
    // of 10.5 points.
    for (const Case& c : {Case{{18, 16}, 2, {36, 32}}, Case{{10.3, 16}, 2, {21, 32}}, Case{{10, 16}, 1, {10, 16}}}) {
        const std::optional<QImage> image = StaticImage::render(c.points, fill, c.scale);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), c.pixels);
        EXPECT_EQ(image->deviceIndependentSize(), QSizeF(c.pixels) / c.scale);
        EXPECT_EQ(image->pixelColor(0, 0), QColor(Qt::black)) << "drawn in points, scaled to pixels";
        EXPECT_EQ(image->pixelColor(c.pixels.width() - 1, c.pixels.height() - 1), QColor(Qt::black));
    }
    for (const QSizeF empty : {QSizeF(0, 16), QSizeF(18, 0), QSizeF(-1, 5), QSizeF(1e12, 16), QSizeF(qQNaN(), 1)})
        EXPECT_FALSE(StaticImage::render(empty, fill, 2)) << empty.width() << "x" << empty.height();
}

} // namespace
} // namespace talvorn
