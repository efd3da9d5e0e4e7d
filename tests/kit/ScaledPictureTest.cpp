/*
 * Checks that pictures keep their size and colour when read through ScaledPicture or scaled from a
 * loaded image. A parameterized test writes one sample per supplied format, then reads it back at
 * several sizes; a separate test covers input that cannot be decoded, which has to come out as a
 * null image.
 */
#include "TALVORN/kit/ScaledPicture.h"

#include "tests/support/PictureFormats.h"
#include "tests/support/TestSupport.h"

#include <QImageReader>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

class ScaledPictureFormatTest : public ::testing::TestWithParam<testing::PictureFormat> {};

TEST_P(ScaledPictureFormatTest, ReadAndScaledKeepThePicturesColourInAPlainFormat) {
    const testing::PictureFormat& picture = GetParam();
    const QString path = picture.write(testing::temporaryFolder());
    ASSERT_FALSE(path.isEmpty());
    const QColor colour = picture.expected();
    // QSize() is invalid and means no scaling, so the picture's own size is expected.
    for (const QSize size : {QSize(176, 110), QSize(33, 7), QSize(), picture.size}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        // A new reader each round, since reading moves a reader on through its file.
        QImageReader reader(path);
        const QImage read = ScaledPicture::read(reader, size);
        ASSERT_FALSE(read.isNull());
        EXPECT_EQ(read.size(), size.isValid() ? size : picture.size);
        EXPECT_TRUE(read.format() == QImage::Format_RGB32 ||
                    read.format() == QImage::Format_ARGB32_Premultiplied);
        testing::expectOneColour(read, colour);
    }

    const QImage whole(path);
    ASSERT_FALSE(whole.isNull());
    const QImage small = ScaledPicture::scaled(whole, QSize(96, 96), Qt::KeepAspectRatio);
    // Rounding may take a thin side to 0: 400x1 fitted into 96x96 gives 96x0, which must become
    // 96x1.
    EXPECT_EQ(small.size(), picture.size.scaled(96, 96, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    testing::expectOneColour(small, colour);
    EXPECT_TRUE(ScaledPicture::scaled(whole, QSize(0, 10)).isNull());
}

INSTANTIATE_TEST_SUITE_P(PicturesAUserMeets, ScaledPictureFormatTest,
                         ::testing::ValuesIn(testing::pictureFormats()), testing::pictureFormatName);

TEST(ScaledPictureTest, AnUnreadableFileGivesANullPicture) {
    const QString path = QDir(testing::temporaryFolder()).filePath(QStringLiteral("Broken.png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A PNG signature with no valid chunks after it, so the format is recognised but decoding
    // fails.
    file.write("\x89PNG\r\n\x1a\nnot a picture");
    file.close();
    QImageReader reader(path);
    EXPECT_TRUE(ScaledPicture::read(reader, QSize(40, 30)).isNull());
    EXPECT_TRUE(ScaledPicture::normalized(QImage()).isNull());
}

} // namespace
} // namespace talvorn
