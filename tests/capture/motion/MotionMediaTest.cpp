/*
 * Follows an edited recording from its settings to the written MP4, and a still picture to its
 * clip. The composition tests are plain arithmetic: measurements and settings go into
 * makeMotionComposition, and the canvas, the times and the transforms are read back. The movie and
 * export tests write real files into a temporary folder and measure them by decoding, within the
 * loss that encoding brings. Several of them also list the folder, because a cancelled or failed
 * job must leave nothing behind and must not touch its neighbours.
 */
#include "TALVORN/capture/library/CaptureFolderFiles.h"
#include "TALVORN/capture/motion/CaptureMotionDocument.h"
#include "TALVORN/capture/motion/CaptureStillMovie.h"
#include "TALVORN/capture/motion/MotionCompositor.h"
#include "TALVORN/capture/motion/MotionExport.h"
#include "tests/capture/motion/MotionTestMedia.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>
#include <thread>

namespace talvorn {
namespace {

using testing::mediaFacts;

QStringList visibleAndHidden(const QString& folder) {
    // Hidden and system entries are listed too, so a leftover temporary file with a dot name would
    // show up in the comparisons.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

QByteArray png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The defaults describe a plain upright recording of 10 s at 30 fps, so a test names only the
// measurements it is about.
MotionRecordingInfo recordingOf(int w, int h, double seconds = 10, double fps = 30, int rotation = 0) {
    MotionRecordingInfo info;
    info.seconds = seconds;
    info.naturalWidth = w;
    info.naturalHeight = h;
    info.frameRate = fps;
    info.rotation = rotation;
    return info;
}

TEST(MotionCompositionTest, CanvasGeometryTable) {
    // Each row gives the stored size, the rotation and the aspect choice, then the expected canvas
    // and the scale that fits the picture into it. For 2880 × 1800 with aspect 0 the width comes
    // down to 1920, so fit is 1920 / 2880 = 0.6667 and the height 1200. With aspect 2 the canvas
    // is 1080 × 1920 and the tighter side decides: 1080 / 2880 = 0.375. For 1001 × 601 the canvas
    // sides come out even, and fit is 600 / 601 = 0.9983, the smaller of the two ratios.
    const struct {
        int w, h, rotation;
        qint64 aspect;
        int rw, rh;
        double fit;
    } rows[] = {
        {2880, 1800, 0, 0, 1920, 1200, 0.6667}, {2880, 1800, 0, 2, 1080, 1920, 0.375},
        {1280, 720, 0, 3, 1280, 1280, 1.0},     {1001, 601, 0, 0, 1000, 600, 0.9983},
        {800, 1200, 0, 1, 800, 450, 0.375},
        // Stored sideways and turned upright: measured as 720 × 1280.
        {1280, 720, 90, 0, 720, 1280, 1.0},
    };
    for (const auto& row : rows) {
        CaptureMotionSettings settings;
        settings.aspect = row.aspect;
        auto c = makeMotionComposition(QStringLiteral("x.mp4"), recordingOf(row.w, row.h, 10, 30, row.rotation),
                                       settings);
        ASSERT_TRUE(c.has_value()) << row.w << "x" << row.h;
        EXPECT_EQ(c->renderWidth, row.rw) << row.w << "x" << row.h << " aspect " << row.aspect;
        EXPECT_EQ(c->renderHeight, row.rh) << row.w << "x" << row.h << " aspect " << row.aspect;
        EXPECT_NEAR(c->fit, row.fit, 0.0001);
    }
}

TEST(MotionCompositionTest, TimingFadeFrameRateAndRefusals) {
    CaptureMotionSettings settings;
    settings.end = 10;
    settings.speed = 2;
    // Ten seconds at speed 2 last 5 s, so output second 2.5 shows source second 5. At speed 0.5
    // the same range lasts 20 s.
    auto c = makeMotionComposition(QStringLiteral("x.mp4"), recordingOf(640, 360), settings);
    ASSERT_TRUE(c.has_value());
    EXPECT_DOUBLE_EQ(c->outputSeconds, 5);
    EXPECT_DOUBLE_EQ(c->sourceTime(2.5), 5);
    settings.speed = 0.5;
    EXPECT_DOUBLE_EQ(makeMotionComposition(QStringLiteral("x.mp4"), recordingOf(640, 360), settings)->outputSeconds, 20);

    // The reset matters: the speed of 0.5 left from above would double the output length that the
    // fade is measured against.
    settings = {};
    settings.fade = true;
    settings.end = 0.8;
    // The fade shortens for a short clip, 0.2 s out of 0.8 s, but does not grow in proportion with
    // a long one: 10 s get 0.3 s.
    EXPECT_NEAR(makeMotionComposition(QStringLiteral("x.mp4"), recordingOf(640, 360), settings)->fadeSeconds, 0.2, 1e-9);
    settings.end = 10;
    EXPECT_NEAR(makeMotionComposition(QStringLiteral("x.mp4"), recordingOf(640, 360), settings)->fadeSeconds, 0.3, 1e-9);

    // Recordings at 30 and 45 fps come out at 30, one at 50 fps comes out at 60, so the switch
    // lies somewhere between 45 and 50.
    for (const auto& [fps, expected] : {std::pair{30.0, 30}, {50.0, 60}, {45.0, 30}})
        EXPECT_EQ(makeMotionComposition(QStringLiteral("x.mp4"), recordingOf(640, 360, 10, fps), settings)->framesPerSecond,
                  expected);

    // An end slightly past the 10 s recording is pulled back to 10 instead of refused. The 10.06
    // below is already too far, so the tolerance lies between 0.04 and 0.06 s.
    settings.end = 10.04;
    EXPECT_DOUBLE_EQ(makeMotionComposition(QStringLiteral("x.mp4"), recordingOf(640, 360), settings)->keptEnd, 10);
    // Gives the refusal's kind, or nothing when a composition was built, so a composition that
    // should have been refused fails the comparison as well.
    const auto kind = [](const CaptureMotionSettings& s, const MotionRecordingInfo& r) {
        auto built = makeMotionComposition(QStringLiteral("x.mp4"), r, s);
        return built ? std::optional<ScreenshotError::Kind>() : built.error().kind;
    };
    settings.end = 10.06;
    EXPECT_EQ(kind(settings, recordingOf(640, 360)), ScreenshotError::Kind::decode);
    // The kept range would be empty or negative: start past the recording's end.
    settings.start = 10.02;
    // As typed, start is still below end, 10.02 against 10.04. The range turns negative once the
    // end is pulled back to 10, so a check on the raw values alone would miss this case.
    settings.end = 10.04;
    EXPECT_EQ(kind(settings, recordingOf(640, 360)), ScreenshotError::Kind::decode);
    settings = {};
    // An empty choice is reported as a fault of the selection, not of the recording, which is
    // readable here.
    settings.end = 0;
    EXPECT_EQ(kind(settings, recordingOf(640, 360)), ScreenshotError::Kind::selection);
    // A usable end goes back in first, so the next two refusals can come from nothing but the zero
    // width and the zero length.
    settings.end = 1;
    EXPECT_EQ(kind(settings, recordingOf(0, 360)), ScreenshotError::Kind::decode);
    EXPECT_EQ(kind(settings, recordingOf(640, 360, 0)), ScreenshotError::Kind::decode);
}

TEST(MotionCompositionTest, ZoomKeepsTheFocusPointFixed) {
    CaptureMotionSettings settings;
    settings.zoomStart = 1;
    settings.zoomEnd = 2;
    settings.focusX = 1;
    settings.focusY = 0;
    auto c = makeMotionComposition(QStringLiteral("x.mp4"), recordingOf(400, 200, 2), settings);
    ASSERT_TRUE(c.has_value());
    // The picture's top right corner stays at the canvas's top right corner, first frame and last.
    for (const QTransform& t : {c->first, c->last}) {
        const QPointF corner = t.map(QPointF(400, 0));
        EXPECT_NEAR(corner.x(), c->renderWidth, 1e-6);
        EXPECT_NEAR(corner.y(), 0, 1e-6);
    }
    // At zoom 2 the picture is twice its fitted width while its right edge stays put, so the left
    // edge moves out of the canvas by one fitted width.
    EXPECT_NEAR(c->last.map(QPointF(0, 0)).x(), c->renderWidth - 2 * 400 * c->fit, 1e-6);

    // Padding 10 shrinks the fitted picture by a further 0.8, centred.
    settings = {};
    settings.padding = 10;
    settings.background = 0xFF0000;
    c = makeMotionComposition(QStringLiteral("x.mp4"), recordingOf(400, 200, 2), settings);
    QImage white(400, 200, QImage::Format_RGB32);
    white.fill(Qt::white);
    // On a 400 × 200 canvas the picture becomes 320 × 160 with margins of 40 and 20. That is why x
    // = 45 is white, x = 35 is still background, and (5, 5) lies in the corner of the margin.
    const QImage frame = composeMotionFrame(*c, white, 0);
    EXPECT_EQ(frame.pixel(5, 5), qRgb(255, 0, 0));
    EXPECT_EQ(frame.pixel(200, 100), qRgb(255, 255, 255));
    EXPECT_EQ(frame.pixel(45, 100), qRgb(255, 255, 255));
    EXPECT_EQ(frame.pixel(35, 100), qRgb(255, 0, 0));
}

TEST(CaptureStillMovieTest, ClipSizesFrameCountsAndRefusals) {
    const QString folder = testing::temporaryFolder();
    QImage big(4000, 3000, QImage::Format_ARGB32);
    big.fill(Qt::transparent);
    // White covers the left half, the right half stays transparent. The painter is a temporary
    // that ends with this statement, so painting is finished before the image is encoded.
    QPainter(&big).fillRect(0, 0, 2000, 3000, Qt::white);
    const QString target = QDir(folder).filePath(QStringLiteral("Shot — Motion.mp4"));
    ASSERT_TRUE(CaptureStillMovie::write(png(big), target, 6).has_value());
    const auto facts = mediaFacts(target);
    // 4000 × 3000 is scaled by 0.48 to 1920 × 1440, and 6 s at 30 frames per second make 180
    // frames.
    EXPECT_EQ(facts.width, 1920);
    EXPECT_EQ(facts.height, 1440);
    EXPECT_EQ(facts.videoFrames, 180);
    EXPECT_EQ(facts.soundTracks, 0);
    // Transparent areas are black in every frame.
    const QImage last = testing::frameOf(target, 179.0 / 30);
    // The edge between the halves lands at x = 960, so 1500 lies in the transparent part and 400
    // in the white one. The limits leave room for encoding loss.
    EXPECT_LT(qGray(last.pixel(1500, 700)), 24);
    EXPECT_GT(qGray(last.pixel(400, 700)), 230);
    EXPECT_EQ(visibleAndHidden(folder), QStringList{QStringLiteral("Shot — Motion.mp4")});

    // Odd sides come out even: 1001 × 601 loses one pixel each way, while 1 × 1 has to grow to 2 ×
    // 2 because rounding down would leave nothing.
    const struct {
        int w, h;
        int vw, vh;
    } sizes[] = {{1001, 601, 1000, 600}, {1, 1, 2, 2}};
    for (const auto& row : sizes) {
        QImage picture(row.w, row.h, QImage::Format_RGB32);
        picture.fill(Qt::gray);
        // Named after the width, so the second clip does not meet the first one's file.
        const QString clip = QDir(folder).filePath(QStringLiteral("%1.mp4").arg(row.w));
        ASSERT_TRUE(CaptureStillMovie::write(png(picture), clip, 0.5).has_value());
        const auto f = mediaFacts(clip);
        EXPECT_EQ(f.width, row.vw);
        EXPECT_EQ(f.height, row.vh);
        EXPECT_EQ(f.videoFrames, 15);
    }
    EXPECT_EQ(CaptureStillMovie::frameCount(30), 900);

    QImage small(64, 64, QImage::Format_RGB32);
    small.fill(Qt::red);
    // 0.49 and 30.01 lie just outside the accepted 0.5 to 30 s. NaN compares false with
    // everything, so a check of the form "too short or too long" would let it through.
    for (const double seconds : {0.49, 30.01, std::nan("")}) {
        const auto refused = CaptureStillMovie::write(png(small), QDir(folder).filePath(QStringLiteral("no.mp4")), seconds);
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error().kind, ScreenshotError::Kind::decode);
    }
    // The length is valid here, so the refusal comes from the bytes. All refused calls share one
    // target name, and the last check covers them together.
    EXPECT_FALSE(CaptureStillMovie::write("not a picture", QDir(folder).filePath(QStringLiteral("no.mp4")), 2).has_value());
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath(QStringLiteral("no.mp4"))));
}

