/*
 * Exercises the static calls of ScreenshotEngine directly, with no controller or job between.
 * Pictures are made in memory, encoded, in places altered byte by byte, and written to temporary
 * files, so that a refused file differs from an accepted one in a known way. The render tests take
 * a pattern through captureImageNow and hand the result to renderImageNow, then check sizes,
 * single pixels, golden images and cancellation. One test calls look::gaussianBlur without the
 * engine.
 */
#include "TALVORN/capture/editor/LookRenderer.h"
#include "TALVORN/capture/screenshots/ScreenshotEngine.h"
#include "TALVORN/output/FileOpsLinux.h"
#include "tests/capture/GoldenImage.h"
#include "tests/output/FaultyFileOps.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QTransform>
#include <gtest/gtest.h>
#include <cstdio>
#include <zlib.h>

namespace talvorn {
namespace {

using E = ScreenshotError::Kind;
using testing::temporaryFolder;

QByteArray pngOf(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(image);
    return bytes;
}

// The colour follows from the position, so a shifted or scaled result shows. At (40, 60) red is
// 280 % 256 = 24 and green 300 % 256 = 44, while blue stays 128 and the picture is opaque.
QImage pattern(int w, int h) {
    QImage image(w, h, QImage::Format_RGBA8888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelColor(x, y, QColor((x * 7) % 256, (y * 5) % 256, 128));
    return image;
}

QString write(const QString& name, const QByteArray& bytes) {
    const QString path = QDir(temporaryFolder()).filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

quint32 crcOf(const QByteArray& typeAndData) {
    return quint32(crc32(0, reinterpret_cast<const Bytef*>(typeAndData.constData()), uInt(typeAndData.size())));
}

// Builds a whole PNG chunk: length, type, data and checksum, with numbers big-endian. The length
// counts the data alone, while the checksum covers type and data. The 8 bytes given for acTL below
// make a chunk of 4 + 4 + 8 + 4 = 20 bytes.
QByteArray chunk(const QByteArray& type, const QByteArray& data) {
    QByteArray out;
    const auto be32 = [&out](quint32 v) {
        for (int s = 24; s >= 0; s -= 8)
            out.append(char((v >> s) & 0xFF));
    };
    be32(quint32(data.size()));
    out += type + data;
    be32(crcOf(type + data));
    return out;
}

// A tiny PNG whose header declares `w` × `h`: refused from its header, before any pixel is allocated.
QByteArray declaredPNG(quint32 w, quint32 h, char bitDepth = 8) {
    QByteArray header;
    for (quint32 v : {w, h})
        for (int s = 24; s >= 0; s -= 8)
            header.append(char((v >> s) & 0xFF));
    // Appends byte 8 so that the line after can set it. With the four bytes added next the header
    // has 8 + 1 + 4 = 13 bytes, the fixed length of IHDR.
    header += QByteArray::fromHex("00") ;
    header[8] = bitDepth;
    header += QByteArray::fromHex("06000000");
    header.truncate(13);
    header[9] = 6;
    return QByteArray::fromHex("89504e470d0a1a0a") + chunk("IHDR", header) + chunk("IDAT", QByteArray::fromHex("789c030000000001"))
           + chunk("IEND", {});
}

TEST(ScreenshotEngineIntake, RefusesWhatIsNotOneSmallStillPicture) {
    FileOpsLinux ops;
    const QByteArray good = pngOf(pattern(20, 10));
    const QString real = write(QStringLiteral("good.png"), good);
    const QString link = QDir(temporaryFolder()).filePath(QStringLiteral("link.png"));
    QFile::link(real, link);
    QByteArray apng = good;
    // Offset 33 is just past the header chunk: 8 bytes of signature and 4 + 4 + 13 + 4 of IHDR.
    // The inserted chunk carries its own valid checksum, and the rest of the file stays as it was.
    apng.insert(33, chunk("acTL", QByteArray::fromHex("0000000100000000")));
    struct Case {
        const char* what;
        QString path;
        std::optional<E> error; // none: passed through from the image tools
        bool opens = false;
    };
    // The over-long file is a good PNG padded with zeros to 32 × 1024 × 1024 + 1 = 33,554,433
    // bytes, and the link leads to the good file, so neither is refused for its picture.
    const std::vector<Case> cases{
        {"a real PNG", real, std::nullopt, true},
        {"a link to it", link, E::limit},
        {"an empty file", write(QStringLiteral("empty.png"), {}), E::limit},
        {"32 MiB and one byte", write(QStringLiteral("big.png"), good + QByteArray(33554433 - good.size(), '\0')), E::limit},
        {"24,001 pixels wide", write(QStringLiteral("wide.png"), declaredPNG(24001, 1)), std::nullopt},
        {"30,000 × 30,000 declared in a few bytes", write(QStringLiteral("bomb.png"), declaredPNG(30000, 30000)), std::nullopt},
        {"animated", write(QStringLiteral("animated.png"), apng), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto opened = ScreenshotEngine::openImageNow(ops, c.path);
        if (c.opens) {
            ASSERT_OK(opened);
            EXPECT_EQ(opened->width, 20);
            EXPECT_EQ(opened->name, QStringLiteral("good.png"));
            EXPECT_EQ(opened->originalBytes, good.size());
            continue;
        }
        ASSERT_FALSE(opened.has_value());
        if (c.error) {
            EXPECT_EQ(opened.error().kind, *c.error);
        } else {
            EXPECT_FALSE(opened.error().message.isEmpty());
        }
    }
}

TEST(ScreenshotEngineIntake, SixteenBitPNGsOpenAsEightBitPicturesUnlessMeantForHDROrTooLarge) {
    FileOpsLinux ops;
    // The steps keep the largest samples within 16 bits: 5 × 13,000 = 65,000 and 3 × 21,000 =
    // 63,000, both below 65,535.
    QImage deep(6, 4, QImage::Format_RGBA64);
    for (int y = 0; y < deep.height(); ++y)
        for (int x = 0; x < deep.width(); ++x)
            deep.setPixelColor(x, y, QColor::fromRgba64(quint16(x * 13000), quint16(y * 21000), 0x8080, 0xFFFF));
    const QByteArray rgba16 = pngOf(deep);
    QImage grey(5, 3, QImage::Format_Grayscale16);
    grey.fill(QColor::fromRgba64(0x4040, 0x4040, 0x4040));
    const QByteArray grey16 = pngOf(grey);
    // Byte 24 holds the bit depth, after 8 bytes of signature, 8 of chunk length and type, and 8
    // of width and height. Had the writer reduced the pictures to 8 bits, the cases below would
    // prove nothing.
    ASSERT_EQ(quint8(rgba16[24]), 16);
    ASSERT_EQ(quint8(grey16[24]), 16);
    // The same picture said to be for a PQ display, and a header that declares too many pixels.
    QByteArray hdr = rgba16;
    hdr.insert(33, chunk("cICP", QByteArray::fromHex("09100001")));
    struct Case {
        const char* what;
        QByteArray bytes;
        QSize size; // empty: refused
    };
    // A chunk ahead of the pixels whose length is near 2^32: the walk's sums are 64-bit, so it stops there
    // rather than wrapping back inside the bytes (at 2^32 - 12 a 32-bit step would be 0 and never end).
    const auto lengthAhead = [&rgba16](quint32 length) {
        QByteArray bytes = rgba16;
        QByteArray lying(4, '\0');
        for (int i = 0; i < 4; ++i)
            lying[i] = char(length >> (24 - 8 * i));
        bytes.insert(33, lying + "tEXt" + QByteArray(16, 'x'));
        return bytes;
    };
    // A chunk takes 12 bytes besides its data. Added in 32 bits to the last three lengths, that
    // would give 11, 0 and -4: a short step ahead, none, and one backwards.
    const std::vector<Case> cases{
        {"RGBA, 16 bits a sample", rgba16, {6, 4}},
        {"grey, 16 bits", grey16, {5, 3}},
        {"16 bits for an HDR display", hdr, {}},
        {"16 bits, 30,000 × 30,000 declared", declaredPNG(30000, 30000, 16), {}},
        {"16 bits, a chunk of 2^32 - 1 bytes ahead", lengthAhead(0xFFFFFFFFu), {}},
        {"16 bits, a chunk of 2^32 - 12 bytes ahead", lengthAhead(0xFFFFFFF4u), {}},
        {"16 bits, a chunk of 2^32 - 16 bytes ahead", lengthAhead(0xFFFFFFF0u), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto opened = ScreenshotEngine::openImageNow(ops, write(QStringLiteral("deep.png"), c.bytes));
        if (c.size.isEmpty()) {
            EXPECT_FALSE(opened.has_value());
            continue;
        }
        ASSERT_OK(opened);
        EXPECT_EQ(QSize(int(opened->width), int(opened->height)), c.size);
        EXPECT_EQ(opened->originalBytes, c.bytes.size());
        // The engine's own form: a PNG of 8 bits a sample, which it decodes for every edit.
        EXPECT_EQ(quint8(opened->png[24]), 8);
        const auto surface = decodeScreenshotPNG(*opened);
        ASSERT_OK(surface);
        // Only two cases are accepted and their sizes differ, so the size picks the source to
        // compare with. Qt's own reduction to 8 bits is the measure, and the pixels must match it
        // exactly.
        const QImage expected = (c.size == QSize(6, 4) ? deep : grey).convertToFormat(QImage::Format_RGBA8888);
        const QImage got = surface->convertToFormat(QImage::Format_RGBA8888);
        for (int y = 0; y < c.size.height(); ++y)
            for (int x = 0; x < c.size.width(); ++x)
                ASSERT_EQ(got.pixel(x, y), expected.pixel(x, y)) << x << "," << y;
    }
}

TEST(ScreenshotEngineIntake, AFileSwappedAfterItWasCheckedIsNotRead) {
    FileOpsLinux real;
    testing::FaultyFileOps ops(real);
    const QString path = write(QStringLiteral("swapped.png"), pngOf(pattern(20, 10)));
    // The other file is a valid PNG too, so its contents give no reason to refuse it: what counts
    // is that it is not the file that was checked.
    const QString other = write(QStringLiteral("other.png"), pngOf(pattern(30, 30)));
    // Limits the rename to the first open, since the other file is gone from its old name after
    // that, and lets the test tell that the hook ran at all.
    bool swapped = false;
    ops.beforeCall = [&](testing::FaultyFileOps::Call call, int) {
        // Between the capture of the file and the reading of its bytes, another file takes its name.
        if (call == testing::FaultyFileOps::Call::openForReading && !swapped) {
            swapped = true;
            ::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData());
        }
    };
    const auto opened = ScreenshotEngine::openImageNow(ops, path);
    ASSERT_TRUE(swapped) << "the file was never opened for reading";
    ASSERT_FALSE(opened.has_value());
    EXPECT_FALSE(opened.error().message.isEmpty());
}

TEST(ScreenshotEngineIntake, PixelLimitsAndNamesHoldForCapturedBitmaps) {
    // Two limits hold. 24,000 × 1000 is 24,000,000 pixels and passes. 24,001 × 1 has few pixels
    // but too long a side, and 5000 × 5000 has short sides but 25,000,000 pixels.
    EXPECT_TRUE(ScreenshotEngine::withinLimits(24000, 1000));
    EXPECT_FALSE(ScreenshotEngine::withinLimits(24001, 1));
    EXPECT_FALSE(ScreenshotEngine::withinLimits(5000, 5000));
    EXPECT_EQ(ScreenshotEngine::captureImageNow(QImage(4, 4, QImage::Format_RGBA64), QStringLiteral("x")).error().kind, E::decode);
    const auto image = ScreenshotEngine::captureImageNow(pattern(8, 6), QString(300, QLatin1Char('n')));
    ASSERT_OK(image);
    EXPECT_EQ(image->name.size(), 256);
    EXPECT_EQ(image->originalBytes, image->png.size());
    EXPECT_OK(decodeScreenshotPNG(*image));
    ScreenshotImage lying = *image;
    lying.width = 9;
    EXPECT_EQ(decodeScreenshotPNG(lying).error().kind, E::decode);
}

TEST(ScreenshotEngineRender, EveryKindDrawsAndWritesItsShot) {
    const auto base = ScreenshotEngine::captureImageNow(pattern(240, 160), QStringLiteral("Pattern"));
    ASSERT_OK(base);
    const ScreenshotInk blue{0.05, 0.3, 0.95, QStringLiteral("Blue")};
    const ScreenshotRegion r{40, 30, 120, 90};
    const char* configured = std::getenv("TALVORN_SHOTS_DIR");
    const QString shots = configured && *configured ? QString::fromLocal8Bit(configured)
                                                    : QCoreApplication::applicationDirPath() + QStringLiteral("/../shots");
    QDir().mkpath(shots);
    // Runs over the kinds by number from 0, so a kind counted in kindCount is drawn here without
    // being listed, and then needs a golden image of its own.
    for (int k = 0; k < ScreenshotEdit::kindCount; ++k) {
        ScreenshotEdit edit = ScreenshotEdit::withRegion(ScreenshotEdit::Kind(k), r);
        edit.start = {60, 50};
        edit.end = {180, 120};
        edit.ink = blue;
        edit.text = QStringLiteral("Step one");
        edit.points = {{20, 20}, {80, 100}, {200, 40}};
        edit.shape = ScreenshotShapeKind::rounded;
        // What `first` and `second` mean depends on the kind, so the values that suit one need not
        // suit another. Kinds without a case here get 4 and leave `second` as it was made.
        switch (edit.kind) {
        case ScreenshotEdit::Kind::text: case ScreenshotEdit::Kind::label: edit.first = 20; break;
        case ScreenshotEdit::Kind::counter: edit.first = 3; edit.second = 48; break;
        case ScreenshotEdit::Kind::magnify: edit.first = 40; break;
        case ScreenshotEdit::Kind::magnifyZoom: edit.first = 40; edit.second = 300; break;
        case ScreenshotEdit::Kind::blurStrength: case ScreenshotEdit::Kind::pixelateStrength: edit.first = 6; break;
        case ScreenshotEdit::Kind::spotlightStyle: edit.first = 60; break;
        case ScreenshotEdit::Kind::highlightInk: edit.first = 40; break;
        case ScreenshotEdit::Kind::shape: edit.first = 4; edit.second = 30; break;
        default: edit.first = 4; break;
        }
        SCOPED_TRACE(ScreenshotEdit::caseName(edit.kind).toStdString());
        const auto drawn = ScreenshotEngine::renderImageNow(*base, edit);
        ASSERT_OK(drawn);
        // An edit yields a picture with an id of its own, by which later edits name it, while the
        // byte count of the first source is carried over.
        EXPECT_NE(drawn->id, base->id);
        EXPECT_EQ(drawn->originalBytes, base->originalBytes);
        const QImage picture = QImage::fromData(drawn->png);
        picture.save(shots + QStringLiteral("/screenshot-edit-%1.png").arg(ScreenshotEdit::caseName(edit.kind)));
        testing::expectGolden(picture.convertToFormat(QImage::Format_RGBA8888), QStringLiteral("edits"),
                              ScreenshotEdit::caseName(edit.kind));
        switch (edit.kind) {
        case ScreenshotEdit::Kind::crop: EXPECT_EQ(picture.size(), QSize(120, 90)); break;
        case ScreenshotEdit::Kind::redact: EXPECT_EQ(picture.pixelColor(100, 70), QColor(Qt::black)); break;
        case ScreenshotEdit::Kind::frame: EXPECT_GT(picture.width(), 240); break;
        // (100, 70) lies in the region, which spans 40 to 160 and 30 to 120, and has to stay as it
        // was. (5, 5) lies outside and has to be darker.
        case ScreenshotEdit::Kind::spotlight:
            EXPECT_EQ(picture.pixelColor(100, 70), QImage::fromData(base->png).pixelColor(100, 70));
            EXPECT_LT(picture.pixelColor(5, 5).lightness(), QImage::fromData(base->png).pixelColor(5, 5).lightness());
            break;
        default: EXPECT_NE(picture, QImage::fromData(base->png)); break;
        }
    }
}

TEST(ScreenshotEngineRender, TheBlurTreatsRowsAndColumnsAlike) {
    // Blurring the turned picture and turning the result back gives the blur of the picture, but for
    // each pass's rounding: the column pass walks memory unlike the row pass and must agree with it.
    QImage picture(97, 61, QImage::Format_RGBA8888_Premultiplied);
    quint32 seed = 12345;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            picture.setPixel(x, y, qRgba(int(seed >> 24), int((seed >> 16) & 0xFF), int((seed >> 8) & 0xFF), 255));
        }
    // A quarter turn makes the 97 × 61 picture 61 × 97, so the row pass works on what were
    // columns.
    const QTransform turn = QTransform().rotate(90);
    const QImage straight = look::gaussianBlur(picture, 7.5);
    const QImage turned = look::gaussianBlur(picture.transformed(turn), 7.5).transformed(turn.inverted());
    ASSERT_EQ(straight.size(), turned.size());
    int worst = 0;
    for (int y = 0; y < straight.height(); ++y)
        for (int x = 0; x < straight.width(); ++x) {
            const QRgb a = straight.pixel(x, y), b = turned.convertToFormat(straight.format()).pixel(x, y);
            worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
        }
    // Two levels out of 255 leave room for the rounding of both passes. The largest difference
    // over the three colour channels is what counts.
    EXPECT_LE(worst, 2);
}

TEST(ScreenshotEngineRender, ChecksComeBeforeDrawing) {
    const auto base = ScreenshotEngine::captureImageNow(pattern(40, 30), QStringLiteral("P"));
    ASSERT_OK(base);
    // Starting at 1 with a width of 40 ends at 41, one pixel past the picture's right edge.
    EXPECT_EQ(ScreenshotEngine::renderImageNow(*base, ScreenshotEdit::crop({1, 0, 40, 30})).error().kind, E::selection);
    ScreenshotEdit lens;
    lens.kind = ScreenshotEdit::Kind::magnify;
    lens.start = {0, 0};
    lens.first = 16;
    EXPECT_OK(ScreenshotEngine::renderImageNow(*base, lens)); // a corner shows the quarter inside
    int calls = 0;
    // Answers false to the first question and true from the second on, so the rendering must ask
    // at least twice and stop midway for this to end as cancelled.
    const auto cancelled = ScreenshotEngine::renderImageNow(*base, ScreenshotEdit::redact({0, 0, 5, 5}), [&calls] { return ++calls > 1; });
    ASSERT_FALSE(cancelled.has_value());
    EXPECT_TRUE(cancelled.error().cancelled);
}

} // namespace
} // namespace talvorn
