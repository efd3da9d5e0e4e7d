/*
 * Drives the look inspector with a fake settings store and a document, then checks what each
 * action leaves in the two of them. The open sections and the saved style live in the defaults,
 * while the edited look lives in the document, so the tests write to both directly and expect the
 * controls to follow. A look is changed by copying it out, editing the copy and handing it back
 * through setLook. Pictures go in as files on disk, because choosing one starts from a path.
 */
#include "TALVORN/capture/editor/CaptureBuiltInStyles.h"
#include "TALVORN/capture/editor/CaptureLookControls.h"
#include "TALVORN/capture/editor/CaptureLookDocument.h"
#include "TALVORN/kit/KitSegmentedControl.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

// A PNG padded with trailing bytes to exactly `size` bytes: still a picture to every decoder.
QString pictureOfSize(const QString& folder, const QString& name, qint64 size) {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // A `size` below the encoded length gives a negative count, which QByteArray turns into no
    // padding, so the file would then be larger than asked for.
    bytes.append(QByteArray(size - bytes.size(), '\0'));
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // The QFile goes out of scope here, which flushes and closes it, so the caller gets a path
    // whose bytes are all on disk.
    return path;
}

class CaptureLookControlsTest : public ::testing::Test {
protected:
    // Zero padding makes the automatic change to 15 visible when a background picture is chosen.
    // It runs while the fixture is still being constructed, so it must not touch the members.
    ScreenshotFrame start() {
        ScreenshotFrame look;
        look.padding = 0;
        return look;
    }
    platform::FakeDefaults defaults;
    CaptureLookDocument document{start()};
    QString folder = testing::temporaryFolder();
};

TEST_F(CaptureLookControlsTest, SectionsOpenAndCloseByTheirTitles) {
    CaptureLookControls controls(document, defaults);
    for (const QString& title : CaptureLookControls::sectionTitles())
        EXPECT_FALSE(controls.isOpen(title));
    controls.toggle(QStringLiteral("Border"));
    controls.toggle(QStringLiteral("Shadow"));
    EXPECT_EQ(defaults.value(CaptureLookControls::openLooksKey)->toString(), QStringLiteral("Border,Shadow"));
    controls.toggle(QStringLiteral("Border"));
    EXPECT_EQ(defaults.value(CaptureLookControls::openLooksKey)->toString(), QStringLiteral("Shadow"));
    // Written past the controls, with an empty entry and a duplicate. isOpen has to read the
    // stored value afresh, and one toggle has to remove both copies of the title. The key must
    // still hold a value afterwards, as the next check dereferences it.
    defaults.setValue(CaptureLookControls::openLooksKey, QStringLiteral("Light,,Light"));
    EXPECT_TRUE(controls.isOpen(QStringLiteral("Light")));
    controls.toggle(QStringLiteral("Light"));
    EXPECT_EQ(defaults.value(CaptureLookControls::openLooksKey)->toString(), QString());
}

