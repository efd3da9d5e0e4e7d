/*
 * Checks the settings record behind a screenshot look without drawing anything: its limits, its
 * test for having nothing to draw, its JSON form and its layout arithmetic. Decoding and validity
 * are separate steps: fromJson refuses a wrong structure or type, and isValid judges the ranges
 * afterwards. Layout first gives the canvas and bar sizes, and pictureRect then places the picture
 * on that canvas.
 */
#include "TALVORN/capture/editor/ScreenshotFrame.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <functional>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

TEST(ScreenshotFrameTest, LimitsIncludeTheirBounds) {
    EXPECT_TRUE(ScreenshotFrame{}.isValid());
    // A new frame is valid but not plain, since its padding, corners and shadow are on. Tests that
    // need a bare frame have to clear them.
    EXPECT_FALSE(ScreenshotFrame{}.isPlain());
    // One emoji takes four bytes in UTF-8 but two QChars. 512 of them make 2048 bytes and pass,
    // 513 make 2052 and fail, so the limit counts bytes and not characters.
    const QString fourByte = QStringLiteral("😀");
    const struct {
        const char* what;
        std::function<void(ScreenshotFrame&)> change;
        bool valid;
    } cases[] = {
        {"shadowX -100", [](ScreenshotFrame& f) { f.shadowX = -100; }, true},
        {"shadowX 101", [](ScreenshotFrame& f) { f.shadowX = 101; }, false},
        {"shadowX -101", [](ScreenshotFrame& f) { f.shadowX = -101; }, false},
        {"rotationZ -180", [](ScreenshotFrame& f) { f.rotationZ = -180; }, true},
        {"rotationZ 181", [](ScreenshotFrame& f) { f.rotationZ = 181; }, false},
        {"imageScale 30", [](ScreenshotFrame& f) { f.imageScale = 30; }, true},
        {"imageScale 29", [](ScreenshotFrame& f) { f.imageScale = 29; }, false},
        {"watermarkSize 2", [](ScreenshotFrame& f) { f.watermarkSize = 2; }, false},
        {"watermarkSize 41", [](ScreenshotFrame& f) { f.watermarkSize = 41; }, false},
        {"sceneOpacity 80", [](ScreenshotFrame& f) { f.sceneOpacity = 80; }, true},
        {"sceneOpacity 81", [](ScreenshotFrame& f) { f.sceneOpacity = 81; }, false},
        {"padding -1", [](ScreenshotFrame& f) { f.padding = -1; }, false},
        {"padding 51", [](ScreenshotFrame& f) { f.padding = 51; }, false},
        {"watermark 2048 bytes", [&](ScreenshotFrame& f) { f.watermark = fourByte.repeated(512); }, true},
        {"watermark 2052 bytes", [&](ScreenshotFrame& f) { f.watermark = fourByte.repeated(513); }, false},
        {"browserTitle 513", [](ScreenshotFrame& f) { f.browserTitle = QString(513, QLatin1Char('a')); }, false},
        {"background picture at the limit",
         [](ScreenshotFrame& f) { f.backgroundImage = QByteArray(ScreenshotFrame::backgroundImageLimit, 'x'); }, true},
        {"background picture past it",
         [](ScreenshotFrame& f) { f.backgroundImage = QByteArray(ScreenshotFrame::backgroundImageLimit + 1, 'x'); }, false},
        {"logo past its limit",
         [](ScreenshotFrame& f) { f.watermarkImage = QByteArray(ScreenshotFrame::watermarkImageLimit + 1, 'x'); }, false},
        {"colour above 24 bits", [](ScreenshotFrame& f) { f.color = 0xFFFFFFFF; }, true},
    };
    // Each row changes one field of a valid default frame, so the verdict depends on that field
    // alone.
    for (const auto& row : cases) {
        ScreenshotFrame frame;
        row.change(frame);
        EXPECT_EQ(frame.isValid(), row.valid) << row.what;
    }
}

