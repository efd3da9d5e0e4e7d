#include "tests/clipboard/controller/ClipboardControllerFixture.h"

#include "TALVORN/clipboard/sheets/ClipboardPicture.h"
#include "TALVORN/clipboard/sheets/ClipboardPictureLoader.h"
#include "tests/support/PictureFormats.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QImageWriter>
#include <QLabel>

namespace talvorn {
namespace {

using namespace talvorn::testing;

QWidget* pictureView(const QImage& picture, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("picture"));
    label->setPixmap(QPixmap::fromImage(picture));
    return label;
}

QWidget* placeholderView(QWidget* parent) {
    auto* label = new QLabel(QStringLiteral("photo"), parent);
    label->setObjectName(QStringLiteral("placeholder"));
    return label;
}

class ClipboardPictureTest : public ClipboardControllerFixture {
protected:
    void SetUp() override { ClipboardPictureLoader::clearCache(); }
    void TearDown() override { ClipboardPictureLoader::clearCache(); }

    // Copies a picture elsewhere and answers its record.
    ClipboardImage copyPicture(int width, int height, QColor colour = Qt::blue) {
        board.copyElsewhere(platform::Pasteboard::Item{{{QStringLiteral("image/png"), pngBytes(width, height, colour)}}});
        tick();
        const ClipboardImage* image = controller->library().entries.last().payload.asImage();
        EXPECT_TRUE(image);
        return image ? *image : ClipboardImage{};
    }
    static std::unique_ptr<ClipboardPicture> show(const ClipboardImage& image, bool thumbnail) {
        auto view = std::make_unique<ClipboardPicture>(image, thumbnail, pictureView, placeholderView);
        view->resize(200, 200);
        view->show();
        return view;
    }
    static bool settled(const ClipboardPicture& view) {
        return waitUntil([&] { return !view.isLoading(); });
    }
};

TEST_F(ClipboardPictureTest, withoutAnImageSourceThePlaceholderStays) {
    // No controller has switched history on in this process (or it is gone).
    ASSERT_EQ(ClipboardController::pictureSource(), nullptr);
    const ClipboardImage image = ClipboardImage::fromPNG(pngBytes(40, 30), 40, 30);
    for (const bool thumbnail : {true, false}) {
        auto view = show(ClipboardImage{image.digest, image.byteCount, 40, 30, std::nullopt}, thumbnail);
        ASSERT_TRUE(settled(*view));
        EXPECT_FALSE(view->shownPicture());
        EXPECT_TRUE(view->findChild<QWidget*>(QStringLiteral("placeholder")));
    }
}

TEST_F(ClipboardPictureTest, thumbnailIsBoundedAndSharedThroughTheCache) {
    startWatching();
    const ClipboardImage image = copyPicture(640, 320);
    const int decodes = ClipboardPictureLoader::thumbnailDecodes();
    auto first = show(image, true);
    EXPECT_TRUE(first->findChild<QWidget*>(QStringLiteral("placeholder"))) << "placeholder while loading";
    ASSERT_TRUE(settled(*first));
    ASSERT_TRUE(first->shownPicture());
    EXPECT_EQ(first->shownPicture()->size(), QSize(160, 80));
    writeShot(*first, QStringLiteral("clipboard-picture-thumbnail"));

    // A second row of the same record shows the cached thumbnail at once and decodes nothing again.
    auto second = std::make_unique<ClipboardPicture>(image, true, pictureView, placeholderView);
    ASSERT_TRUE(second->shownPicture());
    EXPECT_EQ(second->shownPicture()->size(), QSize(160, 80));
    second->show();
    ASSERT_TRUE(settled(*second));
    EXPECT_EQ(ClipboardPictureLoader::thumbnailDecodes(), decodes + 1);
}

TEST_F(ClipboardPictureTest, fullPictureIsNotCachedAndLoadsAgainWhenShownAgain) {
    startWatching();
    const ClipboardImage image = copyPicture(300, 200);
    auto view = show(image, false);
    ASSERT_TRUE(settled(*view));
    ASSERT_TRUE(view->shownPicture());
    EXPECT_EQ(view->shownPicture()->size(), QSize(300, 200));
    EXPECT_FALSE(ClipboardPictureLoader::cachedThumbnail(image.digest));
    view->hide();
    view->show();
    // A small picture can be read and decoded again before this line on a fast pool; while it is
    // not, the view says it is loading.
    if (!view->isLoading()) {
        EXPECT_TRUE(view->shownPicture());
    }
    ASSERT_TRUE(settled(*view));
    EXPECT_TRUE(view->shownPicture());
    EXPECT_FALSE(ClipboardPictureLoader::cachedThumbnail(image.digest));
}

TEST_F(ClipboardPictureTest, aNewRecordKeepsThePreviousPictureUntilItsOwnArrives) {
    startWatching();
    const ClipboardImage red = copyPicture(100, 50, Qt::red);
    const ClipboardImage green = copyPicture(50, 100, Qt::green);
    auto view = show(red, true);
    ASSERT_TRUE(settled(*view));
    ASSERT_TRUE(view->shownPicture());
    view->setImage(green);
    // A small picture can be decoded before this line on a fast pool; while it is not, the previous
    // picture stays.
    if (view->isLoading()) {
        ASSERT_TRUE(view->shownPicture());
        EXPECT_EQ(view->shownPicture()->size(), QSize(100, 50));
    }
    ASSERT_TRUE(settled(*view));
    EXPECT_EQ(view->shownPicture()->size(), QSize(50, 100));

    // A record whose bytes cannot be read brings the placeholder back.
    ClipboardImage missing = green;
    missing.digest = QString(64, u'0');
    view->setImage(missing);
    ASSERT_TRUE(settled(*view));
    EXPECT_FALSE(view->shownPicture());
    EXPECT_TRUE(view->findChild<QWidget*>(QStringLiteral("placeholder")));
}

TEST_F(ClipboardPictureTest, decoderAppliesOrientationAndNeverEnlarges) {
    // A landscape 320 by 200 picture flagged to be turned a quarter: upright it is portrait.
    QImage landscape(320, 200, QImage::Format_RGB32);
    landscape.fill(Qt::white);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    ASSERT_TRUE(writer.write(landscape));
    const auto upright = ClipboardPictureLoader::decodeThumbnail(jpeg);
    ASSERT_TRUE(upright);
    EXPECT_EQ(upright->size(), QSize(100, 160));

    const auto small = ClipboardPictureLoader::decodeThumbnail(pngBytes(40, 90));
    ASSERT_TRUE(small);
    EXPECT_EQ(small->size(), QSize(40, 90));
    EXPECT_FALSE(ClipboardPictureLoader::decodeThumbnail(QByteArrayLiteral("\x89PNG damaged")));
    EXPECT_FALSE(ClipboardPictureLoader::decodeImage(QByteArrayLiteral("\x89PNG damaged")));
}

TEST(ClipboardPictureDecodingTest, EveryPictureFormatKeepsItsColourInTheThumbnailAndThePicture) {
    const QString folder = testing::temporaryFolder();
    for (const testing::PictureFormat& picture : testing::pictureFormats()) {
        SCOPED_TRACE(picture.name);
        const QByteArray bytes = picture.bytes(folder);
        const auto thumbnail = ClipboardPictureLoader::decodeThumbnail(bytes);
        ASSERT_TRUE(thumbnail.has_value());
        EXPECT_LE(std::max(thumbnail->width(), thumbnail->height()), ClipboardPictureLoader::thumbnailEdge);
        testing::expectOneColour(*thumbnail, picture.expected());
        // The whole picture is scaled by the sheet that shows it.
        const auto whole = ClipboardPictureLoader::decodeImage(bytes);
        ASSERT_TRUE(whole.has_value());
        testing::expectOneColour(whole->scaled(120, 75, Qt::KeepAspectRatio, Qt::SmoothTransformation),
                                 picture.expected());
    }
}

} // namespace
} // namespace talvorn