TEST(CaptureStillMovieTest, CancelLeavesNoFile) {
    const QString folder = testing::temporaryFolder();
    QImage picture(1920, 1080, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    const QString target = QDir(folder).filePath(QStringLiteral("Cancelled.mp4"));
    std::stop_source stop;
    // 900 frames of 1920 × 1080 are meant to take far longer than 150 ms, so the stop arrives
    // while the clip is being written.
    std::jthread canceller([&stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        stop.request_stop();
    });
    const auto result = CaptureStillMovie::write(png(picture), target, 30, stop.get_token());
    canceller.join();
    EXPECT_FALSE(result.has_value());
    EXPECT_TRUE(visibleAndHidden(folder).isEmpty()) << visibleAndHidden(folder).join(u',').toStdString();
}

// Gives each export test its own folder with a 6 s recording, Demo.mov, already probed. The
// recording's red level and tone depend on time, so a test can tell from an exported frame or
// sound which source second it came from.
class MotionExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = testing::temporaryFolder();
        recording = QDir(folder).filePath(QStringLiteral("Demo.mov"));
        testing::makeTestRecording(recording, 6, 320, 240);
        auto probed = probeRecording(recording);
        // A fatal failure in SetUp keeps the test body from running, so the tests may rely on info
        // being filled.
        ASSERT_TRUE(probed.has_value()) << probed.error().message.toStdString();
        info = *probed;
    }
    MotionComposition composition(const CaptureMotionSettings& settings) {
        auto c = makeMotionComposition(recording, info, settings);
        // EXPECT, because ASSERT returns without a value and does not compile in a function that
        // returns one.
        EXPECT_TRUE(c.has_value());
        return *c;
    }
    QString folder;
    QString recording;
    MotionRecordingInfo info;
};

