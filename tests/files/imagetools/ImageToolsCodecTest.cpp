/*
 * Checks the image codec on pictures built in memory: inspection of raw bytes, decoding to a
 * bounded size, encoding, and the full preparation from source bytes to output. The helpers at the
 * top draw one simple picture, encode it with Qt and splice blocks or changed bytes into the
 * result, so a test can tag or damage a file at a known offset. The tests then compare sizes,
 * error kinds, header bytes and a few chosen pixels, with loose limits where a format is lossy.
 * They share no changing state, so each can run alone.
 */
#include "TALVORN/output/ImageTools.h"

#include "TALVORN/files/imagetools/PreparedImage.h"
#include "TALVORN/output/ImageHeif.h"
#include "tests/support/PictureFormats.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <gtest/gtest.h>

namespace talvorn {
namespace {

// A quality below zero leaves the writer at its own default. A failed write is recorded with
// EXPECT, as ASSERT cannot be used in a function that returns a value, so the test goes on with
// whatever bytes were written.
QByteArray written(const QImage& image, const char* format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0)
        writer.setQuality(quality);
    EXPECT_TRUE(writer.write(image)) << format;
    return bytes;
}

// Only the top-left quarter is red, so a turn or mirroring moves it to another corner, where a
// single pixel can show it. The rest is white, or fully clear with seeThrough. Halves round down:
// at 37 by 21 the red block is 18 by 10.
QImage picture(int width, int height, bool seeThrough = false)
{
    QImage image(width, height, seeThrough ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.fill(seeThrough ? QColor(0, 0, 0, 0) : QColor(Qt::white));
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height / 2, QColor(200, 30, 40));
    return image;
}

// A JPEG carrying an EXIF block, put in just after the start-of-image marker.
QByteArray withExif(const QByteArray& jpeg, const QByteArray& tiff)
{
    // The explicit size keeps the two zero bytes, at which a plain C string would end.
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment = QByteArray::fromHex("ffe1");
    // The segment length counts its own two bytes but not the marker, hence the + 2, and goes high
    // byte first. A 26-byte TIFF block makes a payload of 32 and a length of 34, stored as 00 22.
    // Two bytes hold at most 65,535, so the payload may not exceed 65,533.
    segment += char((payload.size() + 2) >> 8);
    segment += char((payload.size() + 2) & 0xff);
    segment += payload;
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// A minimal JPEG carrying an EXIF orientation.
QByteArray withOrientation(const QByteArray& jpeg, quint16 orientation)
{
    // The header declares little-endian order and puts the directory at offset 8, right behind
    // itself. That is why the orientation goes low byte first below: 6 becomes 06 00, and two of
    // the padding bytes fill up its four-byte value field.
    QByteArray tiff("II*\0\x08\0\0\0", 8);
    tiff += QByteArray("\x01\0", 2);                         // one entry
    tiff += QByteArray("\x12\x01\x03\0\x01\0\0\0", 8);       // orientation, SHORT, count 1
    tiff += char(orientation & 0xff);
    tiff += char(orientation >> 8);
    tiff += QByteArray("\0\0\0\0\0\0", 6);                   // value padding, next directory 0
    return withExif(jpeg, tiff);
}

// A PNG's IHDR with its bit depth changed to 16 (the CRC is left stale: the chunk walk reads no CRC).
QByteArray sixteenBit(QByteArray png)
{
    // The signature, the chunk's length and type, and the width and height take 8 bytes each,
    // which puts the bit depth at offset 24. The parameter is a copy, so the caller's bytes stay
    // unchanged.
    png[8 + 8 + 8] = char(16);
    return png;
}

// The length goes high byte first and counts the data alone, not the type or the checksum. Four
// zero bytes stand in the checksum's place, so the result suits only a reader that does not verify
// it. The cut at 33 is the 8-byte signature plus an IHDR chunk of 4 + 4 + 13 + 4 bytes.
QByteArray withChunk(const QByteArray& png, const QByteArray& type, const QByteArray& data)
{
    QByteArray chunk;
    const quint32 n = quint32(data.size());
    chunk += char(n >> 24);
    chunk += char(n >> 16);
    chunk += char(n >> 8);
    chunk += char(n);
    chunk += type + data + QByteArray(4, '\0');
    return png.left(33) + chunk + png.mid(33); // after the signature and IHDR
}

// One-pixel GIFs written by hand, as Qt has no GIF writer; the see-through one marks its only colour clear.
const QByteArray opaqueGif = QByteArray::fromHex("47494638396101000100800000ff00000000002c00000000010001000002024401003b");
const QByteArray clearGif = QByteArray::fromHex("47494638396101000100800000ff000000000021f90401000000002c00000000010001000002024401003b");

TEST(ImageToolsCodecTest, StrictModeRefusesWhatTheAnyFormatModeTakes)
{
    const QByteArray png = written(picture(40, 30), "png");
    struct Case {
        const char* label;
        QByteArray bytes;
        bool strictAccepts;
        bool anyAccepts;
    };
    // The truncated PNG loses its last 12 bytes, which are the whole IEND chunk: its pixel data is
    // intact, yet both modes must refuse it as incomplete.
    const Case cases[] = {
        {"plain PNG", png, true, true},
        {"plain JPEG", written(picture(40, 30), "jpeg"), true, true},
        {"animated PNG", withChunk(png, "acTL", QByteArray(8, '\0')), false, true},
        {"PQ cICP", withChunk(png, "cICP", QByteArray::fromHex("01100001")), false, true},
        {"GIF", opaqueGif, false, true},
        {"BMP", written(picture(40, 30), "bmp"), false, true},
        {"TIFF", written(picture(40, 30), "tiff"), false, true},
        {"truncated PNG", png.left(png.size() - 12), false, false},
        {"text", "not a picture at all", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ImageTools::inspectImageData(c.bytes, false).has_value(), c.strictAccepts) << c.label;
        EXPECT_EQ(ImageTools::inspectImageData(c.bytes, true).has_value(), c.anyAccepts) << c.label;
    }
    // The plain PNG passes strict mode above, so here the changed depth alone causes the refusal.
    EXPECT_FALSE(ImageTools::inspectImageData(sixteenBit(png), false));

    // A GIF is not kept as a GIF: the format falls to JPEG when the picture is opaque, and to PNG
    // when it has clear pixels, which a JPEG cannot hold.
    const auto gif = ImageTools::inspectImageData(opaqueGif, true);
    ASSERT_TRUE(gif);
    EXPECT_EQ(gif->kind, "GIF");
    EXPECT_EQ(gif->keptFormat, ImageToolFormat::jpeg);
    const auto seeThroughGif = ImageTools::inspectImageData(clearGif, true);
    ASSERT_TRUE(seeThroughGif);
    EXPECT_EQ(seeThroughGif->keptFormat, ImageToolFormat::png);
    EXPECT_EQ(ImageTools::inspectImageData(png, true)->kind, "PNG");
}

TEST(ImageToolsCodecTest, SizeLimitsAreLimitsNotUnsupportedPictures)
{
    using Kind = ImageToolError::Kind;
    struct Case {
        int width, height;
        std::optional<Kind> failure;
    };
    // Two limits meet here, the longer edge and the pixel count. 24,000 by 1,000 and 6,000 by
    // 4,000 both hold 24 million pixels and pass. 24,001 by 1 fails on its edge alone, and 5,000
    // by 5,000 on its 25 million pixels.
    const Case cases[] = {
        {24'000, 1'000, std::nullopt}, {24'001, 1, Kind::limit}, {6'000, 4'000, std::nullopt},
        {5'000, 5'000, Kind::limit},
    };
    for (const Case& c : cases) {
        // One bit per pixel keeps even the 24-million-pixel pictures at about 3 MB of memory.
        QImage image(c.width, c.height, QImage::Format_Mono);
        image.fill(0);
        const auto inspected = ImageTools::inspectImageData(written(image, "png"), true);
        if (c.failure) {
            ASSERT_FALSE(inspected) << c.width << "x" << c.height;
            EXPECT_EQ(inspected.error().kind, *c.failure) << c.width << "x" << c.height;
        } else {
            EXPECT_TRUE(inspected) << c.width << "x" << c.height;
        }
    }
    QByteArray big = written(picture(8, 8), "png");
    // Dropping the IEND chunk and filling up with zeros gives a PNG that is incomplete at either
    // length. One byte over the limit must be refused for its size; exactly at the limit it must
    // get past that check and fail as unsupported. The two error kinds tell which check refused
    // it.
    const QByteArray padded = big.left(big.size() - 12) + QByteArray(ImageTools::inspectionByteLimit, '\0');
    const auto over = ImageTools::inspectImageData(padded.left(ImageTools::inspectionByteLimit + 1), true);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().kind, Kind::limit);
    const auto at = ImageTools::inspectImageData(padded.left(ImageTools::inspectionByteLimit), true);
    ASSERT_FALSE(at);
    EXPECT_EQ(at.error().kind, Kind::unsupported) << "exactly 32 MiB is inspected (and found incomplete)";
}

TEST(ImageToolsCodecTest, OrientationsTurnTheSizeAndTheDecodedPixels)
{
    const QByteArray jpeg = written(picture(40, 30), "jpeg", 95);
    for (quint16 orientation = 1; orientation <= 8; ++orientation) {
        const auto inspected = ImageTools::inspectImageData(withOrientation(jpeg, orientation), false);
        ASSERT_TRUE(inspected) << orientation;
        // Orientations 5 to 8 swap the axes, so 40 by 30 is reported as 30 by 40. The decoded
        // picture must have the size that inspection announced.
        const bool turned = orientation >= 5;
        EXPECT_EQ(inspected->width, turned ? 30 : 40) << orientation;
        EXPECT_EQ(inspected->height, turned ? 40 : 30) << orientation;
        const auto decoded = ImageTools::decodeImageThumbnail(withOrientation(jpeg, orientation), 0);
        ASSERT_TRUE(decoded) << orientation;
        EXPECT_EQ(decoded->size(), QSize(int(inspected->width), int(inspected->height))) << orientation;
    }
    // Orientation 6 turns clockwise: the red top-left quarter lands top-right.
    const auto six = ImageTools::decodeImageThumbnail(withOrientation(jpeg, 6), 0);
    ASSERT_TRUE(six);
    // The red block of 20 by 15 covers x 15 to 29 and y 0 to 19 once turned, so (25, 5) lies
    // inside it. Unturned, that point is white. White has a high red value too, so only the green
    // check tells them apart.
    EXPECT_GT(QColor(six->pixel(25, 5)).red(), 150);
    EXPECT_LT(QColor(six->pixel(25, 5)).green(), 100);
    // Orientations end at 8. A value beyond that makes the file refused even in the wider mode,
    // not read as upright.
    EXPECT_FALSE(ImageTools::inspectImageData(withOrientation(jpeg, 9), true));
}

// Offsets and lengths near 2^32 must not wrap a bounds check back inside the buffer: each block is
// read as saying nothing (an upright JPEG) or refused (a PNG), never read past its end.
TEST(ImageToolsCodecTest, OffsetsAndLengthsNear32BitsStayInsideTheBuffer)
{
    const QByteArray jpeg = written(picture(40, 30), "jpeg", 95);
    // In 32 bits 0xffffffff + 2 is 1, so a wrapped end would seem to lie inside the block. The
    // last two cases fail without wrapping: 65,535 entries are announced with two bytes left, and
    // a two-byte entry count at offset 9 needs one byte more than the block's 10.
    const struct {
        const char* label;
        QByteArray tiff;
    } exifCases[] = {
        {"directory at 2^32 - 1", QByteArray::fromHex("4949 2a00 ffffffff 0000")},
        {"directory at 2^32 - 2", QByteArray::fromHex("4949 2a00 feffffff 0000")},
        {"big-endian directory at 2^32 - 1", QByteArray::fromHex("4d4d 002a ffffffff 0000")},
        {"entries running past the end", QByteArray::fromHex("4949 2a00 08000000 ffff 1201")},
        {"directory one past the end", QByteArray::fromHex("4949 2a00 09000000 0100")},
    };
    for (const auto& c : exifCases) {
        const auto inspected = ImageTools::inspectImageData(withExif(jpeg, c.tiff), false);
        ASSERT_TRUE(inspected) << c.label;
        EXPECT_EQ(QSize(int(inspected->width), int(inspected->height)), QSize(40, 30)) << c.label;
    }

    const QByteArray png = written(picture(8, 8), "png");
    // A chunk takes 12 bytes besides its data. 0xfffffff4 + 12 is exactly 2^32, which is 0 in 32
    // bits, so a wrapped walk would not move on at all.
    for (const QByteArray& length : {QByteArray::fromHex("ffffffff"), QByteArray::fromHex("fffffff4"),
                                     QByteArray::fromHex("fffffff0")}) {
        QByteArray chunk = length + "tEXt" + QByteArray(8, 'x');
        EXPECT_FALSE(ImageTools::inspectImageData(png.left(33) + chunk + png.mid(33), true)) << length.toHex().constData();
    }
}

TEST(ImageToolsCodecTest, DecodingIsBoundedNeverEnlargedAndFlattensOnRequest)
{
    const QByteArray png = written(picture(400, 200, true), "png");
    // The bound applies to the longer edge, so 400 by 200 at 100 gives 100 by 50. Zero means no
    // bound, and a bound above the picture's own size leaves it as it is.
    EXPECT_EQ(ImageTools::decodeImageThumbnail(png, 100)->size(), QSize(100, 50));
    EXPECT_EQ(ImageTools::decodeImageThumbnail(png, 0)->size(), QSize(400, 200));
    EXPECT_EQ(ImageTools::decodeImageThumbnail(png, 5000)->size(), QSize(400, 200));
    const auto kept = ImageTools::decodeImageThumbnail(png, 0);
    // The far corner is clear in the source, so it shows what the background choice does: alpha
    // stays 0 without one, and otherwise the pixel takes the chosen colour. The opaque corner at
    // (0, 0) must keep its red of 200 whatever lies behind it.
    EXPECT_EQ(qAlpha(kept->pixel(399, 199)), 0);
    const auto white = ImageTools::decodeImageThumbnail(png, 0, ImageToolBackground::white);
    EXPECT_FALSE(white->hasAlphaChannel());
    EXPECT_EQ(white->pixel(399, 199), qRgb(255, 255, 255));
    const auto black = ImageTools::decodeImageThumbnail(png, 0, ImageToolBackground::black);
    EXPECT_EQ(black->pixel(399, 199), qRgb(0, 0, 0));
    EXPECT_EQ(QColor(black->pixel(0, 0)).red(), 200);
}

TEST(ImageToolsCodecTest, AThumbnailPNGKeepsEveryPixelAndAlphaOnlyWhereThereIsSome)
{
    for (const bool seeThrough : {false, true}) {
        SCOPED_TRACE(seeThrough);
        const QImage source = picture(37, 21, seeThrough);
        const QByteArray png = ImageTools::thumbnailPNG(source);
        ASSERT_TRUE(ImageTools::isStillPNG(png));
        const QImage back = QImage::fromData(png, "png");
        ASSERT_EQ(back.size(), source.size());
        EXPECT_EQ(back.hasAlphaChannel(), seeThrough);
        // The decoded picture may use another pixel layout, so both sides go to one format first.
        // As PNG is lossless, the pixels must then match exactly, clear ones included.
        const QImage expected = source.convertToFormat(QImage::Format_ARGB32);
        const QImage got = back.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < source.height(); ++y)
            for (int x = 0; x < source.width(); ++x)
                ASSERT_EQ(got.pixel(x, y), expected.pixel(x, y)) << x << "," << y;
    }
    // A null picture gives empty bytes, not a file without pixels.
    EXPECT_TRUE(ImageTools::thumbnailPNG(QImage()).isEmpty());
}

TEST(ImageToolsCodecTest, EveryWritableFormatRoundTripsWithoutMetadataInSRGB)
{
    // setColorSpace only labels the pixels as Display P3 and leaves their values alone, so any
    // conversion has to happen in the encoder. The text is a marker whose bytes must not turn up
    // in the output.
    QImage tagged = picture(64, 48, true);
    tagged.setText("Comment", "secret location");
    tagged.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    for (const ImageToolFormat format : availableImageToolFormats()) {
        // This value names no encoder: it asks to keep the source's format, which bare pixels do
        // not have. Encoding to it is an error, checked after the loop.
        if (format == ImageToolFormat::original)
            continue;
        const auto bytes = ImageTools::encodeImageData(tagged, format, 80);
        ASSERT_TRUE(bytes) << rawValue(format).toStdString();
        EXPECT_EQ(ImageTools::sniffType(*bytes), typeIdentifier(format)) << rawValue(format).toStdString();
        EXPECT_FALSE(bytes->contains("secret location")) << rawValue(format).toStdString();
        EXPECT_FALSE(bytes->contains("Exif")) << rawValue(format).toStdString();
        const auto back = ImageTools::decodeImageThumbnail(*bytes, 0);
        ASSERT_TRUE(back) << rawValue(format).toStdString();
        EXPECT_EQ(back->size(), QSize(64, 48));
        const QImage raw = QImage::fromData(*bytes);
        // A file without a profile passes too, as untagged pictures are commonly read as sRGB.
        EXPECT_TRUE(!raw.colorSpace().isValid() || raw.colorSpace() == QColorSpace(QColorSpace::SRgb))
            << rawValue(format).toStdString() << ": the wide-gamut profile is converted away";
    }
    EXPECT_EQ(ImageTools::encodeImageData(tagged, ImageToolFormat::original, 80).error().kind,
              ImageToolError::Kind::encode);
    // A lower quality makes a smaller JPEG; PNG ignores it.
    EXPECT_LT(ImageTools::encodeImageData(picture(300, 300), ImageToolFormat::jpeg, 10)->size(),
              ImageTools::encodeImageData(picture(300, 300), ImageToolFormat::jpeg, 100)->size());
    EXPECT_EQ(*ImageTools::encodeImageData(picture(300, 300), ImageToolFormat::png, 10),
              *ImageTools::encodeImageData(picture(300, 300), ImageToolFormat::png, 100));
}

// A PNG made from an opaque picture has no see-through channel (colour type 2 in its header, not 6),
// whatever the picture was decoded into; a see-through one keeps its channel.
TEST(ImageToolsCodecTest, AnOpaquePictureBecomesAPNGWithoutAnAlphaChannel)
{
    // All three channels are equal, yet the prepared PNG must still have colour type 2, not a
    // grayscale type.
    QImage gray(300, 200, QImage::Format_RGB32);
    for (int y = 0; y < gray.height(); ++y)
        for (int x = 0; x < gray.width(); ++x)
            gray.setPixel(x, y, qRgb((x * 7 + y) % 256, (x * 7 + y) % 256, (x * 7 + y) % 256));
    struct Case {
        const char* name;
        QByteArray source;
        char colourType;
    };
    const QList<Case> cases{
        {"opaque JPEG", written(picture(400, 300), "jpeg"), 2},
        {"opaque BMP", written(picture(400, 300), "bmp"), 2},
        {"gray PNG", written(gray, "png"), 2},
        {"see-through PNG", written(picture(400, 300, true), "png"), 6},
    };
    ImageToolOptions options;
    options.format = ImageToolFormat::png;
    options.background = ImageToolBackground::preserve;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto made = prepareImage(c.source, options);
        ASSERT_TRUE(made) << made.error().message.toStdString();
        // The colour type sits at 8 + 4 + 4 + 4 + 4 + 1 = 25. This check ends the test before at()
        // could read past a short result.
        ASSERT_GT(made->data.size(), 26);
        // The IHDR chunk follows the 8-byte signature: length, type, width, height, depth, colour type.
        EXPECT_EQ(made->data.mid(12, 4), QByteArray("IHDR"));
        EXPECT_EQ(made->data.at(25), c.colourType);
    }
}

