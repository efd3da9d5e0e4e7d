/*
 * Tests the capture engine at two levels. First the static takeBuffer step is fed hand-made
 * buffers and explicit instants, which pins down pacing, size limits and scaling without a
 * session. Then a whole engine runs over a fake camera system and a virtual clock, and listing,
 * starting, interruption and cancellation are driven through its futures. The awaited helper keeps
 * the event loop turning until an answer arrives. A release or the end of a stream can come after
 * the call that caused it, so those are polled with waitUntil.
 */
#include "TALVORN/devices/camera/CameraCaptureEngine.h"

#include "CameraFixtures.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using namespace std::chrono_literals;
using testing::awaited;
using testing::camera;

// The picture is painted only when the last member is called, so a test can declare any size or
// readiness without holding pixels. Width and height are captured by value because the callable
// outlives this function's parameters.
platform::CameraBuffer buffer(int width, int height, bool ready = true) {
    return {ready, width, height, [width, height] {
                QImage image(width, height, QImage::Format_RGB32);
                image.fill(Qt::darkGreen);
                return image;
            }};
}

TEST(CameraCaptureEngineFrameTest, PacesAtSixtySevenMillisecondsAndCountsDroppedSizesForPacing) {
    // This variable is passed by reference and carries the pacing instant from call to call. It
    // starts a full second back, so the first gap is well above 67 ms.
    std::chrono::nanoseconds last = 1h - 1s; // one second before the delegate began
    EXPECT_TRUE(CameraCaptureEngine::takeBuffer(buffer(640, 480), 1h, last)) << "the first picture passes at once";
    EXPECT_FALSE(CameraCaptureEngine::takeBuffer(buffer(640, 480), 1h + 50ms, last));
    // Exactly 67 ms is enough. The gap is measured from the accepted picture at 1h: had the
    // refused one at 50 ms moved the instant, only 17 ms would have passed here.
    EXPECT_TRUE(CameraCaptureEngine::takeBuffer(buffer(640, 480), 1h + 67ms, last));
    // Not ready: dropped without touching the pacing instant.
    EXPECT_FALSE(CameraCaptureEngine::takeBuffer(buffer(640, 480, false), 1h + 200ms, last));
    EXPECT_EQ(last, 1h + 67ms);
    // Too wide: dropped, but it counts, so a picture 30 ms later waits.
    EXPECT_FALSE(CameraCaptureEngine::takeBuffer(buffer(4097, 480), 1h + 200ms, last));
    EXPECT_EQ(last, 1h + 200ms);
    // Measured from the last accepted picture the gap would be 163 ms and this one would pass. It
    // is refused because the oversized buffer moved the instant to 200 ms, leaving a gap of 30 ms.
    EXPECT_FALSE(CameraCaptureEngine::takeBuffer(buffer(640, 480), 1h + 230ms, last));
}

TEST(CameraCaptureEngineFrameTest, ScalesToFitTwelveEightyBySevenTwentyAndNeverEnlarges) {
    // The tighter side sets the scale: 1000 x 1000 is bound by its height, 720 / 1000 = 0.72, and
    // 4096 x 100 by its width, 1280 / 4096 = 0.3125, which turns 100 into 31.25 and so 31. 640 x
    // 480 already fits and keeps its size.
    const struct {
        QSize in, out;
    } cases[] = {{{1920, 1080}, {1280, 720}}, {{640, 480}, {640, 480}}, {{1000, 1000}, {720, 720}}, {{4096, 100}, {1280, 31}}};
    for (const auto& c : cases) {
        // Reset for each case, because all pictures are taken at the same instant and a shared
        // value would make pacing refuse the second one.
        std::chrono::nanoseconds last{0};
        const std::optional<CameraFrame> frame = CameraCaptureEngine::takeBuffer(buffer(c.in.width(), c.in.height()), 1h, last);
        ASSERT_TRUE(frame) << c.in.width() << "x" << c.in.height();
        EXPECT_EQ(frame->image.size(), c.out) << c.in.width() << "x" << c.in.height();
        EXPECT_EQ(frame->image.format(), QImage::Format_RGBA8888);
        EXPECT_EQ(frame->capturedAt, 1h);
    }
}

class CameraCaptureEngineTest : public ::testing::Test {
protected:
    // The clock and the system are declared before the engine that is built from them, so the
    // engine is destroyed first. The reader points back at this clock and must not outlive it.
    testing::VirtualClock clock;
    platform::FakeCameraSystem system;
    CameraCaptureEngine engine{system, clock.reader()};
};

TEST_F(CameraCaptureEngineTest, ListsCamerasByNameWithoutDeskViewsAndRefusesMoreThanThirtyTwoOrARepeatedID) {
    // The order is scrambled on purpose: compared as plain text, "Camera 10" would come before
    // "Camera 2". The capitals in the third name show that the desk view filter ignores letter
    // case and matches inside a longer name.
    system.setCameras({camera("c", "Camera 10"), camera("a", "camera 2"), camera("d", "Studio DESK VIEW Camera"),
                       camera("b", "Camera 2"), camera("e", "")});
    CameraDevicesOutcome listed = awaited(engine.devices());
    ASSERT_OK(listed);
    QStringList ids;
    for (const CameraDevice& device : *listed)
        ids.append(device.id);
    // Numbers by value, letter case ignored, equal names in the order found; the nameless one dropped.
    EXPECT_EQ(ids, QStringList({"a", "b", "c"}));

    // One camera over the limit of 32, with ids and names all different, so the count is the only
    // reason for refusal. The list is refused whole, not cut to 32.
    std::vector<platform::CameraHardware> many;
    for (int i = 0; i < 33; ++i)
        many.push_back(camera(QString::number(i), QStringLiteral("Cam %1").arg(i)));
    system.setCameras(many);
    EXPECT_EQ(awaited(engine.devices()).error().kind, CameraError::Kind::unavailable);
    system.setCameras({camera("same", "One"), camera("same", "Two")});
    EXPECT_EQ(awaited(engine.devices()).error().kind, CameraError::Kind::unavailable);
}

