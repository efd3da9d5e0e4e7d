/*
 * Checks pinned pictures from the arithmetic of their frames to the painted pixels. The first
 * tests call the sizing functions with plain numbers. Others write PNG files to the temporary
 * folder and pin them through CapturePins, which decodes off the main thread, answers a callback
 * and lists a panel for each picture it accepts. A test therefore has to wait for the answer or
 * for the list before it touches a panel. The last test builds a panel directly and looks at its
 * controls and drawing.
 */
#include "TALVORN/capture/pins/CapturePins.h"

#include "TALVORN/capture/pins/PinPanel.h"
#include "platform/testing/FakePasteboard.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

TEST(CapturePinsTest, APinOpensAtItsPointSizeFittedWithinTheVisibleFrameAndCascades) {
    struct Case {
        const char* name;
        QSize pixels;
        qreal scale;
        QRectF visible;
        qsizetype open;
        QRectF expected;
    };
    // The centre is (720, 462.5), as 25 + 875 / 2 = 462.5. The fitting limits are 60 % of the
    // size: 864 by 525.
    const QRectF screen(0, 25, 1440, 875);
    // The tiny capture is 50 × 20 points and is raised to 80 × 60, so it starts at 720 - 40 = 680
    // and 462.5 - 30 = 432.5. The 400 × 200 pin starts at (520, 362.5) when centred. The step is
    // 24 times the remainder of the open pins divided by six: none for six, one for seven.
    const Case cases[] = {
        // 1,500 × 1,000 points, factor min(1, 864 / 1500, 525 / 1000) = 0.525.
        {"a large capture is fitted", {3000, 2000}, 2, screen, 0, {720 - 393.75, 462.5 - 262.5, 787.5, 525}},
        {"a tiny capture takes the minimum size", {100, 40}, 2, screen, 0, {680, 432.5, 80, 60}},
        {"one pin open: 24 right and down", {400, 200}, 1, screen, 1, {544, 386.5, 400, 200}},
        {"six open: centred again", {400, 200}, 1, screen, 6, {520, 362.5, 400, 200}},
        {"seven open: one step again", {400, 200}, 1, screen, 7, {544, 386.5, 400, 200}},
    };
    for (const Case& test : cases) {
        const QRectF frame = CapturePins::frameFor(test.pixels, test.scale, test.visible, test.open);
        EXPECT_NEAR(frame.x(), test.expected.x(), 0.01) << test.name;
        EXPECT_NEAR(frame.y(), test.expected.y(), 0.01) << test.name;
        EXPECT_NEAR(frame.width(), test.expected.width(), 0.01) << test.name;
        EXPECT_NEAR(frame.height(), test.expected.height(), 0.01) << test.name;
    }
}

TEST(CapturePinsTest, ResizingKeepsTheCentreAndStaysBetweenTheLimits) {
    const QRectF wide(0, 0, 2000, 1000);
    // Three times 2000 would be 6000, which is held at 4000. The height follows the width that was
    // reached, so it is 2000 and not 3000.
    const QRectF grown = PinPanel::scaledFrame(wide, 3, 60);
    EXPECT_EQ(grown.width(), 4000);
    EXPECT_EQ(grown.height(), 2000);
    EXPECT_EQ(grown.center(), wide.center());
    // The width would be 2 and is raised to the minimum of 60. The minimum holds for the width;
    // the height of 30 comes from the 2:1 shape.
    const QRectF shrunk = PinPanel::scaledFrame(wide, 0.001, 60);
    EXPECT_EQ(shrunk.width(), 60);
    EXPECT_EQ(shrunk.height(), 30);
    // The factor is 1 + 30 / 300 = 1.1, which turns 500 × 300 into 550 × 330.
    const QRectF tenth = PinPanel::scaledFrame(QRectF(0, 0, 500, 300), 1 + 30.0 / 300, 60);
    EXPECT_NEAR(tenth.width(), 550, 0.001);
    EXPECT_NEAR(tenth.height(), 330, 0.001);

    qreal opacity = 1;
    // Each step feeds the next, so three presses go from opaque through 0.6 and 0.35 back to
    // opaque.
    QList<qreal> steps;
    for (int press = 0; press < 3; ++press)
        steps.append(opacity = PinPanel::nextOpacity(opacity));
    EXPECT_EQ(steps, (QList<qreal>{0.6, 0.35, 1.0}));
}