TEST_F(CaptureLookControlsTest, PicturesAreMeasuredAndRefusedWithOneMessage) {
    defaults.setValue(CaptureLookControls::openLooksKey, QStringLiteral("Colour & picture,Watermark"));
    CaptureLookControls controls(document, defaults);
    // The image fill is selected before there is a picture, so only the button that chooses one is
    // offered; Remove and Blur would have nothing to act on.
    ScreenshotFrame withImageFill = document.look();
    withImageFill.fill = CaptureBackgroundFill::image;
    document.setLook(withImageFill);
    EXPECT_TRUE(controls.shownControls().contains(QStringLiteral("Choose Picture…")));
    EXPECT_FALSE(controls.shownControls().contains(QStringLiteral("Remove")));
    EXPECT_FALSE(controls.shownControls().contains(QStringLiteral("Blur")));

    // The limit is inclusive: a file of exactly backgroundLimit bytes is taken and, further down,
    // one byte more is refused.
    controls.choosePicture(CaptureLookControls::Picture::background,
                           pictureOfSize(folder, QStringLiteral("exact.png"), CaptureLookControls::backgroundLimit));
    EXPECT_FALSE(controls.issue());
    ASSERT_TRUE(document.look().backgroundImage);
    EXPECT_EQ(document.look().backgroundImage->size(), CaptureLookControls::backgroundLimit);
    EXPECT_EQ(document.look().padding, 15) << "a picture needs room around the capture";
    EXPECT_TRUE(controls.shownControls().contains(QStringLiteral("Replace…")));
    EXPECT_TRUE(controls.shownControls().contains(QStringLiteral("Blur")));

    // A copy of the accepted bytes, to show that a refused picture leaves the earlier one in
    // place.
    const QByteArray kept = *document.look().backgroundImage;
    controls.choosePicture(CaptureLookControls::Picture::background,
                           pictureOfSize(folder, QStringLiteral("over.png"), CaptureLookControls::backgroundLimit + 1));
    EXPECT_EQ(controls.issue(), QStringLiteral("Use a picture smaller than 12 MB."));
    EXPECT_EQ(*document.look().backgroundImage, kept);
    // Far below the size limit and named like a PNG, yet refused for its content with the same
    // message as an oversized logo.
    QFile text(QDir(folder).filePath(QStringLiteral("notes.png")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("just words");
    // Closing flushes the buffered text; without it the controls could find an empty file.
    text.close();
    controls.choosePicture(CaptureLookControls::Picture::logo, text.fileName());
    EXPECT_EQ(controls.issue(), QStringLiteral("Use a picture smaller than 4 MB."));
    EXPECT_FALSE(document.look().watermarkImage);

    ScreenshotFrame padded = document.look();
    // Room that is already there is kept: 0 became 15 with the first picture, but 30 stays 30.
    padded.padding = 30;
    document.setLook(padded);
    controls.choosePicture(CaptureLookControls::Picture::background,
                           pictureOfSize(folder, QStringLiteral("small.png"), 2000));
    EXPECT_EQ(document.look().padding, 30);
    // Removing the picture also moves the fill back to the palette, so the look doesn't keep an
    // image fill without an image.
    controls.removePicture(CaptureLookControls::Picture::background);
    EXPECT_FALSE(document.look().backgroundImage);
    EXPECT_EQ(document.look().fill, CaptureBackgroundFill::palette);
}

TEST_F(CaptureLookControlsTest, FramesStraightenStylesAndMyStyle) {
    defaults.setValue(CaptureLookControls::openLooksKey,
                      QStringLiteral("Colour & picture,Browser frame,Shadow,Placement & tilt,Styles"));
    CaptureLookControls controls(document, defaults);
    ScreenshotFrame look = document.look();
    look.window = true;
    document.setLook(look);
    // Searches again on each call, so the test doesn't rely on a picker outliving a change of the
    // look. The cast gives both returns the same type, which the lambda's deduced return type
    // requires.
    const auto browserPicker = [&controls] {
        for (auto* picker : controls.findChildren<KitSegmentedControl*>())
            if (picker->accessibleName() == QStringLiteral("Browser frame"))
                return picker;
        return static_cast<KitSegmentedControl*>(nullptr);
    };
    ASSERT_NE(browserPicker(), nullptr);
    browserPicker()->setCurrentIndex(2);
    EXPECT_EQ(document.look().browser, CaptureBrowserFrame::dark);
    EXPECT_FALSE(document.look().window) << "a browser frame turns the window bar off";
    EXPECT_TRUE(controls.shownControls().contains(QStringLiteral("Address")));
    // Leaving the browser frame doesn't bring back the window bar that it turned off.
    browserPicker()->setCurrentIndex(0);
    EXPECT_FALSE(document.look().window);
    EXPECT_FALSE(controls.hasMyStyle());

    // Placement and tilt are mixed with a border and a shadow, to show that straighten resets only
    // the first group: scale 60 to 100, position 10 to 50, both rotations to 0.
    ScreenshotFrame moved = document.look();
    moved.imageScale = 60;
    moved.positionX = 10;
    moved.rotationZ = 45;
    moved.rotationX = 12;
    moved.borderWidth = 4;
    moved.shadow = true;
    document.setLook(moved);
    controls.straighten();
    EXPECT_EQ(document.look().imageScale, 100);
    EXPECT_EQ(document.look().positionX, 50);
    EXPECT_EQ(document.look().rotationZ, 0);
    EXPECT_EQ(document.look().rotationX, 0);
    EXPECT_EQ(document.look().borderWidth, 4);
    EXPECT_TRUE(document.look().shadow);

    // The saved style drops the picture and falls back to the palette fill, but keeps the
    // watermark text.
    controls.choosePicture(CaptureLookControls::Picture::background, pictureOfSize(folder, QStringLiteral("bg.png"), 3000));
    ScreenshotFrame marked = document.look();
    marked.watermark = QStringLiteral("ACME");
    document.setLook(marked);
    controls.saveMyStyle();
    ASSERT_TRUE(controls.hasMyStyle());
    const auto saved = ScreenshotFrame::fromJson(defaults.value(CaptureLookControls::savedStyleKey)->toByteArray());
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->fill, CaptureBackgroundFill::palette);
    EXPECT_FALSE(saved->backgroundImage);
    EXPECT_EQ(saved->watermark, QStringLiteral("ACME"));
    EXPECT_TRUE(document.look().backgroundImage) << "saving leaves the edited look alone";

    // A built-in style replaces the whole look, picture and watermark included, so the "ACME" seen
    // next can only have come from the saved style.
    const CaptureBuiltInStyle& midnight = captureBuiltInStyles()[1];
    controls.applyStyle(midnight.frame);
    EXPECT_FALSE(document.look().backgroundImage);
    EXPECT_TRUE(document.look().watermark.isEmpty());
    controls.useMyStyle();
    EXPECT_EQ(document.look().watermark, QStringLiteral("ACME"));
    EXPECT_FALSE(document.look().backgroundImage);
    // A stored style that doesn't parse must leave the current look untouched, not reset it.
    defaults.setValue(CaptureLookControls::savedStyleKey, QByteArray("{broken"));
    const ScreenshotFrame before = document.look();
    controls.useMyStyle();
    EXPECT_TRUE(document.look() == before);

    controls.resize(300, 1200);
    testing::writeShot(controls, QStringLiteral("capture-editor-style-inspector"));
}

} // namespace
} // namespace talvorn