TEST_F(CameraCaptureEngineTest, StartRefusesWhatChangedOrIsNotAllowedAndASecondStartWhileOneRuns) {
    system.setCameras({camera("cam", "Webcam"), camera("desk", "Desk View")});
    // The id is listed but the name differs, so a choice made from an outdated list is not opened.
    // A desk view is refused in the same way although the system reports it, since the engine's
    // own list leaves it out.
    EXPECT_EQ(awaited(engine.start({"cam", "Webcam (renamed)", "usb-1"}, {})).error().kind, CameraError::Kind::changed);
    EXPECT_EQ(awaited(engine.start({"desk", "Desk View", "usb-1"}, {})).error().kind, CameraError::Kind::changed);
    EXPECT_EQ(awaited(engine.start({"", "Webcam", "usb-1"}, {})).error().kind, CameraError::Kind::changed);
    system.failOpening(platform::CameraOpenFailure{platform::CameraOpenFailure::Kind::platform,
                                                   QStringLiteral("Device or resource busy.")});
    const CameraStartOutcome refused = awaited(engine.start({"cam", "Webcam", "usb-1"}, {}));
    EXPECT_EQ(refused.error().message, QStringLiteral("Device or resource busy."));
    // The opening failure is cleared before access is denied, so the next refusal can only come
    // from the permission.
    system.failOpening(std::nullopt);
    system.setAuthorization(platform::CameraAuthorization::denied);
    EXPECT_EQ(awaited(engine.start({"cam", "Webcam", "usb-1"}, {})).error().kind, CameraError::Kind::permission);
    system.setAuthorization(platform::CameraAuthorization::granted);

    const CameraStartOutcome first = awaited(engine.start({"cam", "Webcam", "usb-1"}, {}));
    ASSERT_OK(first);
    EXPECT_EQ(awaited(engine.start({"cam", "Webcam", "usb-1"}, {})).error().kind, CameraError::Kind::busy);
    EXPECT_TRUE(system.live()) << "the running session goes on";
    // The count covers the whole test: neither the earlier refusals nor the busy one released a
    // camera.
    EXPECT_EQ(system.releases(), 0);
}

TEST_F(CameraCaptureEngineTest, AnInterruptionReplacesTheWaitingPictureEndsTheStreamAndLeavesTheEngineIdle) {
    system.setCameras({camera("cam", "Webcam")});
    awaited(engine.stop()); // idle: nothing happens
    EXPECT_EQ(system.releases(), 0);
    const CameraStartOutcome started = awaited(engine.start({"cam", "Webcam", "usb-1"}, {}));
    ASSERT_OK(started);
    const std::shared_ptr<CameraEventStream> stream = *started;
    ASSERT_TRUE(system.deliver(1920, 1080));
    ASSERT_TRUE(system.failSession());
    // The picture is left untaken until the release has been seen. Taking earlier could return the
    // frame before the failure had replaced it.
    ASSERT_TRUE(testing::waitUntil([&] { return system.releases() == 1; })) << "the camera was not released";
    // One event waits at most: the failure took the undelivered picture's place, and nothing follows it.
    const std::optional<CameraEvent> waiting = stream->take();
    ASSERT_TRUE(waiting);
    EXPECT_EQ(waiting->kind, CameraEvent::Kind::failure);
    EXPECT_TRUE(testing::waitUntil([&] { return stream->ended(); })) << "the stream did not end";
    EXPECT_OK(awaited(engine.start({"cam", "Webcam", "usb-1"}, {}))) << "the engine is idle again";
}

TEST_F(CameraCaptureEngineTest, TheFailureEventCarriesTheInterruptionSentenceAndAConsumerThatStopsListeningReleasesTheCamera) {
    system.setCameras({camera("cam", "Webcam")});
    std::shared_ptr<CameraEventStream> stream = *awaited(engine.start({"cam", "Webcam", "usb-1"}, {}));
    QList<CameraEvent> events;
    QObject context;
    // Each call drains the stream until take returns nothing, so the test does not depend on one
    // notification per event.
    stream->listen(&context, [&] {
        while (auto event = stream->take())
            events.append(*event);
    });
    ASSERT_TRUE(system.deliver(640, 480));
    // The frame must be consumed before the session fails. Otherwise the failure would take its
    // place in the single waiting slot and only one event would be counted.
    ASSERT_TRUE(testing::waitUntil([&] { return events.size() == 1; }));
    EXPECT_EQ(events.front().kind, CameraEvent::Kind::frame);
    ASSERT_TRUE(system.failSession());
    ASSERT_TRUE(testing::waitUntil([&] { return stream->ended(); }));
    // The stream can read as ended while the listener's call is still queued, so the queue is run
    // once more before the events are counted.
    QCoreApplication::processEvents();
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events.back().kind, CameraEvent::Kind::failure);
    EXPECT_EQ(events.back().failure, QString::fromLatin1(CameraCaptureEngine::failureText));

    stream = *awaited(engine.start({"cam", "Webcam", "usb-1"}, {}));
    EXPECT_TRUE(system.live());
    // Here the consumer gives up and engine.stop is never called, so cancelling the stream alone
    // has to end the session.
    stream->cancel();
    EXPECT_TRUE(testing::waitUntil([&] { return !system.live(); })) << "the session was not stopped";
}

} // namespace
} // namespace talvorn
