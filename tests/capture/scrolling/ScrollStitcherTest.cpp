/*
 * Checks how a scrolling capture is put together: finding how far the content moved between two
 * frames, then joining the frames into one tall picture. Matching is tested on made-up signatures,
 * flat arrays of grey values in which the true shift is known. Joining is tested on frames cut
 * from a generated page, which must come back pixel for pixel, and on plain colours that show
 * which rows were taken. In the full path each frame becomes a signature, neighbouring signatures
 * give a shift, and the shifts tell how many rows each later frame adds.
 */
#include "TALVORN/capture/scrolling/ScrollStitcher.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using Signature = ScrollStitcher::Signature;

// A grey value that varies along rows and columns without repeating within a few hundred rows.
std::uint8_t texture(qint64 row, qint64 column) {
    // Without the row / 7 term the values would repeat every 251 rows, well within a 900-row
    // signature, and one band could match at two places. The remainder also keeps the result
    // within a byte.
    return static_cast<std::uint8_t>((row * 37 + column * 11 + (row / 7) * (column % 5) * 13) % 251);
}

// A signature of `height` rows whose row r shows the content row r + `scrolled`.
Signature scrolledSignature(qint64 height, qint64 scrolled) {
    // Values are stored row by row, so a pixel is found at row * width + column.
    Signature signature{ScrollStitcher::signatureWidth, height, {}};
    signature.rows.resize(signature.width * height);
    for (qint64 row = 0; row < height; ++row)
        for (qint64 column = 0; column < signature.width; ++column)
            signature.rows[row * signature.width + column] = texture(row + scrolled, column);
    return signature;
}

// Replaces the band that is searched for, 48 rows from a third of the height: 900 / 3 = 300. The
// sum of row and column cycles through all levels, so 200 to 205 gives six and 200 to 206 gives
// seven.
Signature flatBand(std::uint8_t low, std::uint8_t high) {
    Signature signature = scrolledSignature(900, 0);
    // The template band (rows 300–347) holds only values from low to high.
    for (qint64 row = 300; row < 348; ++row)
        for (qint64 column = 0; column < signature.width; ++column)
            signature.rows[row * signature.width + column] =
                static_cast<std::uint8_t>(low + (row + column) % (high - low + 1));
    return signature;
}

TEST(ScrollStitcherTest, OffsetsFollowTheBandMatch) {
    struct Case {
        const char* name;
        Signature previous;
        Signature current;
        std::optional<int> expected;
    };
    // The band is taken from the current signature at its anchor, row 300, and looked for in the
    // previous one from that row down. After 120 rows of scrolling it is found at row 420, so the
    // offset is 120; the last possible start is 900 − 48 = 852, which gives 552. Content that
    // moved down would be at row 180, above the anchor. A height of 144, three bands, is still
    // refused.
    const Case cases[] = {
        {"unmoved content", scrolledSignature(900, 0), scrolledSignature(900, 0), 0},
        {"moved up by 120 rows", scrolledSignature(900, 0), scrolledSignature(900, 120), 120},
        {"the largest shift found: h - band - anchor", scrolledSignature(900, 0), scrolledSignature(900, 552),
         552},
        {"moved down is never found", scrolledSignature(900, 120), scrolledSignature(900, 0), std::nullopt},
        {"144 rows are too few", scrolledSignature(144, 0), scrolledSignature(144, 10), std::nullopt},
        {"145 rows can match", scrolledSignature(145, 0), scrolledSignature(145, 10), 10},
        {"heights differ", scrolledSignature(900, 0), scrolledSignature(901, 0), std::nullopt},
        {"a flat band of six levels is not searched", scrolledSignature(900, 0), flatBand(200, 205),
         std::nullopt},
    };
    for (const Case& test : cases)
        EXPECT_EQ(ScrollStitcher::offset(test.previous, test.current, 48), test.expected) << test.name;

    Signature narrow = scrolledSignature(900, 0);
    narrow.width = 95;
    // The data is cut to the new width as well, so the signature stays consistent in size and the
    // width is what gets it refused.
    narrow.rows.resize(95 * 900);
    EXPECT_EQ(ScrollStitcher::offset(narrow, scrolledSignature(900, 0), 48), std::nullopt) << "widths differ";
}

TEST(ScrollStitcherTest, AMatchIsAcceptedUpToSixGreyLevelsOnAverage) {
    // The template has seven levels (200–206), so it is searched; the previous frame is the same plus a
    // uniform difference, which puts the whole cost on the limit or one above it.
    Signature current = flatBand(200, 206);
    for (const int extra : {0, 1}) {
        Signature previous = current;
        // The total difference allowed over the band of 96 × 48 values: 6 × 4,608 = 27,648. One
        // more pushes the average just past six.
        qint64 budget = 6 * 96 * 48 + extra;
        for (qint64 row = 300; row < 348 && budget > 0; ++row)
            for (qint64 column = 0; column < 96 && budget > 0; ++column) {
                // At most 40 is added to a value, and 206 + 40 = 246 still fits a byte. The budget
                // is used up in 692 values: 691 take 40 each and the last takes the remaining 8,
                // or 9 with the extra one.
                const qint64 add = std::min<qint64>(budget, 40);
                previous.rows[row * 96 + column] =
                    static_cast<std::uint8_t>(previous.rows[row * 96 + column] + add);
                budget -= add;
            }
        // Every other start row lands on the texture, far costlier.
        const std::optional<int> found = ScrollStitcher::offset(previous, current, 48);
        if (extra == 0)
            EXPECT_EQ(found, 0);
        else
            EXPECT_EQ(found, std::nullopt);
    }
}

