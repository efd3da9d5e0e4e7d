/*
 * Feeds hand-made pictures to the snapshot renderer and checks which sizes it accepts, where
 * mirroring puts a pixel, and how a byte limit or a cancellation ends a render. Each call returns
 * its outcome directly, a PNG or an error, so no test waits. The pixel checks decode that PNG
 * again and so cover the encoded file as well.
 */
#include "TALVORN/devices/camera/CameraSnapshotRenderer.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

using namespace std::chrono_literals;

CameraFrame frame(int width, int height) {
    QImage image(width, height, QImage::Format_RGBA8888);
    image.fill(Qt::white);
    return {image, 1h};
}

TEST(CameraSnapshotRendererTest, RendersPicturesUpToTwelveEightyBySevenTwentyOnly) {
    const struct {
        int width, height;
        bool rendered;
    } cases[] = {{1280, 720, true}, {1, 1, true}, {1281, 720, false}, {1280, 721, false}, {0, 720, false}, {640, 0, false}};
    // Each side has its own bound: 1281x720 and 1280x721 pass it by one pixel, and a zero side
    // gives a null QImage. All four refusals must carry the same message.
    for (const auto& c : cases) {
        const CameraSnapshotOutcome outcome = CameraSnapshotRenderer::renderNow(frame(c.width, c.height), true);
        EXPECT_EQ(outcome.has_value(), c.rendered) << c.width << "x" << c.height;
        if (!outcome) {
            EXPECT_EQ(outcome.error().message, QStringLiteral("A recent camera frame is unavailable. Start the preview and wait for a live image."));
        }
    }
    const CameraSnapshotOutcome outcome = CameraSnapshotRenderer::renderNow(frame(1280, 720), false);
    ASSERT_OK(outcome);
    EXPECT_EQ(outcome->name, QStringLiteral("Camera Snapshot.png"));
    EXPECT_EQ(outcome->width, 1280);
    EXPECT_EQ(outcome->height, 720);
    EXPECT_EQ(outcome->originalBytes, outcome->png.size());
    EXPECT_FALSE(outcome->quarantine);
}

TEST(CameraSnapshotRendererTest, MirroringPutsTheLeftEdgeOnTheRightAndOtherwiseKeepsEveryPixel) {
    CameraFrame picture = frame(4, 2);
    picture.image.setPixelColor(0, 0, Qt::red);
    picture.image.setPixelColor(3, 1, Qt::blue);
    // In a row of 4 pixels mirroring sends column x to 3 - x and leaves the row alone: (0, 0) goes
    // to (3, 0) and (3, 1) to (0, 1).
    const QImage mirrored = QImage::fromData(CameraSnapshotRenderer::renderNow(picture, true)->png, "PNG");
    EXPECT_EQ(mirrored.pixelColor(3, 0), QColor(Qt::red));
    EXPECT_EQ(mirrored.pixelColor(0, 1), QColor(Qt::blue));
    const QImage plain = QImage::fromData(CameraSnapshotRenderer::renderNow(picture, false)->png, "PNG");
    EXPECT_EQ(plain.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(plain.pixelColor(3, 1), QColor(Qt::blue));
    EXPECT_EQ(plain.pixelColor(1, 0), QColor(Qt::white));
}

TEST(CameraSnapshotRendererTest, APNGAtTheLimitIsKeptOneByteOverIsRefusedAndACancellationIsNoFrameError) {
    // The limit comes from a real render of the same picture, so the test does not depend on the
    // size a particular encoder produces.
    const qint64 size = CameraSnapshotRenderer::renderNow(frame(64, 64), false)->png.size();
    EXPECT_TRUE(CameraSnapshotRenderer::renderNow(frame(64, 64), false, {}, size));
    EXPECT_EQ(CameraSnapshotRenderer::renderNow(frame(64, 64), false, {}, size - 1).error().kind, CameraError::Kind::frame);
    EXPECT_TRUE(CameraSnapshotRenderer::renderNow(frame(64, 64), false, [] { return true; }).error().isCancellation());
}

} // namespace
} // namespace talvorn
