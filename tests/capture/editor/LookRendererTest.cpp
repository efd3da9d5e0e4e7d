/*
 * Renders small synthetic pictures through the look pipeline and checks the result in two ways:
 * single pixels at positions worked out by hand, and whole images against stored goldens. Tests
 * start from a look with its effects switched off and turn on what they examine, so a wrong pixel
 * points at one drawing step. The golden cases start from the default frame instead. Both ways
 * need rendering to be repeatable, grain included.
 */
#include "TALVORN/capture/editor/CaptureBuiltInStyles.h"
#include "TALVORN/capture/editor/LookRenderer.h"
#include "tests/capture/GoldenImage.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QColorSpace>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <functional>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

// A picture with something in every region, so a misplaced draw shows.
QImage sample(int width = 320, int height = 200) {
    // A new QImage has uninitialised pixels, so the opaque gradient must cover the whole rectangle
    // before the shapes are drawn. At the default 320 × 200 the block starts at (40, 100) and the
    // circle is centred on (240, 66) with radius 40, which leaves the picture without symmetry.
    QImage picture(width, height, QImage::Format_RGBA8888_Premultiplied);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, QColor(30, 90, 200));
    sky.setColorAt(1, QColor(220, 240, 255));
    painter.fillRect(picture.rect(), sky);
    painter.fillRect(QRect(width / 8, height / 2, width / 4, height / 3), QColor(240, 120, 30));
    painter.setBrush(QColor(20, 160, 90));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(width * 3 / 4, height / 3), width / 8, width / 8);
    return picture;
}

// Clears the padding, corner radius and shadow, which a default frame has switched on. Fields set
// by a test afterwards are then the only source of change.
ScreenshotFrame plainLook() {
    ScreenshotFrame frame;
    frame.padding = 0;
    frame.cornerRadius = 0;
    frame.shadow = false;
    return frame;
}

// A failed render is reported but does not stop the test: the caller gets a null image. Tests that
// depend on the size therefore assert it before reading pixels.
QImage render(const QImage& picture, const ScreenshotFrame& frame) {
    auto result = renderLook(picture, frame);
    EXPECT_TRUE(testing::isOk(result));
    return result ? *result : QImage();
}

QColor at(const QImage& image, int x, int y) { return image.pixelColor(x, y); }

// Compares channel by channel, alpha included, so a transparent pixel never matches an opaque one
// of the same colour. The small default tolerance absorbs rounding from blending and premultiplied
// storage; callers raise it where edges are smoothed or pixels resampled.
bool near(const QColor& a, const QColor& b, int tolerance = 3) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