TEST(ScreenshotFrameTest, PlainIgnoresWhatDrawsNothing) {
    ScreenshotFrame plain;
    plain.padding = 0;
    plain.cornerRadius = 0;
    plain.shadow = false;
    EXPECT_TRUE(plain.isPlain());
    // These fields have no visible effect here: the fill does not select the picture, and with no
    // free room the position moves nothing.
    ScreenshotFrame still = plain;
    still.color = 0x123456;
    still.positionX = 10;
    still.backgroundImage = QByteArray("x");
    EXPECT_TRUE(still.isPlain());
    ScreenshotFrame grain = plain;
    // Grain counts even with no padding, at the lowest strength above zero.
    grain.noise = 1;
    EXPECT_FALSE(grain.isPlain());
    ScreenshotFrame logo = plain;
    // One byte is no picture, yet the frame stops being plain: the check is on the bytes being
    // there, not on decoding them.
    logo.watermarkImage = QByteArray("x");
    EXPECT_FALSE(logo.isPlain());
}

TEST(ScreenshotFrameTest, StoredFormRoundTripsAndIsStrict) {
    ScreenshotFrame frame;
    frame.fill = CaptureBackgroundFill::image;
    // The explicit length keeps the leading zero byte, at which a plain C string would end. The
    // round trip thus covers binary data.
    frame.backgroundImage = QByteArray("\x00\x01picture", 9);
    frame.sceneShadow = CaptureSceneShadow::blinds;
    frame.browser = CaptureBrowserFrame::minimal;
    frame.watermark = QStringLiteral("© me");
    const QByteArray json = frame.toJson();
    const auto back = ScreenshotFrame::fromJson(json);
    ASSERT_TRUE(back.has_value()) << back.error().toStdString();
    EXPECT_EQ(*back, frame);
    // An empty picture is left out of the JSON, which is why reading has to accept its absence
    // below while a missing noise is refused.
    EXPECT_FALSE(QJsonDocument::fromJson(ScreenshotFrame{}.toJson()).object().contains(QStringLiteral("watermarkImage")));

    // Starts again from the same stored form at each call, so every check sees exactly one altered
    // key.
    const auto edited = [&json](const std::function<void(QJsonObject&)>& change) {
        QJsonObject o = QJsonDocument::fromJson(json).object();
        change(o);
        return ScreenshotFrame::fromJson(QJsonDocument(o).toJson());
    };
    EXPECT_TRUE(edited([](QJsonObject& o) { o.remove(QStringLiteral("backgroundImage")); }));
    EXPECT_FALSE(edited([](QJsonObject& o) { o.remove(QStringLiteral("noise")); }));
    EXPECT_FALSE(edited([](QJsonObject& o) { o.insert(QStringLiteral("fill"), QStringLiteral("presets")); }));
    EXPECT_FALSE(edited([](QJsonObject& o) { o.insert(QStringLiteral("padding"), 1.5); }));
    EXPECT_FALSE(edited([](QJsonObject& o) { o.insert(QStringLiteral("color"), -1); }));
    EXPECT_FALSE(edited([](QJsonObject& o) { o.insert(QStringLiteral("watermarkImage"), QStringLiteral("*not base64*")); }));
    // "Presets" is read as another name for the palette fill. The match is exact in case:
    // "presets" was refused above.
    const auto presets = edited([](QJsonObject& o) { o.insert(QStringLiteral("fill"), QStringLiteral("Presets")); });
    ASSERT_TRUE(presets.has_value());
    EXPECT_EQ(presets->fill, CaptureBackgroundFill::palette);
    // Ranges are the user's to check: a stored padding of 90 decodes and fails isValid.
    const auto wide = edited([](QJsonObject& o) { o.insert(QStringLiteral("padding"), 90); });
    // Code that loads a stored frame must call isValid itself; a successful decode says nothing
    // about ranges.
    ASSERT_TRUE(wide.has_value());
    EXPECT_FALSE(wide->isValid());
}