TEST_F(MotionExportTest, SpeedTwoOverSecondsOneToFiveStretchesPictureAndSound) {
    EXPECT_NEAR(info.seconds, 6, 0.05);
    EXPECT_EQ(info.soundTracks, 1);
    CaptureMotionSettings settings;
    settings.start = 1;
    settings.end = 5;
    settings.speed = 2;
    // The empty stop token never asks for a stop, so this export runs to its end.
    const auto out = exportMotion(composition(settings), folder, {});
    ASSERT_TRUE(out.has_value()) << out.error().message.toStdString();
    EXPECT_EQ(QFileInfo(*out).fileName(), QStringLiteral("Demo — Edited.mp4"));
    const auto facts = mediaFacts(*out);
    EXPECT_NEAR(facts.videoSeconds, 2, 1.0 / 30);
    EXPECT_EQ(facts.soundTracks, 1);
    EXPECT_NEAR(facts.soundSeconds, 2, 1.0 / 30);
    // The source's 440 Hz part (seconds 1–3) fills the first second, its 880 Hz part (3–5) the second:
    // the sound was sped up with the picture and kept its pitch, not cut.
    EXPECT_NEAR(testing::toneFrequency(*out, 0.1, 0.9), 440, 20);
    EXPECT_NEAR(testing::toneFrequency(*out, 1.1, 1.9), 880, 30);
    EXPECT_GT(testing::loudness(*out, 0.1, 1.9), 0.2);
    // Picture: output second 1.5 shows source second 4 (red climbs with time).
    const int red = qRed(testing::frameOf(*out, 1.5).pixel(300, 230));
    // Red is 255 · 4 / 6 = 170 here. The pixel at (300, 230) lies clear of the white square, which
    // covers x 80 to 159 and y 60 to 119.
    EXPECT_NEAR(red, 255 * 4 / 6, 12);

    settings.muted = true;
    const auto silent = exportMotion(composition(settings), folder, {});
    ASSERT_TRUE(silent.has_value());
    // The first export still holds the plain name, so the second gets a number instead of
    // overwriting it.
    EXPECT_EQ(QFileInfo(*silent).fileName(), QStringLiteral("Demo — Edited 2.mp4"));
    EXPECT_EQ(mediaFacts(*silent).soundTracks, 0);
}