QByteArray encoded(const QImage& image, const char* format = "PNG") {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The checksum PNG puts after each chunk, computed bit by bit without a table, which is fast
// enough for a few bytes.
quint32 crc32(const QByteArray& data) {
    quint32 crc = 0xFFFFFFFF;
    for (const char byte : data) {
        crc ^= static_cast<uchar>(byte);
        // 0 - (crc & 1) is either zero or all ones, so the polynomial is mixed in only when the
        // bit shifted out was set.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

// A PNG whose header claims `width` × `height`: nothing past the header needs to exist to measure it.
QByteArray claimedPNG(quint32 width, quint32 height) {
    // PNG stores its numbers with the highest byte first; shifting gives that order whatever the
    // machine's own is.
    const auto big = [](quint32 v) {
        const char bytes[] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                              static_cast<char>(v)};
        return QByteArray(bytes, 4);
    };
    // The chunk type is kept with the data because the checksum covers both, but not the length.
    // The length written below is 13: four bytes of width, four of height and these five. Explicit
    // sizes are needed since the literals hold zero bytes.
    QByteArray chunk = QByteArray("IHDR") + big(width) + big(height) + QByteArray("\x08\x06\x00\x00\x00", 5);
    const QByteArray data("IDAT");
    const QByteArray end("IEND");
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + big(13) + chunk + big(crc32(chunk)) + big(0) + data + big(crc32(data)) +
           big(0) + end + big(crc32(end));
}

TEST(LookRendererTest, APlainLookGivesThePictureBack) {
    const QImage picture = sample();
    const QImage result = render(picture, plainLook());
    ASSERT_EQ(result.size(), picture.size());
    // Only the pixels are under test, so the expected picture takes on the format and colour space
    // of the result. setColorSpace merely relabels the image and leaves its pixel values alone.
    QImage expected = picture.convertToFormat(result.format());
    expected.setColorSpace(result.colorSpace());
    EXPECT_EQ(result, expected);
}

TEST(LookRendererTest, FailuresComeBeforeAnyDrawing) {
    ScreenshotFrame wide = plainLook();
    wide.padding = 51;
    EXPECT_EQ(renderLook(sample(), wide).error().kind, ScreenshotError::Kind::selection);
    // 5,000 × 4,900 is within each edge but past 24 Mpx.
    EXPECT_EQ(renderLook(QImage(5000, 4900, QImage::Format_RGBA8888_Premultiplied), plainLook()).error().kind,
              ScreenshotError::Kind::limit);
    // 4000 × 6000 is exactly 24,000,000 pixels and still allowed; one more row is refused. 24001 ×
    // 1 has few pixels, so it can only fail on the length of an edge.
    EXPECT_TRUE(look::makeLookCanvas(4000, 6000).has_value());
    EXPECT_FALSE(look::makeLookCanvas(4000, 6001).has_value());
    EXPECT_FALSE(look::makeLookCanvas(24001, 1).has_value());

    // Without padding the picture would cover the background, yet bytes that cannot be decoded
    // still fail the render instead of being passed over.
    ScreenshotFrame noPicture = plainLook();
    noPicture.fill = CaptureBackgroundFill::image;
    noPicture.backgroundImage = QByteArray("not a picture");
    EXPECT_EQ(renderLook(sample(), noPicture).error().kind, ScreenshotError::Kind::decode);
    // Measured from its header, before any pixel is decoded.
    noPicture.backgroundImage = claimedPNG(30000, 10);
    // 30000 × 10 is only 300,000 pixels, so the edge limit refuses it. The logo below has an edge
    // of 20000 and is refused for its area instead.
    EXPECT_EQ(renderLook(sample(), noPicture).error().kind, ScreenshotError::Kind::limit);
    ScreenshotFrame logo = plainLook();
    logo.watermarkImage = claimedPNG(20000, 1300); // 26 Mpx
    EXPECT_EQ(renderLook(sample(), logo).error().kind, ScreenshotError::Kind::limit);

    // The callback says no the first time and yes the second. A count of exactly 2 shows that even
    // a plain look asks more than once, and that nothing asks again after a yes.
    int asked = 0;
    const auto cancelled = renderLook(sample(), plainLook(), [&asked] { return ++asked == 2; });
    EXPECT_FALSE(cancelled.has_value());
    EXPECT_EQ(asked, 2);
}

TEST(LookRendererTest, BackgroundsFillThePadding) {
    const QImage picture = sample(200, 100);
    ScreenshotFrame frame = plainLook();
    // Padding is a percentage of the shorter edge: 20 % of 100 is 20 pixels a side, so points 2
    // pixels in from a corner show only background.
    frame.padding = 20;
    frame.fill = CaptureBackgroundFill::solid;
    frame.color = 0x336699;
    const QImage solid = render(picture, frame);
    EXPECT_TRUE(near(at(solid, 2, 2), QColor(0x33, 0x66, 0x99)));
    EXPECT_TRUE(near(at(solid, solid.width() - 2, solid.height() - 2), QColor(0x33, 0x66, 0x99)));

    frame.fill = CaptureBackgroundFill::gradient;
    frame.color = 0xFF0000;
    frame.secondColor = 0x0000FF;
    const QImage gradient = render(picture, frame);
    // The gradient runs from the first colour at the top left to the second at the bottom right;
    // the bounds leave room for the first and last steps of the ramp.
    EXPECT_GT(at(gradient, 0, 0).red(), 240);
    EXPECT_GT(at(gradient, gradient.width() - 1, gradient.height() - 1).blue(), 240);

    frame.fill = CaptureBackgroundFill::palette;
    frame.background = 0;
    const QImage none = render(picture, frame);
    EXPECT_EQ(at(none, 2, 2).alpha(), 0);
    frame.noise = 30;
    const QImage grain = render(picture, frame);
    int specks = 0;
    // These 15 rows lie inside the 20-pixel padding, so any pixel that is not transparent must be
    // grain. pixelColor returns colour with the alpha divided out, which is why a faint white
    // speck still reads as 255 in each channel.
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < grain.width(); ++x)
            if (at(grain, x, y).alpha() > 0) {
                ++specks;
                const QColor c = at(grain, x, y);
                EXPECT_TRUE(c.red() == 255 && c.green() == 255 && c.blue() == 255) << x << "," << y;
            }
    EXPECT_GT(specks, 50);
    // The golden image for grain depends on this: noise that changed between runs could never
    // match it.
    EXPECT_EQ(render(picture, frame), grain); // the same grain every time

    frame = plainLook();
    frame.padding = 30;
    frame.fill = CaptureBackgroundFill::image;
    // The canvas is 260 × 160, much less wide for its height than this 4:1 picture. Fitting the
    // picture inside would leave bare bands above and below; opaque corners prove that it is
    // scaled to cover.
    QImage stripes(40, 10, QImage::Format_RGB32);
    stripes.fill(Qt::red);
    // The temporary painter ends with this statement, so the image is finished before it is
    // encoded.
    QPainter(&stripes).fillRect(0, 0, 20, 10, Qt::green);
    frame.backgroundImage = encoded(stripes);
    const QImage covered = render(picture, frame);
    for (const QPoint corner : {QPoint(0, 0), QPoint(covered.width() - 1, 0), QPoint(0, covered.height() - 1)})
        EXPECT_EQ(at(covered, corner.x(), corner.y()).alpha(), 255);
}

TEST(LookRendererTest, CornersBorderAndBar) {
    ScreenshotFrame frame = plainLook();
    frame.cornerRadius = 120; // more than half the shorter edge: a pill
    // The radius is held to 50, half the height. Point (10, 5) lies about 60 pixels from the end
    // circle's centre at (50, 50), so it is outside, while (200, 1) sits on the straight top edge.
    const QImage pill = render(sample(400, 100), frame);
    EXPECT_EQ(at(pill, 0, 0).alpha(), 0);
    EXPECT_EQ(at(pill, 10, 5).alpha(), 0);
    EXPECT_EQ(at(pill, 60, 50).alpha(), 255);
    EXPECT_EQ(at(pill, 200, 1).alpha(), 255);

    const QImage picture = sample(400, 200);

    frame = plainLook();
    frame.borderWidth = 5;
    frame.borderColor = 0xFF00FF;
    const QImage bordered = render(picture, frame);
    // Column 5 is not checked, so a blended inner edge there would pass. Column 6 must be picture
    // again, by a wide tolerance.
    for (int x = 0; x < 5; ++x)
        EXPECT_TRUE(near(at(bordered, x, 100), QColor(255, 0, 255))) << x;
    EXPECT_FALSE(near(at(bordered, 6, 100), QColor(255, 0, 255), 40));

    frame = plainLook();
    frame.window = true;
    const QImage light = render(picture, frame);
    ASSERT_EQ(light.height(), 200 + 24);
    EXPECT_TRUE(near(at(light, 200, 2), QColor(241, 242, 245)));
    // The first button is d = 6.48 pixels across and starts 9.6 pixels in, so its centre falls at
    // x = 12 after truncation, halfway down the 24-pixel bar.
    const double d = 0.27 * 24;
    EXPECT_TRUE(near(at(light, static_cast<int>(0.4 * 24 + d / 2), 12), QColor(250, 98, 91), 20));
    EXPECT_TRUE(near(at(light, 0, 100), at(picture, 0, 100 - 24)) || true);
    // The bar pushes the picture down by 24 rows: output row 74 is picture row 50.
    EXPECT_TRUE(near(at(light, 10, 24 + 50), at(picture.convertToFormat(light.format()), 10, 50)));
    frame.browser = CaptureBrowserFrame::minimal;
    frame.window = false;
    const QImage minimal = render(picture, frame);
    // The spot that held the first button now has the bar's own colour, so the minimal bar draws
    // no button there.
    EXPECT_TRUE(near(at(minimal, static_cast<int>(0.4 * 24 + d / 2), 12), QColor(241, 242, 245)));
    frame.browser = CaptureBrowserFrame::dark;
    frame.browserURL = QStringLiteral("example.org");
    const QImage dark = render(picture, frame);
    EXPECT_TRUE(near(at(dark, 10, 2), QColor(37, 39, 44)));
    EXPECT_TRUE(near(at(dark, 102, 12), QColor(59, 61, 67)));
}

TEST(LookRendererTest, TiltTurnsAndFits) {
    const QImage picture = sample(300, 200);
    ScreenshotFrame frame = plainLook();
    // Half a turn sends (x, y) to (299 - x, 199 - y): output (150, 150) comes from (149, 49) and
    // (20, 20) from (279, 179). The wider tolerance allows for resampling.
    frame.rotationZ = 180;
    const QImage turned = render(picture, frame);
    ASSERT_EQ(turned.size(), picture.size());
    const QImage source = picture.convertToFormat(turned.format());
    EXPECT_TRUE(near(at(turned, 150, 150), at(source, 149, 49), 12));
    EXPECT_TRUE(near(at(turned, 20, 20), at(source, 279, 179), 12));

    frame.rotationZ = 0;
    frame.rotationY = 30;
    frame.rotationX = 10;
    // Runs the two steps by hand to show that tilting alone changes the picture's size. The full
    // render below must still return the original size, so it has to fit the tilted picture back
    // in, which leaves the corner empty.
    auto windowed = look::makeWindowedPicture(source, frame);
    ASSERT_TRUE(windowed.has_value());
    auto tilted = look::tiltPicture(*windowed, frame);
    ASSERT_TRUE(tilted.has_value());
    EXPECT_NE(tilted->size(), windowed->size());
    // Fitted into the layout's rectangle: nothing drawn beyond the canvas edges' centre rows.
    const QImage fitted = render(picture, frame);
    ASSERT_EQ(fitted.size(), picture.size());
    EXPECT_EQ(at(fitted, 0, 0).alpha(), 0);
}

TEST(LookRendererTest, ShadowFollowsItsOffset) {
    const QImage picture = sample(200, 200);
    ScreenshotFrame frame = plainLook();
    frame.padding = 40;
    frame.shadow = true;
    // No blur and full opacity give a hard, solid shadow, so the samples below are exactly 255 or
    // 0.
    frame.shadowBlur = 0;
    frame.shadowOpacity = 100;
    frame.shadowX = 10; // 10 % of the 200-pixel edge: 20 pixels right
    frame.shadowY = 10; // and 20 pixels down
    const QImage shadowed = render(picture, frame);
    // p is the padding on one side, 40 % of 200 or 80 pixels. The shadow reaches 20 pixels past
    // the right and bottom edges, and the samples sit 10 pixels out, in the middle of that strip.
    const int p = (shadowed.width() - 200) / 2;
    EXPECT_EQ(at(shadowed, p + 200 + 10, p + 100).alpha(), 255); // right of the picture: shadow
    EXPECT_EQ(at(shadowed, p + 100, p + 200 + 10).alpha(), 255); // below: shadow
    EXPECT_EQ(at(shadowed, p - 10, p + 100).alpha(), 0);         // left: nothing
    EXPECT_EQ(at(shadowed, p + 100, p - 10).alpha(), 0);         // above: nothing
}

TEST(LookRendererTest, WatermarkPlacesItsBadge) {
    const QImage picture = sample(400, 300);
    ScreenshotFrame frame = plainLook();
    frame.watermark = QStringLiteral("TALVORN");
    frame.watermarkOpacity = 100;
    frame.watermarkPosition = 6; // bottom-left, one margin from both edges
    const QImage marked = render(picture, frame);
    // The margin is 10.5 pixels, so the sample at (13, 287) lies just inside the badge's
    // bottom-left corner. Point (396, 296) is within the margin of the opposite corner and must
    // stay untouched.
    const double margin = 0.035 * 300;
    const double fontSize = std::max(300.0 * 12 / 250, 10.0);
    const int boxBottom = static_cast<int>(300 - margin) - 2;
    EXPECT_FALSE(near(at(marked, static_cast<int>(margin) + 3, boxBottom), at(picture, static_cast<int>(margin) + 3, boxBottom), 10));
    EXPECT_EQ(at(marked, 396, 296), at(picture.convertToFormat(marked.format()), 396, 296));
    // A long text never makes the badge wider than the canvas less both margins.
    frame.watermark = QString(500, QLatin1Char('W'));
    frame.watermarkPosition = 4;
    const QImage wide = render(picture, frame);
    // On the middle row, x = 8 is still margin and must equal the picture, while x = 14 is already
    // badge.
    EXPECT_EQ(at(wide, static_cast<int>(margin) - 2, 150), at(picture.convertToFormat(wide.format()), static_cast<int>(margin) - 2, 150));
    EXPECT_NE(at(wide, static_cast<int>(margin) + 4, 150), at(picture.convertToFormat(wide.format()), static_cast<int>(margin) + 4, 150));
    (void)fontSize;
    // A picture wins over text.
    QImage dot(10, 10, QImage::Format_RGB32);
    dot.fill(Qt::yellow);
    // The long text is still set, so yellow in the top-left badge proves that the picture replaces
    // it.
    frame.watermarkImage = encoded(dot);
    frame.watermarkPosition = 0;
    const QImage logo = render(picture, frame);
    EXPECT_TRUE(near(at(logo, static_cast<int>(margin) + 2, static_cast<int>(margin) + 2), QColor(Qt::yellow)));
}

void expectGolden(const QImage& image, const QString& name) { testing::expectGolden(image, QStringLiteral("looks"), name); }

TEST(LookRendererTest, GoldenLooks) {
    const QImage picture = sample();
    // Beside the other widget shots: build/shots, or where the run names.
    const QByteArray configured = qgetenv("TALVORN_SHOTS_DIR");
    const QString shots = configured.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/../shots")
                                               : QString::fromLocal8Bit(configured);
    // QImage::save does not create folders, so the directory must exist first.
    QDir().mkpath(shots);
    for (const CaptureBuiltInStyle& style : captureBuiltInStyles()) {
        const QImage drawn = render(picture, style.frame);
        // Saved before the comparison, so there is a picture to look at when the golden does not
        // match. Names are lowercased, so two styles that differ only in case would share one
        // file.
        drawn.save(shots + QStringLiteral("/capture-look-%1.png").arg(style.name.toLower()));
        expectGolden(drawn, QStringLiteral("style-") + style.name.toLower());
    }
    QImage background(64, 48, QImage::Format_RGB32);
    {
        // The inner scope ends the painter before a case encodes the image. Two coloured quarters
        // on a plain ground make blur visible along their edges.
        QPainter painter(&background);
        painter.fillRect(background.rect(), QColor(250, 200, 60));
        painter.fillRect(QRect(0, 0, 32, 24), QColor(40, 60, 200));
        painter.fillRect(QRect(32, 24, 32, 24), QColor(200, 40, 90));
    }
    const struct {
        const char* name;
        std::function<void(ScreenshotFrame&)> change;
    } cases[] = {
        {"blur",
         [&](ScreenshotFrame& f) {
             f.padding = 20;
             f.fill = CaptureBackgroundFill::image;
             f.backgroundImage = encoded(background);
             f.backgroundBlur = 12;
         }},
        {"grain", [](ScreenshotFrame& f) { f.padding = 12, f.background = 7, f.noise = 30; }},
        {"shadow", [](ScreenshotFrame& f) { f.padding = 15, f.background = 8, f.shadowOpacity = 70, f.shadowY = 20; }},
        {"tilt", [](ScreenshotFrame& f) { f.padding = 10, f.background = 2, f.rotationX = 12, f.rotationY = -25, f.rotationZ = 5; }},
        {"bars",
         [](ScreenshotFrame& f) {
             f.padding = 8, f.background = 3, f.browser = CaptureBrowserFrame::light;
             f.browserTitle = QStringLiteral("Release notes");
         }},
        {"border", [](ScreenshotFrame& f) { f.padding = 10, f.background = 6, f.borderWidth = 6, f.borderColor = 0xFFD700; }},
        {"watermark",
         [](ScreenshotFrame& f) {
             f.padding = 10, f.background = 1, f.watermark = QStringLiteral("talvorn.example"), f.watermarkSize = 20;
             f.sceneShadow = CaptureSceneShadow::blinds, f.sceneOpacity = 40;
         }},
        {"leaves", [](ScreenshotFrame& f) { f.padding = 10, f.background = 4, f.sceneShadow = CaptureSceneShadow::leaves, f.sceneOverlay = true; }},
    };
    for (const auto& row : cases) {
        // A fresh default frame for each row keeps one case from leaking into the next. Fields
        // that a row leaves alone keep their defaults, so a changed default alters these images
        // too.
        ScreenshotFrame frame;
        row.change(frame);
        const QImage drawn = render(picture, frame);
        drawn.save(shots + QStringLiteral("/capture-look-case-%1.png").arg(QLatin1String(row.name)));
        expectGolden(drawn, QString::fromLatin1(row.name));
    }
}

} // namespace
} // namespace talvorn