// A tall page: bands of colour with a ruler of short marks, different on every row.
QImage tallPage(int width, int height) {
    QImage page(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(page.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb(texture(y, x / 4), texture(y + 91, x / 3), (y * 3 + x) % 256);
    }
    return page;
}

TEST(ScrollStitcherTest, FramesCutFromATallPageAtKnownOffsetsStitchBackIntoThePage) {
    // Shifts up to the matcher's reach of 600 − 48 − 200 = 352 rows.
    const QImage page = tallPage(400, 2392);
    // The steps are 170, 230, 3, 347, 350, 340 and 352, so both a tiny shift and the largest one
    // are covered. The last frame ends at 1792 + 600 = 2392, the page's full height.
    const QList<int> tops = {0, 170, 400, 403, 750, 1100, 1440, 1792};
    QList<QImage> frames;
    for (const int top : tops)
        frames.append(page.copy(0, top, 400, 600));

    QList<int> shifts;
    // Shift k - 1 belongs to frame k; stitch() and the strips below rely on this order.
    for (qsizetype k = 1; k < frames.size(); ++k) {
        const auto previous = ScrollStitcher::signature(frames[k - 1]);
        const auto current = ScrollStitcher::signature(frames[k]);
        ASSERT_TRUE(previous && current);
        // The width is reduced to 96 columns but the height is kept, so an offset between
        // signatures counts rows of the real picture.
        ASSERT_EQ(current->width, 96);
        ASSERT_EQ(current->height, 600);
        const std::optional<int> shift = ScrollStitcher::offset(*previous, *current, 48);
        ASSERT_TRUE(shift) << "frame " << k;
        EXPECT_EQ(*shift, tops[k] - tops[k - 1]) << "frame " << k;
        shifts.append(*shift);
    }
    const std::optional<QImage> stitched = ScrollStitcher::stitch(frames, shifts);
    ASSERT_TRUE(stitched);
    ASSERT_EQ(stitched->size(), QSize(400, 2392));
    // QImage compares as equal only in the same format, so the result is converted to the page's
    // format first.
    EXPECT_EQ(stitched->convertToFormat(QImage::Format_RGB32), page);

    // Keeping only each frame's new strip gives the same picture.
    QList<QImage> strips;
    for (qsizetype k = 1; k < frames.size(); ++k)
        strips.append(ScrollStitcher::newStrip(frames[k], shifts[k - 1]));
    EXPECT_EQ(ScrollStitcher::join(frames.first(), strips)->convertToFormat(QImage::Format_RGB32), page);
}

QImage filled(int height, QColor colour) {
    QImage image(10, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

TEST(ScrollStitcherTest, StitchingAddsEachLaterFrameBottomRowsUpToThirtyThousand) {
    EXPECT_EQ(ScrollStitcher::stitch({}, {}), std::nullopt);

    const QImage one = tallPage(30, 50);
    EXPECT_EQ(ScrollStitcher::stitch({one}, {})->convertToFormat(QImage::Format_RGB32), one);

    // Only the bottom rows named by the shift are painted in a new colour: 300 green rows here and
    // 400 blue ones in the third frame. Red in the result would mean that rows from higher up were
    // taken.
    QImage second = filled(1000, Qt::red);
    QPainter(&second).fillRect(0, 700, 10, 300, Qt::green);
    QImage third = filled(1000, Qt::red);
    QPainter(&third).fillRect(0, 600, 10, 400, Qt::blue);
    const QImage joined = *ScrollStitcher::stitch({filled(1000, Qt::white), second, third}, {300, 400});
    // 1,000 + 300 + 400 rows; the pixels below sit on either side of the seams at 1,000 and 1,300.
    ASSERT_EQ(joined.height(), 1700);
    EXPECT_EQ(joined.pixelColor(5, 999), QColor(Qt::white));
    EXPECT_EQ(joined.pixelColor(5, 1000), QColor(Qt::green));
    EXPECT_EQ(joined.pixelColor(5, 1299), QColor(Qt::green));
    EXPECT_EQ(joined.pixelColor(5, 1300), QColor(Qt::blue));
    EXPECT_EQ(joined.pixelColor(5, 1699), QColor(Qt::blue));

    EXPECT_EQ(
        ScrollStitcher::stitch({filled(100, Qt::white), filled(100, Qt::red), filled(100, Qt::blue)}, {0, -5})
            ->height(),
        100)
        << "a shift of 0 or less adds nothing";

    // 1,000 + 30 × 1,000 rows: the strip that crosses the limit gives its top part, later ones nothing.
    QList<QImage> frames{filled(1000, Qt::white)};
    QList<int> shifts;
    // The white frame and 28 grey ones fill 29,000 rows. The green one, k = 28, fills rows 29,000
    // to 29,999, and the blue one finds no room left, so the last row must be green.
    for (int k = 0; k < 30; ++k) {
        frames.append(filled(1000, k < 28 ? Qt::gray : (k == 28 ? Qt::green : Qt::blue)));
        shifts.append(1000);
    }
    const QImage capped = *ScrollStitcher::stitch(frames, shifts);
    ASSERT_EQ(capped.height(), ScrollStitcher::maximumHeight);
    EXPECT_EQ(capped.pixelColor(5, 29999), QColor(Qt::green));
}

} // namespace
} // namespace talvorn
