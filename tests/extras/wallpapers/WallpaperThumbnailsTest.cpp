// Thumbnails decoded from generated pictures (an orientation tag, a corrupt file, a header claiming
// an enormous picture) and the cache's two limits.
#include "TALVORN/extras/wallpapers/WallpaperController.h"
#include "TALVORN/extras/wallpapers/WallpaperThumbnails.h"

#include "platform/testing/FakeDefaults.h"
#include "tests/support/PictureFormats.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace talvorn {
namespace {

// The CRC-32 that PNG puts after each chunk, worked bit by bit: the register starts as all ones,
// is shifted right, and is inverted at the end. When the lowest bit is set, 0 - 1 wraps to all
// ones and lets the polynomial through; otherwise the mask is zero.
quint32 crc32Of(const QByteArray& bytes) {
    quint32 crc = 0xffffffffu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// PNG stores its integers high byte first: 100,000 is 0x000186A0 and gives 00 01 86 A0. The length
// 4 is passed because a zero byte would otherwise be taken as the end.
QByteArray bigEndian(quint32 value) {
    const char bytes[] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    return QByteArray(bytes, 4);
}

class WallpaperThumbnailsTest : public ::testing::Test {
protected:
    // EXPECT and not ASSERT, because ASSERT returns without a value and this must return the path.
    // The file is closed, and so flushed, when it goes out of scope.
    QString write(const QString& name, const QByteArray& bytes) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    // A picture whose left half is red and right half blue, so its orientation shows.
    QString picture(const QString& name, QSize size) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::blue);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width() / 2; ++x)
                image.setPixel(x, y, qRgb(255, 0, 0));
        // The format comes from the name's suffix, so this one helper writes both PNG and JPEG.
        QImageWriter writer(folder.filePath(name));
        EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
        return folder.filePath(name);
    }

    QTemporaryDir folder;
};

TEST_F(WallpaperThumbnailsTest, aThumbnailIsUprightWithinItsBoundAndABadFileGivesNothing) {
    // The longer side is brought to 520 and the shape is kept, so the height is 1000 × 520 / 2000
    // = 260.
    const QImage wide = decodeWallpaperThumbnail(picture(QStringLiteral("wide.png"), {2000, 1000}));
    EXPECT_EQ(wide.size(), QSize(520, 260));
    const QImage small = decodeWallpaperThumbnail(picture(QStringLiteral("small.png"), {100, 50}));
    EXPECT_EQ(small.size(), QSize(100, 50)) << "a small picture is not enlarged";

    // Stored 1000 × 600 and tagged to be turned a quarter clockwise (orientation 6, the way a camera
    // held upright writes it): upright it is 600 × 1000.
    QFile stored(picture(QStringLiteral("stored.jpg"), {1000, 600}));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    const QByteArray plain = stored.readAll();
    const QByteArray exif = QByteArray("Exif\0\0MM\0\x2a\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06\0\0\0\0\0\0", 32);
    // A JPEG segment's length counts its own two bytes: 32 + 2 = 34, written high byte first. The
    // segment goes right after the two-byte start marker, and the rest of the file follows
    // unchanged.
    const quint16 length = quint16(exif.size() + 2);
    const QByteArray tagged = plain.left(2) + QByteArray("\xff\xe1", 2) + QByteArray(1, char(length >> 8))
                              + QByteArray(1, char(length & 0xff)) + exif + plain.mid(2);
    const QString portrait = write(QStringLiteral("portrait.jpg"), tagged);
    // Checks the made file itself, so that a badly written tag is not mistaken for a decoder that
    // ignores orientation.
    ASSERT_EQ(QImageReader(portrait).transformation(), QImageIOHandler::TransformationRotate90) << "the tag is written";
    const QImage upright = decodeWallpaperThumbnail(portrait);
    // 600 × 1000 scaled by 0.52 is 312 × 520; without the turn it would be 520 × 312.
    ASSERT_EQ(upright.size(), QSize(312, 520));
    // Both samples sit well away from the seam at row 260 and ask only for more than 200, because
    // JPEG can shift colours a little.
    EXPECT_GT(qRed(upright.pixel(156, 60)), 200) << "turned clockwise, the stored left half is on top";
    EXPECT_GT(qBlue(upright.pixel(156, 460)), 200);

    // A header claiming 100,000 × 100,000 pixels is refused, not allocated.
    QByteArray header = QByteArray("IHDR") + bigEndian(100000) + bigEndian(100000) + QByteArray("\x08\x02\x00\x00\x00", 5);
    // 13 counts two 4-byte sizes and five more bytes but not the chunk name, while the checksum
    // covers the name too. It has to be right, or the file could be refused as damaged before its
    // size matters.
    const QByteArray huge = QByteArray("\x89PNG\r\n\x1a\n", 8) + bigEndian(13) + header + bigEndian(crc32Of(header));
    QFile valid(picture(QStringLiteral("valid.jpg"), {800, 600}));
    ASSERT_TRUE(valid.open(QIODevice::ReadOnly));
    const QByteArray jpeg = valid.readAll();
    for (const auto& [name, bytes] : {std::pair{QStringLiteral("notes.txt"), QByteArray("not a picture\n")},
                                      std::pair{QStringLiteral("cut.jpg"), jpeg.left(40)},
                                      std::pair{QStringLiteral("huge.png"), huge}}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(decodeWallpaperThumbnail(write(name, bytes)).isNull());
    }
    EXPECT_TRUE(decodeWallpaperThumbnail(folder.filePath(QStringLiteral("missing.png"))).isNull());
}