QString writePicture(const QString& name, QSize size) {
    const QString path = testing::temporaryFolder() + QLatin1Char('/') + name;
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0x30, 0x70, 0xd0));
    QPainter painter(&image);
    painter.fillRect(QRect(QPoint(0, 0), size / 2), Qt::yellow);
    // The painter has to let go of the image before it is saved.
    painter.end();
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function returns the
    // path.
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
}

TEST(CapturePinsTest, OnlyPicturesThatCanBeHeldArePinnedAndARefusalSaysWhy) {
    platform::FakePasteboard pasteboard;
    CapturePins pins(&pasteboard);

    const QString picture = writePicture(QStringLiteral("Screenshot.png"), {320, 200});
    const QString damaged = testing::temporaryFolder() + QStringLiteral("/Damaged.png");
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The bytes begin with the PNG signature, so the file looks like a picture at first and fails
    // only when it is read further.
    file.write("\x89PNG\r\n\x1a\nnot a picture");
    file.close();
    // The header alone says 24,001 pixels wide: refused before any pixel is decoded.
    EXPECT_FALSE(CapturePins::fits({24001, 10}));
    // Both edges are below 24,000 here, but 6000 × 4001 makes 24,006,000 pixels. The next line has
    // exactly 24,000,000 and passes, so the area is limited as well as the edge.
    EXPECT_FALSE(CapturePins::fits({6000, 4001}));
    EXPECT_TRUE(CapturePins::fits({24000, 1000}));
    const QString tooWide = writePicture(QStringLiteral("Wide.png"), {24001, 1});

    struct Case {
        const char* name;
        CaptureItem item;
        QString reason;
    };
    // The recording is given the path of a good picture, so only its kind can be the reason for
    // the refusal.
    const QList<Case> refused{
        {"a recording", {picture, CaptureItem::Kind::video, {}, 0, {}}, CapturePins::notAPictureMessage},
        {"a damaged file", {damaged, CaptureItem::Kind::image, {}, 0, {}}, CapturePins::unreadableMessage},
        {"a missing file", {testing::temporaryFolder() + QStringLiteral("/Gone.png"), CaptureItem::Kind::image, {}, 0, {}},
         CapturePins::unreadableMessage},
        {"over 24,000 pixels an edge", {tooWide, CaptureItem::Kind::image, {}, 0, {}}, CapturePins::tooLargeMessage},
    };
    for (const Case& c : refused) {
        // Two optionals with different meanings: the outer one is filled once the callback has
        // run, the inner one holds the failure and is empty after a success.
        std::optional<std::optional<QString>> answer;
        pins.pin(c.item, [&answer](std::optional<QString> failure) { answer = failure; });
        ASSERT_TRUE(testing::waitUntil([&] { return answer.has_value(); })) << c.name;
        EXPECT_EQ(*answer, c.reason) << c.name;
        EXPECT_TRUE(pins.panels().isEmpty()) << c.name;
    }

    std::optional<std::optional<QString>> answer;
    pins.pin({picture, CaptureItem::Kind::image, {}, 0, {}}, [&answer](std::optional<QString> failure) { answer = failure; });
    // Checked right after the call, before any events run, so the panel cannot have been added
    // yet.
    EXPECT_TRUE(pins.panels().isEmpty()) << "decoded off the main thread, the pin opens later";
    ASSERT_TRUE(testing::waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, std::nullopt);
    ASSERT_EQ(pins.panels().size(), 1);
    EXPECT_EQ(pins.panels().first()->image().size(), QSize(320, 200));
    EXPECT_EQ(pins.panels().first()->path(), picture);
}