TEST_F(MotionExportTest, SoundThatStartsLaterKeepsItsPlace) {
    // The sound begins one second after the picture; kept from 0.5 s it begins 0.5 s into the output,
    // and 0.25 s in at speed 2.
    const QString late = QDir(folder).filePath(QStringLiteral("Late.mp4"));
    testing::makeTestRecording(late, 4, 160, 120, 30, true, 1.0);
    // Hides the fixture's info on purpose, since that one describes Demo.mov.
    const auto info = probeRecording(late);
    ASSERT_TRUE(info.has_value());
    for (const double speed : {1.0, 2.0}) {
        CaptureMotionSettings settings;
        settings.start = 0.5;
        settings.end = 3.5;
        settings.speed = speed;
        const auto out = exportMotion(*makeMotionComposition(late, *info, settings), folder, {});
        ASSERT_TRUE(out.has_value()) << out.error().message.toStdString();
        // The sound starts 1.0 s into the source and 0.5 s are cut off before it, which leaves 0.5
        // s of silence divided by the speed. The windows below stay 0.08 s clear of the onset on
        // both sides, so neither one measures the change itself.
        const double onset = 0.5 / speed;
        EXPECT_LT(testing::loudness(*out, 0.02, onset - 0.08), 0.02) << speed;
        EXPECT_GT(testing::loudness(*out, onset + 0.08, onset + 0.5), 0.2) << speed;
        // soundSeconds is the end of the last packet, so the leading silence does not shorten it:
        // 3 s at speed 1, 1.5 s at speed 2.
        EXPECT_NEAR(mediaFacts(*out).soundSeconds, 3.0 / speed, 1.0 / 30) << speed;
    }
}