TEST(ImageToolsCodecTest, PreparingResolvesFormatAndBackgroundAndChecksTheOutput)
{
    using Kind = ImageToolError::Kind;
    const QByteArray seeThrough = written(picture(800, 400, true), "png");
    const QByteArray opaque = written(picture(800, 400), "bmp");

    ImageToolOptions options;
    // Untouched options lead to a JPEG at quality 85, as the flattened result below shows. A JPEG
    // has no alpha, so a see-through picture is refused until a background is chosen.
    const auto refused = prepareImage(seeThrough, options);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, Kind::alpha);

    options.background = ImageToolBackground::white;
    options.maximumEdge = 200;
    const auto flattened = prepareImage(seeThrough, options);
    ASSERT_TRUE(flattened);
    EXPECT_EQ(ImageTools::sniffType(flattened->data), "public.jpeg");
    EXPECT_EQ(QSize(int(flattened->width), int(flattened->height)), QSize(200, 100));
    EXPECT_EQ(flattened->quality, 85);
    const auto thumb = ImageTools::decodeImageThumbnail(flattened->thumbnail, 0);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->size(), QSize(200, 100));
    // At 200 by 100 the red quarter ends at (100, 50), so (190, 90) was clear and must now show
    // the white fill, within JPEG's losses.
    EXPECT_GT(QColor(ImageTools::decodeImageThumbnail(flattened->data, 0)->pixel(190, 90)).lightness(), 240);

    // The reset keeps the white background and the edge bound of 200 out of the next case, which
    // expects full size and alpha. A PNG result reports no quality, as it has no such setting.
    options = {};
    options.format = ImageToolFormat::original;
    const auto kept = prepareImage(seeThrough, options);
    ASSERT_TRUE(kept);
    EXPECT_EQ(ImageTools::sniffType(kept->data), "public.png");
    EXPECT_FALSE(kept->quality);
    EXPECT_EQ(QSize(int(kept->width), int(kept->height)), QSize(800, 400));
    EXPECT_EQ(qAlpha(ImageTools::decodeImageThumbnail(kept->data, 0)->pixel(799, 399)), 0);
    EXPECT_EQ(ImageTools::sniffType(prepareImage(opaque, options)->data), "public.jpeg")
        << "an opaque BMP kept as JPEG, as nothing here writes BMP";

    // A size target is met by the quality search, and the result says which quality it took.
    QImage noise(1600, 1200, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, qRgb((x * 7919 + y * 104729) % 256, (x * y) % 256, (x ^ y) % 256));
    ImageToolOptions fitted;
    fitted.targetEnabled = true;
    fitted.targetDecimalBytes = 150'000;
    const QByteArray noisy = written(noise, "png");
    ASSERT_GT(prepareImage(noisy, ImageToolOptions{})->data.size(), 150'000) << "the fixture must need fitting";
    const auto fit = prepareImage(noisy, fitted);
    ASSERT_TRUE(fit);
    EXPECT_LE(fit->data.size(), 150'000);
    ASSERT_TRUE(fit->quality);
    EXPECT_LT(*fit->quality, 85);

    // The lowest accepted quality is 10, and 5 is refused, not raised to it. The format is still
    // original from the case above.
    options.quality = 5;
    const auto invalid = prepareImage(opaque, options);
    ASSERT_FALSE(invalid);
    EXPECT_EQ(invalid.error().kind, Kind::invalidOptions);
    EXPECT_EQ(invalid.error().message, "Quality must be between 10 and 100.");
}


TEST(ImageToolsCodecTest, HeicAndAvifRoundTripWithAlphaAndAreTakenOnlyInTheAnyFormatMode)
{
    // Asserted, not skipped: a build that lacks either encoder fails here.
    ASSERT_TRUE(isEncodable(ImageToolFormat::heic)) << "libheif's HEVC encoder";
    ASSERT_TRUE(isEncodable(ImageToolFormat::avif)) << "libheif's AV1 encoder";
    for (const ImageToolFormat format : {ImageToolFormat::heic, ImageToolFormat::avif}) {
        const std::string name = rawValue(format).toStdString();
        // Both sides are odd, so the exact size must survive any padding to even blocks. Bounded
        // to 100, the height is 201 * 100 / 333 = 60.4, which becomes 60.
        const auto bytes = ImageTools::encodeImageData(picture(333, 201, true), format, 80);
        ASSERT_TRUE(bytes) << name;
        EXPECT_EQ(ImageTools::sniffType(*bytes), typeIdentifier(format)) << name;
        const auto inspected = ImageTools::inspectImageData(*bytes, true);
        ASSERT_TRUE(inspected) << name;
        EXPECT_EQ(inspected->width, 333) << name;
        EXPECT_EQ(inspected->height, 201) << name;
        EXPECT_TRUE(inspected->hasAlpha) << name;
        EXPECT_EQ(inspected->keptFormat, format) << name;
        EXPECT_EQ(ImageTools::inspectImageData(*bytes, false).error().kind, ImageToolError::Kind::unsupported) << name;
        const auto decoded = ImageTools::decodeImageThumbnail(*bytes, 100);
        ASSERT_TRUE(decoded) << name;
        EXPECT_EQ(decoded->size(), QSize(100, 60)) << name;
        // This pixel was fully clear, but lossy coding may bring its alpha back slightly above 0,
        // hence the margin.
        EXPECT_LT(qAlpha(ImageTools::decodeImageThumbnail(*bytes, 0)->pixel(300, 190)), 10) << name;
        // A lower quality makes a smaller file.
        EXPECT_LT(ImageTools::encodeImageData(picture(300, 300), format, 10)->size(),
                  ImageTools::encodeImageData(picture(300, 300), format, 95)->size())
            << name;
        // A truncated file is damaged, never half a picture.
        EXPECT_FALSE(ImageTools::inspectImageData(bytes->left(bytes->size() / 2), true)) << name;
    }
    // The background stays at its default, as in the JPEG case that is refused for alpha. HEIC
    // holds alpha, so the same see-through source goes through.
    ImageToolOptions options;
    options.format = ImageToolFormat::heic;
    const auto prepared = prepareImage(written(picture(120, 80, true), "png"), options);
    ASSERT_TRUE(prepared) << prepared.error().message.toStdString();
    EXPECT_EQ(ImageTools::sniffType(prepared->data), QStringLiteral("public.heic"));
}

TEST(ImageToolsCodecTest, HeicOrientationsAreAppliedOnceByTheContainer)
{
    const QImage source = picture(40, 30);
    // The turn is stored in the file for the decoder to carry out. If it were applied twice,
    // orientation 6 would come back as 40 by 30, so the size check catches it.
    for (int orientation = 1; orientation <= 8; ++orientation) {
        const auto bytes = ImageHeif::encode(source, ImageHeif::Codec::hevc, 90, orientation);
        ASSERT_TRUE(bytes) << orientation;
        const auto inspected = ImageTools::inspectImageData(*bytes, true);
        ASSERT_TRUE(inspected) << orientation;
        const bool turned = orientation >= 5;
        EXPECT_EQ(inspected->width, turned ? 30 : 40) << orientation;
        EXPECT_EQ(inspected->height, turned ? 40 : 30) << orientation;
        const auto decoded = ImageTools::decodeImageThumbnail(*bytes, 0);
        ASSERT_TRUE(decoded) << orientation;
        EXPECT_EQ(decoded->size(), QSize(int(inspected->width), int(inspected->height))) << orientation;
    }
    // Orientation 6 turns clockwise: the red top-left quarter lands top-right, as in a JPEG.
    const auto six = ImageTools::decodeImageThumbnail(*ImageHeif::encode(source, ImageHeif::Codec::hevc, 90, 6), 0);
    ASSERT_TRUE(six);
    // As in the JPEG test, the turned red block covers x 15 to 29 and y 0 to 19. The limits leave
    // room for lossy coding.
    EXPECT_GT(QColor(six->pixel(25, 5)).red(), 150);
    EXPECT_LT(QColor(six->pixel(25, 5)).green(), 100);
}

TEST(ImageToolsCodecTest, EveryPictureFormatKeepsItsColourInTheThumbnail) {
    const QString folder = testing::temporaryFolder();
    for (const testing::PictureFormat& picture : testing::pictureFormats()) {
        SCOPED_TRACE(picture.name);
        const auto thumbnail = ImageTools::decodeImageThumbnail(picture.bytes(folder), 200);
        ASSERT_TRUE(thumbnail.has_value()) << thumbnail.error().message.toStdString();
        // The bound is an upper limit only: a smaller fixture is not enlarged, so the longer edge
        // need not reach 200.
        EXPECT_LE(std::max(thumbnail->width(), thumbnail->height()), 200);
        testing::expectOneColour(*thumbnail, picture.expected());
    }
}

} // namespace
} // namespace talvorn