TEST(ScreenshotFrameTest, LayoutBarsPaddingAndAspect) {
    ScreenshotFrame windowed;
    windowed.window = true;
    windowed.padding = 0;
    windowed.shadow = false;
    // The rows fit width / 36 rounded down and held between 24 and 64: 2303 gives 63 and 2304
    // gives 64, while 100 and 5000 meet the two ends.
    const struct {
        qint64 width;
        qint64 bar;
    } bars[] = {{863, 24}, {864, 24}, {2303, 63}, {2304, 64}, {100, 24}, {5000, 64}};
    for (const auto& row : bars)
        EXPECT_EQ(windowed.layout(row.width, 500).bar, row.bar) << row.width;
    EXPECT_EQ(ScreenshotFrame{}.barHeight(2000), 0);
    ScreenshotFrame dark;
    dark.browser = CaptureBrowserFrame::dark;
    EXPECT_EQ(dark.barHeight(1000), 27);

    // The shadow's floor: no padding asked, a shadow on no background still gets m / 25.
    ScreenshotFrame floor;
    floor.padding = 0;
    // The shorter edge is 500, and 500 / 25 adds 20 pixels on each side. With background 3 chosen
    // below, this minimum no longer applies.
    const auto floored = floor.layout(1000, 500);
    EXPECT_EQ(floored.width, 1000 + 2 * 20);
    EXPECT_EQ(floored.height, 500 + 2 * 20);
    floor.background = 3;
    EXPECT_EQ(floor.layout(1000, 500).width, 1000);
    ScreenshotFrame padded;
    padded.shadow = false;
    padded.padding = 5; // 5 % of 250 is 12.5: halves go away from zero
    // 12.5 becomes 13 on each side, so the width grows by 26.
    EXPECT_EQ(padded.layout(400, 250).width, 400 + 26);

    // Every aspect row only grows the canvas and reaches its ratio.
    const double ratios[] = {16.0 / 9.0, 4.0 / 3.0, 1.0, 0.8, 0.5625, 0.75, 2.0 / 3.0, 3.0};
    for (int aspect = 1; aspect <= 8; ++aspect) {
        for (const auto& size : {std::pair<qint64, qint64>{1000, 500}, {300, 900}, {640, 640}}) {
            ScreenshotFrame frame;
            frame.shadow = false;
            frame.padding = 0;
            frame.aspect = aspect;
            const auto layout = frame.layout(size.first, size.second);
            EXPECT_GE(layout.width, size.first);
            EXPECT_GE(layout.height, size.second);
            // One edge must stay as it was, so the canvas grows no more than needed. For 1000 ×
            // 500 at 16:9 the width stays and the height grows to about 563.
            EXPECT_TRUE(layout.width == size.first || layout.height == size.second);
            EXPECT_NEAR(static_cast<double>(layout.width) / layout.height, ratios[aspect - 1], 0.01) << aspect;
        }
    }
    ScreenshotFrame beyond;
    beyond.aspect = 12; // clamped to the last row
    beyond.shadow = false;
    beyond.padding = 0;
    // The last row is 3:1, so a 300-pixel square becomes 900 wide.
    EXPECT_EQ(beyond.layout(300, 300).width, 900);

    // The picture sits by positionX and positionY in the free room; 0 is the top.
    ScreenshotFrame placed;
    placed.shadow = false;
    placed.padding = 10;
    placed.imageScale = 50;
    placed.positionX = 0;
    placed.positionY = 0;
    // Padding is 10 pixels a side, so the canvas is 220 × 120, and at half scale the picture is
    // 100 × 50. Position 0 puts it against the canvas edge itself, not inside the padding.
    const auto layout = placed.layout(200, 100);
    const QRectF rect = placed.pictureRect(layout);
    EXPECT_DOUBLE_EQ(rect.left(), 0);
    EXPECT_DOUBLE_EQ(rect.top(), 0);
    EXPECT_DOUBLE_EQ(rect.width(), 100);
    placed.positionY = 100;
    // The same layout is used again: a new position moves the picture, here down to the canvas
    // bottom, without changing the canvas.
    EXPECT_DOUBLE_EQ(placed.pictureRect(layout).bottom(), static_cast<double>(layout.height));
}

} // namespace
} // namespace talvorn