TEST_F(MotionExportTest, APreviewFrameEqualsTheExportedOne) {
    CaptureMotionSettings settings;
    settings.end = 3;
    settings.aspect = 3;
    settings.padding = 8;
    settings.zoomStart = 1;
    settings.zoomEnd = 1.6;
    settings.focusX = 0.2;
    settings.fade = true;
    settings.background = 0xC8DFDA;
    // One composition feeds both the export and the preview, so a difference can come only from
    // the way they render it.
    const MotionComposition c = composition(settings);
    const auto out = exportMotion(c, folder, {});
    ASSERT_TRUE(out.has_value()) << out.error().message.toStdString();
    for (const double t : {0.1, 1.5, 2.5}) {
        const auto preview = CaptureMotionDocument::renderFrame(c, t);
        ASSERT_TRUE(preview.has_value());
        const QImage exported = testing::frameOf(*out, t);
        // Sizes are compared first because meanDifference answers 255 for unequal ones, which
        // would look like a badly wrong picture.
        ASSERT_EQ(exported.size(), preview->size());
        // Only the encoder's loss separates them.
        EXPECT_LT(testing::meanDifference(*preview, exported), 2.5) << t;
    }
    // And the frames differ from each other: the zoom moves.
    EXPECT_GT(testing::meanDifference(*CaptureMotionDocument::renderFrame(c, 0.1), *CaptureMotionDocument::renderFrame(c, 2.5)),
              10);
}

TEST_F(MotionExportTest, AFailedExportRemovesOnlyItsOwnFile) {
    // Demo.mp4 was exported first and holds "Demo — Edited.mp4"; exporting Demo.mov then fails midway.
    const QString other = QDir(folder).filePath(QStringLiteral("Demo — Edited.mp4"));
    // A byte for byte copy, so the info probed from Demo.mov describes it too. Both names have the
    // base "Demo" and therefore want the same output name.
    QFile::copy(recording, QDir(folder).filePath(QStringLiteral("Demo.mp4")));
    auto first = exportMotion(*makeMotionComposition(QDir(folder).filePath(QStringLiteral("Demo.mp4")), info,
                                                     CaptureMotionSettings{}),
                              folder, {});
    ASSERT_TRUE(first.has_value());
    ASSERT_EQ(*first, other);
    const qint64 size = QFileInfo(other).size();

    std::stop_source stop;
    std::atomic<double> progress = 0;
    CaptureMotionSettings settings;
    settings.end = 6;
    std::jthread canceller([&] {
        // Waits until a fifth of the work is done, so the stop hits an export that is under way
        // and not one that has yet to start.
        while (progress.load() < 0.2)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        stop.request_stop();
    });
    const auto failed = exportMotion(composition(settings), folder, stop.get_token(), &progress);
    canceller.join();
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(QFileInfo(other).size(), size);
    QStringList expected{QStringLiteral("Demo — Edited.mp4"), QStringLiteral("Demo.mov"), QStringLiteral("Demo.mp4")};
    QStringList found = visibleAndHidden(folder);
    // Both lists are sorted the same way, since the order QDir gives need not match that of
    // QStringList::sort.
    found.sort();
    expected.sort();
    EXPECT_EQ(found, expected);
}

TEST_F(MotionExportTest, RecordingsAreReadAsFilesAndMP4Only) {
    // A PNG renamed to .mov, a link to the recording and a FIFO are refused before anything is parsed.
    const QString fake = QDir(folder).filePath(QStringLiteral("Fake.mov"));
    QFile f(fake);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    f.write(png(picture));
    f.close();
    EXPECT_FALSE(probeRecording(fake).has_value());
    const QString link = QDir(folder).filePath(QStringLiteral("Link.mov"));
    // The link leads to a recording that SetUp probed without trouble, so being a link is the
    // reason it is refused.
    ASSERT_TRUE(QFile::link(recording, link));
    EXPECT_FALSE(probeRecording(link).has_value());
    const QString fifo = QDir(folder).filePath(QStringLiteral("Fifo.mov"));
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here. A probe
    // that opened it like a file would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_FALSE(probeRecording(fifo).has_value());
}

} // namespace
} // namespace talvorn