TEST(CapturePinsTest, APinCopiesItsPictureClosesOnEscapeAndCloseAllEmptiesTheList) {
    platform::FakePasteboard pasteboard;
    CapturePins pins(&pasteboard);
    const QString picture = writePicture(QStringLiteral("Screenshot 1.png"), {320, 200});
    const CaptureItem item{picture, CaptureItem::Kind::image, {}, 0, {}};
    // The same item three times: pinning does not merge duplicates, so three panels are expected.
    pins.pin(item);
    pins.pin(item);
    pins.pin(item);
    ASSERT_TRUE(testing::waitUntil([&] { return pins.panels().size() == 3; }));
    PinPanel* first = pins.panels().first();

    first->buttons().at(0)->click();
    ASSERT_TRUE(pasteboard.contents());
    // A single entry means that the image data was offered alone, without a file reference beside
    // it.
    ASSERT_EQ(pasteboard.contents()->entries.size(), 1) << "the picture, not the file";
    EXPECT_EQ(pasteboard.contents()->entries.first().first, QStringLiteral("image/png"));
    EXPECT_EQ(QImage::fromData(pasteboard.contents()->entries.first().second).size(), QSize(320, 200));

    // Three presses go once round the opacities, so the pin is opaque again.
    for (int press = 0; press < 3; ++press)
        first->buttons().at(1)->click();
    EXPECT_EQ(first->opacity(), 1.0);

    // The pin leaves the list at once. From here on the pointer is compared but not followed, as
    // the panel may be gone.
    QTest::keyClick(first, Qt::Key_Escape);
    EXPECT_EQ(pins.panels().size(), 2);
    EXPECT_FALSE(pins.panels().contains(first));

    pins.closeAll();
    EXPECT_TRUE(pins.panels().isEmpty());

    PinPanel orphan(QImage(10, 10, QImage::Format_RGB32), QString());
    QTest::keyClick(&orphan, Qt::Key_Escape);
    SUCCEED() << "Escape in a pin without a close handler does nothing";
}

TEST(CapturePinsTest, APinShowsThePictureFilledWithItsControlsWhileHovered) {
    QImage image(600, 300, QImage::Format_RGB32);
    image.fill(QColor(0x20, 0x90, 0x60));
    // The temporary painter ends with this statement, so the image is free again before the panel
    // takes it.
    QPainter(&image).fillRect(0, 0, 300, 150, QColor(0xf0, 0xc0, 0x30));
    PinPanel panel(image, QStringLiteral("/tmp/Screenshot.png"));
    // Half the picture's size in both directions, so the yellow corner of 300 × 150 pixels covers
    // 150 × 75 in the panel.
    panel.resize(300, 150);
    panel.show();
    // The event is sent by hand, so hovering does not depend on where the real pointer is.
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QApplication::sendEvent(&panel, &enter);
    ASSERT_TRUE(panel.isHovering());
    for (QAbstractButton* button : panel.buttons())
        EXPECT_FALSE(button->isHidden());
    // The last button is 22 pixels square and sits 6 from the top and the right edge: its left
    // side is at 300 - 6 - 22 = 272.
    EXPECT_EQ(panel.buttons().last()->geometry(), QRect(300 - 6 - 22, 6, 22, 22));
    testing::writeShot(panel, QStringLiteral("capture-pin"));
    const QImage drawn = panel.grab().toImage();
    // (60, 30) lies inside the scaled yellow corner and (225, 110) outside it, so the two colours
    // show that the whole picture was scaled to fill the panel.
    EXPECT_EQ(drawn.pixelColor(60, 30), QColor(0xf0, 0xc0, 0x30));
    EXPECT_EQ(drawn.pixelColor(225, 110), QColor(0x20, 0x90, 0x60));
}

} // namespace
} // namespace talvorn