TEST_F(WallpaperThumbnailsTest, theCacheDropsTheLeastRecentlyUsedPastFourHundredOrFortyEightMebibytes) {
    WallpaperThumbnailCache cache;
    QImage tiny(4, 4, QImage::Format_ARGB32);
    tiny.fill(Qt::red);
    for (int i = 0; i < 400; ++i)
        cache.insert(QString::number(i), tiny);
    // This look-up must come before the 401st insert: find() counts as a use, so "1" and not "0"
    // is then the oldest.
    EXPECT_FALSE(cache.find(QStringLiteral("0")).isNull()) << "used again: now the most recent";
    cache.insert(QStringLiteral("400"), tiny);
    EXPECT_EQ(cache.count(), 400);
    EXPECT_TRUE(cache.find(QStringLiteral("1")).isNull()) << "the least recently used went";
    EXPECT_FALSE(cache.find(QStringLiteral("0")).isNull());
    // Inserting a held path again must not count its cost twice: 400 images of 4 × 4 pixels at 4
    // bytes each are 400 × 64.
    cache.insert(QStringLiteral("0"), tiny);
    EXPECT_EQ(cache.count(), 400) << "a path is held once";
    EXPECT_EQ(cache.cost(), 400 * 64);

    WallpaperThumbnailCache bytes;
    QImage tile(520, 520, QImage::Format_ARGB32); // 1,081,600 bytes: 46 of them fit in 48 MiB
    tile.fill(Qt::blue);
    for (int i = 0; i < 47; ++i)
        bytes.insert(QString::number(i), tile);
    // 46 tiles take 49,753,600 of the 50,331,648 bytes; a 47th would make 50,835,200, so "0" is
    // dropped.
    EXPECT_EQ(bytes.count(), 46);
    EXPECT_LE(bytes.cost(), WallpaperThumbnailCache::maximumCost);
    EXPECT_TRUE(bytes.find(QStringLiteral("0")).isNull());
    EXPECT_FALSE(bytes.find(QStringLiteral("46")).isNull());
    // 4000 × 4000 × 4 is 64,000,000 bytes, more than the budget even with the cache empty.
    bytes.insert(QStringLiteral("whole"), QImage(4000, 4000, QImage::Format_ARGB32));
    EXPECT_TRUE(bytes.find(QStringLiteral("whole")).isNull()) << "larger than the whole budget: not held";
    EXPECT_EQ(bytes.count(), 46) << "and nothing was pushed out for it";
}

TEST_F(WallpaperThumbnailsTest, theControllerDecodesOnceAndTriesAFailedPictureAgain) {
    platform::FakeDefaults defaults;
    WallpaperController wallpapers({defaults});
    const QString path = picture(QStringLiteral("wide.png"), {2000, 1000});
    // An empty optional means the callback has not run, which a null image, the sign of a failed
    // decode, could not tell.
    std::optional<QImage> first;
    wallpapers.thumbnail(path, [&](const QImage& image) { first = image; });
    EXPECT_FALSE(first) << "decoded in the background";
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return first.has_value(); }, 30000));
    EXPECT_EQ(first->size(), QSize(520, 260));
    std::optional<QImage> second;
    wallpapers.thumbnail(path, [&](const QImage& image) { second = image; });
    ASSERT_TRUE(second) << "served from the cache at once";
    // Equal cache keys mean both images share the same pixel data, so the picture was decoded
    // once.
    EXPECT_EQ(second->cacheKey(), first->cacheKey());

    const QString text = write(QStringLiteral("notes.jpg"), "not a picture\n");
    std::optional<QImage> failed;
    wallpapers.thumbnail(text, [&](const QImage& image) { failed = image; });
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return failed.has_value(); }, 30000));
    EXPECT_TRUE(failed->isNull());
    EXPECT_EQ(wallpapers.thumbnails().count(), 1) << "nothing held for it";
    // Once it is a picture, the next request decodes it.
    QFile::remove(text);
    // The path is the one that just failed, so a remembered failure would show here.
    picture(QStringLiteral("notes.jpg"), {300, 200});
    std::optional<QImage> again;
    wallpapers.thumbnail(text, [&](const QImage& image) { again = image; });
    EXPECT_FALSE(again) << "not answered from the cache";
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return again.has_value(); }, 30000));
    EXPECT_EQ(again->size(), QSize(300, 200));
    EXPECT_EQ(wallpapers.thumbnails().count(), 2);
}

TEST(WallpaperThumbnailFormatsTest, EveryPictureFormatKeepsItsColour) {
    const QString folder = testing::temporaryFolder();
    for (const testing::PictureFormat& picture : testing::pictureFormats()) {
        // Puts the format's name into each failure below, since the same checks run for every
        // format.
        SCOPED_TRACE(picture.name);
        const QImage thumbnail = decodeWallpaperThumbnail(picture.write(folder));
        EXPECT_LE(std::max(thumbnail.width(), thumbnail.height()), wallpaperThumbnailSide);
        testing::expectOneColour(thumbnail, picture.expected());
    }
}

} // namespace
} // namespace talvorn
