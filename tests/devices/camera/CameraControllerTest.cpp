/*
 * Takes the camera controller through idle, starting, previewing and stopping, and checks the
 * sentence, flags and runtime state it shows on the way. Most tests use the real capture engine,
 * snapshot renderer and file engine over a fake camera system, so a delivered picture passes
 * through the engine before the controller goes live. The list tests use a stub whose futures have
 * already finished. The usual order is enable, refresh, add a view, start, deliver a picture.
 * Answers come back through the event loop, hence the waits, while ages and timeouts follow a
 * virtual clock that the tests move by hand.
 */
#include "TALVORN/devices/camera/CameraController.h"

#include "CameraFixtures.h"
#include "TALVORN/capture/screenshots/ScreenshotEngine.h"
#include "TALVORN/devices/camera/CameraSnapshotRenderer.h"
#include "TALVORN/output/FileOpsLinux.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using namespace std::chrono_literals;
using testing::camera;
using testing::waitUntil;
using Phase = CameraController::Phase;

const QString liveText = QStringLiteral("Live camera preview. No audio or video is being recorded.");

// An engine that lists what a test gives it, whatever the limits: the controller checks the list again.
class ListingCapture final : public CameraCapturing {
public:
    std::vector<CameraDevice> listed;
    QFuture<CameraAccess> currentAccess() override { return QtFuture::makeReadyFuture(CameraAccess::granted); }
    QFuture<CameraAccess> requestAccess() override { return currentAccess(); }
    QFuture<CameraDevicesOutcome> devices() override { return QtFuture::makeReadyFuture(CameraDevicesOutcome(listed)); }
    // Refuses each start with a finished future, so a test can see how the controller handles a
    // failure that was there before it attached.
    QFuture<CameraStartOutcome> start(CameraDevice, CameraCancellation) override {
        return QtFuture::makeReadyFuture(CameraStartOutcome(std::unexpected(CameraError::make(CameraError::Kind::unavailable))));
    }
    QFuture<CameraActivity> activity() override { return QtFuture::makeReadyFuture(CameraActivity{}); }
    QFuture<void> stop() override { return QtFuture::makeReadyFuture(); }
};

class CameraControllerTest : public ::testing::Test {
protected:
    CameraControllerTest() {
        // Webcam is given first, but the engine sorts by name, so a fresh check selects "int".
        // That is why the preview sentences below name the Integrated Camera.
        system.setCameras({camera("cam", "Webcam"), camera("int", "Integrated Camera")});
        controller = make(true);
    }

    std::unique_ptr<CameraController> make(bool observesSession) {
        CameraController::Dependencies dependencies;
        // The sum is worked out at each reading, so a test can move the engine's stamps ahead of
        // the controller's clock in the middle of a session. With engineAhead at 1 s, a picture
        // taken at 1h is stamped 1h + 1s while the controller still reads 1h.
        dependencies.capture = std::make_shared<CameraCaptureEngine>(system, [this] { return clock.now + engineAhead; });
        dependencies.snapshots = std::make_shared<CameraSnapshotRenderer>();
        // These are real file operations, so the export tests write to disk, inside a temporary
        // folder.
        dependencies.files = std::make_shared<ScreenshotEngine>(std::make_shared<FileOpsLinux>());
        dependencies.now = clock.reader();
        dependencies.observesSession = observesSession;
        dependencies.automaticWatchdog = false; // the tests run the watchdog's check on the virtual clock
        auto made = std::make_unique<CameraController>(std::move(dependencies));
        made->onStateChanged = [this] { ++stateCalls; };
        return made;
    }

    // The helpers return void because the ASSERT macros can only be used in functions that do.
    void enableAndRefresh(CameraController& c) {
        c.setEnabled(true);
        ASSERT_TRUE(c.refresh(false));
        ASSERT_TRUE(waitUntil([&] { return !c.isChecking(); })) << "the check did not end";
    }
    // Starts the selected camera for `view` and waits until the engine's session runs.
    void startSession(CameraController& c) {
        // The view must be registered first, since startPreview refuses a view that is not on
        // screen.
        c.addView(view);
        ASSERT_TRUE(c.startPreview(view));
        // This sentence appears once the engine's start has succeeded. Waiting for it matters
        // because a picture delivered earlier might find no running session.
        ASSERT_TRUE(waitUntil([&] { return c.message()->startsWith(QStringLiteral("Waiting for a live frame")); }))
            << c.message()->toStdString();
    }
    // One picture is enough to go live. The virtual clock stands still meanwhile, so the picture's
    // age is zero when this returns, and tests can count seconds from here.
    void goLive(CameraController& c) {
        startSession(c);
        ASSERT_TRUE(system.deliver(1920, 1080));
        ASSERT_TRUE(waitUntil([&] { return c.phase() == Phase::previewing; })) << "no live picture";
    }
    void awaitIdle(CameraController& c) {
        ASSERT_TRUE(waitUntil([&] { return c.phase() == Phase::idle; })) << "the camera was not released";
    }

    // The clock, the offset and the fake system come before the controller, so they are destroyed
    // after it. Its engine reads the first two through a captured pointer to this fixture.
    testing::VirtualClock clock;
    std::chrono::nanoseconds engineAhead{0};
    platform::FakeCameraSystem system;
    std::unique_ptr<CameraController> controller;
    QUuid view = QUuid::createUuid();
    int stateCalls = 0;
};

TEST_F(CameraControllerTest, ACheckListsTheCamerasAndKeepsTheChosenOneWhileItIsStillListed) {
    enableAndRefresh(*controller);
    EXPECT_EQ(controller->permission(), CameraAccess::granted);
    ASSERT_EQ(controller->devices().size(), 2u);
    EXPECT_EQ(controller->selectedID(), QStringLiteral("int")) << "the first of the sorted list";
    EXPECT_EQ(*controller->message(), QStringLiteral("Cameras refreshed. Choose a device and start its preview when ready."));
    EXPECT_EQ(controller->runtimeState(), ModuleRuntimeState::ready);

    controller->setSelectedID(QStringLiteral("cam"));
    // The new camera sorts ahead of "cam", so a controller that simply took the first entry again
    // would fail the next check.
    system.setCameras({camera("cam", "Webcam"), camera("new", "A new camera")});
    ASSERT_TRUE(controller->refresh(false));
    ASSERT_TRUE(waitUntil([&] { return !controller->isChecking(); }));
    EXPECT_EQ(controller->selectedID(), QStringLiteral("cam"));

    // An empty list is a valid answer: it clears the selection and gets a sentence of its own.
    system.setCameras({});
    ASSERT_TRUE(controller->refresh(false));
    ASSERT_TRUE(waitUntil([&] { return !controller->isChecking(); }));
    EXPECT_FALSE(controller->selectedID());
    EXPECT_EQ(*controller->message(), QStringLiteral("No available cameras were reported. Connect a camera and refresh."));
    EXPECT_FALSE(controller->canStartPreview());
}

TEST_F(CameraControllerTest, DeniedAccessListsTheCamerasWithThePermissionSentenceAndBlocksTheModule) {
    system.setAuthorization(platform::CameraAuthorization::denied);
    enableAndRefresh(*controller);
    EXPECT_EQ(controller->permission(), CameraAccess::denied);
    EXPECT_EQ(controller->devices().size(), 2u);
    // Missing permission is not counted as a failure. The list is still filled, and the blocked
    // runtime state together with the sentence tells the user what to do.
    EXPECT_FALSE(controller->failed());
    EXPECT_EQ(*controller->message(),
              QStringLiteral("Allow Camera access for TALVORN, then refresh. Access alone does not start the camera."));
    EXPECT_EQ(controller->runtimeState(), ModuleRuntimeState::blocked);
    EXPECT_FALSE(controller->canStartPreview());
}

TEST(CameraControllerListTest, AListBreakingALimitIsRejectedWholeAndThePreviousOneStays) {
    auto capture = std::make_shared<ListingCapture>();
    // The null is the file engine, which is not needed because nothing is exported here. The test
    // keeps its own pointer to the stub so that it can change the list between checks.
    CameraController::Dependencies dependencies{capture, std::make_shared<CameraSnapshotRenderer>(), nullptr,
                                                [] { return 1h; }};
    CameraController controller(std::move(dependencies));
    controller.setEnabled(true);
    capture->listed = {{"a", "Webcam", ""}};
    ASSERT_TRUE(controller.refresh(false));
    ASSERT_TRUE(waitUntil([&] { return !controller.isChecking(); }));
    ASSERT_EQ(controller.devices().size(), 1u);

    // The ids differ and only the names repeat, which is allowed, so the count of 33 is the one
    // thing wrong with this list.
    std::vector<CameraDevice> many;
    for (int i = 0; i < 33; ++i)
        many.push_back({QString::number(i), QStringLiteral("Cam"), {}});
    // Each list breaks one rule: too many entries, a repeated id, an empty name, an id of 1025
    // characters.
    const std::vector<std::vector<CameraDevice>> broken = {
        many, {{"a", "One", ""}, {"a", "Two", ""}}, {{"b", "", ""}}, {{QString(1025, QLatin1Char('x')), "Long", ""}}};
    for (const auto& list : broken) {
        capture->listed = list;
        // A rejected list does not block the next check, so each round starts from the failed
        // state of the one before.
        ASSERT_TRUE(controller.refresh(false));
        ASSERT_TRUE(waitUntil([&] { return !controller.isChecking(); }));
        EXPECT_TRUE(controller.failed());
        EXPECT_EQ(*controller.message(), QStringLiteral("This camera could not start a supported preview. Close other camera apps if needed, then try again."));
        // The size is checked along with the id because the list with the repeated id also begins
        // with "a".
        ASSERT_EQ(controller.devices().size(), 1u);
        EXPECT_EQ(controller.devices().front().id, QStringLiteral("a"));
    }
}

TEST(CameraControllerListTest, WorkThatHasAlreadyEndedIsTakenUpAfterTheCallThatStartedIt) {
    // Every answer of this engine has ended before the controller attaches to it.
    auto capture = std::make_shared<ListingCapture>();
    capture->listed = {{"a", "Webcam", ""}};
    CameraController::Dependencies dependencies{capture, std::make_shared<CameraSnapshotRenderer>(), nullptr,
                                                [] { return 1h; }};
    CameraController controller(std::move(dependencies));
    controller.setEnabled(true);
    ASSERT_TRUE(controller.refresh(false));
    // A continuation attached to a finished future may run at once, inside the attaching call. The
    // controller puts it off to the event loop, so a caller sees the checking state before the
    // result.
    EXPECT_TRUE(controller.isChecking()) << "the check ended inside the call that started it";
    ASSERT_TRUE(waitUntil([&] { return !controller.isChecking(); }));
    ASSERT_EQ(controller.devices().size(), 1u);

    const QUuid view = QUuid::createUuid();
    controller.addView(view);
    ASSERT_TRUE(controller.startPreview(view));
    // The same rule holds for a start: the refusal is already there, yet the caller first sees the
    // starting phase and its sentence.
    EXPECT_EQ(controller.phase(), Phase::starting) << "the failed start was taken up inside the call";
    EXPECT_EQ(*controller.message(), QStringLiteral("Starting Webcam…"));
    ASSERT_TRUE(waitUntil([&] { return controller.phase() == Phase::idle; }));
    EXPECT_TRUE(controller.failed());
    EXPECT_EQ(*controller.message(), CameraError::make(CameraError::Kind::unavailable).message);
}

TEST_F(CameraControllerTest, SwitchingOffDuringACheckDropsItsResultAndResetsAccessAndMirroring) {
    controller->setEnabled(true);
    // Set away from its default so that the reset to true can be seen.
    controller->setMirrored(false);
    ASSERT_TRUE(controller->refresh(false));
    controller->setEnabled(false);
    EXPECT_FALSE(controller->isChecking());
    // A result that must not appear cannot be polled for, so the event loop runs for a fixed time
    // to let the late answer arrive and be dropped.
    QTest::qWait(100);
    EXPECT_EQ(controller->permission(), CameraAccess::unchecked);
    EXPECT_TRUE(controller->devices().empty());
    EXPECT_TRUE(controller->mirrored());
    EXPECT_EQ(*controller->message(), QStringLiteral("Camera Preview is off."));
    EXPECT_EQ(controller->runtimeState(), ModuleRuntimeState::disabled);
}

TEST_F(CameraControllerTest, APreviewStartsOnlyForAViewOnScreenAndGoesLiveWithItsFirstFreshPicture) {
    enableAndRefresh(*controller);
    EXPECT_FALSE(controller->startPreview(view)) << "the view is not on screen";
    controller->addView(view);
    ASSERT_TRUE(controller->startPreview(view));
    EXPECT_EQ(controller->phase(), Phase::starting);
    // The opening may already have ended on the worker, and then the starting phase says it waits
    // for a frame: either sentence of that phase, never another.
    EXPECT_TRUE(*controller->message() == QStringLiteral("Starting Integrated Camera…")
                || *controller->message() == QStringLiteral("Waiting for a live frame from Integrated Camera…"))
        << controller->message()->toStdString();
    // The module counts as active from the start request on, before any picture has arrived.
    EXPECT_EQ(controller->runtimeState(), ModuleRuntimeState::active);
    EXPECT_FALSE(controller->refresh(false)) << "no check while a preview runs";
    ASSERT_TRUE(waitUntil([&] { return *controller->message() == QStringLiteral("Waiting for a live frame from Integrated Camera…"); }));
    ASSERT_TRUE(system.deliver(1920, 1080));
    ASSERT_TRUE(waitUntil([&] { return controller->phase() == Phase::previewing; }));
    EXPECT_EQ(*controller->message(), liveText);
    // The controller shows the engine's scaled picture: 1920 x 1080 is reduced by two thirds to
    // fit.
    EXPECT_EQ(controller->frame()->image.size(), QSize(1280, 720));
}

TEST_F(CameraControllerTest, StopShowsItsSentenceOnceTheCameraIsReleasedAndASecondStopChangesNothing) {
    enableAndRefresh(*controller);
    // Idle: the sentence at once, and no engine call.
    EXPECT_FALSE(controller->stop(QStringLiteral("Camera stopped."), false));
    EXPECT_EQ(*controller->message(), QStringLiteral("Camera stopped."));
    goLive(*controller);
    // Holding the release keeps the controller in its stopping phase long enough to be inspected.
    // Without it the camera could be idle again before the checks ran.
    system.holdReleases(true);
    EXPECT_TRUE(controller->stop(QStringLiteral("Camera stopped."), false));
    EXPECT_EQ(controller->phase(), Phase::stopping);
    EXPECT_EQ(*controller->message(), QStringLiteral("Stopping camera and releasing its input…"));
    // The second call still returns true because a stop is under way, but its sentence and its
    // failure flag are both ignored. The sentence shown after the release is the one from the
    // first call.
    EXPECT_TRUE(controller->stop(QStringLiteral("Something else."), true));
    EXPECT_EQ(*controller->message(), QStringLiteral("Stopping camera and releasing its input…"));
    EXPECT_FALSE(controller->failed());
    EXPECT_TRUE(controller->hasPendingWork());
    system.holdReleases(false);
    awaitIdle(*controller);
    EXPECT_EQ(*controller->message(), QStringLiteral("Camera stopped."));
    EXPECT_FALSE(system.live());
    EXPECT_FALSE(controller->hasPendingWork());
}

TEST_F(CameraControllerTest, OnlyTheViewThatStartedThePreviewStopsItByClosing) {
    enableAndRefresh(*controller);
    const QUuid other = QUuid::createUuid();
    // The other view is on screen as well, so only the fact that it did not start the preview
    // keeps its closing from stopping the camera.
    controller->addView(other);
    goLive(*controller);
    controller->viewClosed(other);
    EXPECT_EQ(controller->phase(), Phase::previewing);
    controller->viewClosed(view);
    awaitIdle(*controller);
    EXPECT_EQ(*controller->message(), QStringLiteral("The camera preview was closed. The camera has stopped."));
    EXPECT_FALSE(controller->failed());
}

TEST_F(CameraControllerTest, TheWatchdogStopsAPreviewWhosePictureNeverCameOrFroze) {
    enableAndRefresh(*controller);
    startSession(*controller);
    // The wait for a first picture ends at ten seconds: the check at 9 s leaves the camera
    // starting, and the one at 9 + 1 = 10 s stops it as a failure.
    clock.now += 9s;
    controller->checkFrameFlow();
    EXPECT_EQ(controller->phase(), Phase::starting);
    clock.now += 1s;
    controller->checkFrameFlow();
    awaitIdle(*controller);
    EXPECT_EQ(*controller->message(), QStringLiteral("The camera did not provide a live frame. It has been stopped; try another camera or close other camera apps."));
    EXPECT_TRUE(controller->failed());

    // The same controller can start again after a watchdog stop. The new picture is stamped with
    // the advanced clock, so its age begins at zero.
    goLive(*controller);
    clock.now += 2900ms;
    controller->checkFrameFlow();
    EXPECT_EQ(controller->phase(), Phase::previewing);
    EXPECT_TRUE(controller->canTakeSnapshot());
    clock.now += 100ms;
    // This is asked before the watchdog runs, so canTakeSnapshot judges the age itself: 2900 + 100
    // ms reaches the limit, and the limit already counts as stale.
    EXPECT_FALSE(controller->canTakeSnapshot()) << "a picture exactly three seconds old is stale";
    controller->checkFrameFlow();
    awaitIdle(*controller);
    EXPECT_EQ(*controller->message(), QStringLiteral("The camera preview stopped updating. The camera has been stopped; try starting it again."));
    EXPECT_TRUE(controller->failed());
}

TEST_F(CameraControllerTest, APictureFromTheFutureIsDroppedAndAnInterruptionStopsWithTheEnginesSentence) {
    enableAndRefresh(*controller);
    startSession(*controller);
    // Raised only after the session runs, so the picture is stamped one second later than the
    // controller's own time. A future stamp would make its age negative.
    engineAhead = 1s;
    ASSERT_TRUE(system.deliver(640, 480));
    // The drop leaves no sign to wait for, so the loop runs briefly before the unchanged phase is
    // checked.
    QTest::qWait(50);
    EXPECT_EQ(controller->phase(), Phase::starting);
    EXPECT_FALSE(controller->frame());
    // The dropped picture did not end the session, so a real interruption still gets through and
    // stops the camera.
    ASSERT_TRUE(system.failSession());
    awaitIdle(*controller);
    EXPECT_EQ(*controller->message(), QString::fromLatin1(CameraCaptureEngine::failureText));
    EXPECT_TRUE(controller->failed());
    EXPECT_FALSE(controller->observingSession());
}

TEST_F(CameraControllerTest, SleepStopsAPreviewOnlyWhenTheSessionIsObserved) {
    enableAndRefresh(*controller);
    goLive(*controller);
    controller->sessionBecameInactive();
    awaitIdle(*controller);
    EXPECT_EQ(*controller->message(), QStringLiteral("The session became inactive. The camera was stopped."));
    EXPECT_FALSE(controller->failed());

    // The first controller goes away before the second is made, because both would work on the
    // same fake camera system.
    controller.reset();
    auto unobserved = make(false);
    enableAndRefresh(*unobserved);
    goLive(*unobserved);
    unobserved->sessionBecameInactive();
    unobserved->applicationHidden();
    // No wait is needed: an accepted stop changes the phase to stopping before the call returns,
    // so a preview still shown here means both notices were ignored.
    EXPECT_EQ(unobserved->phase(), Phase::previewing);
}

TEST_F(CameraControllerTest, SwitchingOffWhilePreviewingStaysActiveUntilTheCameraIsReleased) {
    enableAndRefresh(*controller);
    goLive(*controller);
    system.holdReleases(true);
    controller->setEnabled(false);
    EXPECT_EQ(controller->phase(), Phase::stopping);
    EXPECT_EQ(*controller->message(), QStringLiteral("Stopping camera and releasing its input…"));
    // Switched off but still holding the camera, the module goes on reporting itself as active. It
    // turns to disabled only after the release, when the sentence changes too.
    EXPECT_EQ(controller->runtimeState(), ModuleRuntimeState::active);
    system.holdReleases(false);
    awaitIdle(*controller);
    EXPECT_EQ(*controller->message(), QStringLiteral("Camera Preview is off."));
    EXPECT_EQ(controller->runtimeState(), ModuleRuntimeState::disabled);
    controller->setEnabled(true);
    EXPECT_FALSE(controller->message()) << "switching on while stopped clears the message";
}

TEST_F(CameraControllerTest, QuittingWaitsForTheReleaseAndACancelledQuitLetsTheCameraStartAgain) {
    enableAndRefresh(*controller);
    goLive(*controller);
    system.holdReleases(true);
    controller->prepareForQuit();
    EXPECT_TRUE(controller->hasPendingWork());
    bool done = false;
    // The callback is kept until the pending stop has ended. It writes to a local variable, so the
    // test must see it run before leaving.
    controller->awaitPendingStop([&] { done = true; });
    EXPECT_FALSE(done);
    system.holdReleases(false);
    ASSERT_TRUE(waitUntil([&] { return done; })) << "the quit was never let go";
    EXPECT_EQ(controller->phase(), Phase::idle);
    EXPECT_EQ(*controller->message(), QStringLiteral("Stopping the camera before quitting."));
    // Once a quit is being prepared, the controller refuses new checks and previews even when
    // idle, so nothing can take the camera again before the program ends.
    EXPECT_FALSE(controller->refresh(false));
    EXPECT_FALSE(controller->canStartPreview());

    controller->resumeAfterQuitCancelled();
    // The device list and the selection survived the cancelled quit, so a preview can start
    // without another refresh.
    EXPECT_TRUE(controller->canStartPreview());
    goLive(*controller);
}

// Adds the steps an export needs to the controller fixture: a finished snapshot and a chosen
// folder. Each is waited for through isSaving, which covers taking a snapshot, choosing a folder
// and exporting alike.
class CameraSnapshotExportTest : public CameraControllerTest {
protected:
    void takeSnapshot() {
        enableAndRefresh(*controller);
        goLive(*controller);
        ASSERT_TRUE(controller->takeSnapshot());
        EXPECT_TRUE(controller->isSaving());
        // The first snapshot is still pending because its result comes back through the event
        // loop, so this second call is certain to meet a running operation.
        EXPECT_FALSE(controller->takeSnapshot()) << "one file operation at a time";
        ASSERT_TRUE(waitUntil([&] { return !controller->isSaving(); }));
    }
    void chooseFolder() {
        ASSERT_TRUE(controller->chooseDestination(folder.path()));
        ASSERT_TRUE(waitUntil([&] { return !controller->isSaving(); }));
        ASSERT_TRUE(controller->destination()) << controller->message().value_or(QString()).toStdString();
    }
    // The folder is deleted together with the fixture, so no exported file outlives its test.
    QTemporaryDir folder;
};

TEST_F(CameraSnapshotExportTest, ASnapshotIsExportedAsANewPNGAndNeverOverAnExistingFile) {
    takeSnapshot();
    ASSERT_TRUE(controller->snapshot());
    EXPECT_EQ(controller->snapshot()->width, 1280);
    EXPECT_EQ(*controller->message(), QStringLiteral("Snapshot ready at 1280 × 720 pixels. Export it to keep a PNG."));
    EXPECT_FALSE(controller->canExport()) << "no folder yet";
    chooseFolder();
    ASSERT_TRUE(controller->canExport());
    ASSERT_TRUE(controller->exportSnapshot());
    ASSERT_TRUE(waitUntil([&] { return !controller->isSaving(); }));
    ASSERT_TRUE(controller->output()) << controller->message()->toStdString();
    // No name was set, so this is also the default output name.
    const QString path = folder.filePath(QStringLiteral("Camera Snapshot.png"));
    EXPECT_EQ(controller->output()->url.toLocalFile(), path);
    EXPECT_EQ(controller->output()->fileCount, 1);
    EXPECT_FALSE(controller->output()->directory);
    EXPECT_EQ(*controller->message(), QStringLiteral("Camera snapshot exported to %1.").arg(path));
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The bytes are kept so that the file can be compared after the second export has been
    // refused.
    const QByteArray first = written.readAll();
    EXPECT_TRUE(QImage::fromData(first, "PNG").size() == QSize(1280, 720));

    // The call itself succeeds although the name is taken. The clash comes to light during the
    // file operation and is reported through the message.
    ASSERT_TRUE(controller->exportSnapshot());
    ASSERT_TRUE(waitUntil([&] { return !controller->isSaving(); }));
    EXPECT_EQ(*controller->message(),
              QStringLiteral("An item already uses this output name. Choose a new name; existing items are never overwritten."));
    written.seek(0);
    EXPECT_EQ(written.readAll(), first);
    EXPECT_TRUE(controller->snapshot()) << "the snapshot stays in memory";

    // Clearing forgets the snapshot and the record of the last export, but keeps the chosen folder
    // and leaves the written file on disk.
    controller->clearSnapshot();
    EXPECT_FALSE(controller->snapshot());
    EXPECT_FALSE(controller->output());
    EXPECT_TRUE(controller->destination());
    EXPECT_EQ(*controller->message(), QStringLiteral("In-memory snapshot cleared. Exported files stay in place."));
    EXPECT_TRUE(QFile::exists(path));
}

TEST_F(CameraSnapshotExportTest, ExportNeedsOneSafePNGName) {
    takeSnapshot();
    chooseFolder();
    // The suffix must be png in any letter case, with a name in front of it, so ".png" alone
    // fails. A slash is refused because the name must stay inside the chosen folder. With snapshot
    // and folder in place, the name alone decides canExport.
    const struct {
        const char* name;
        bool accepted;
    } cases[] = {{"a.png", true}, {"photo.PNG", true}, {".png", false}, {"photo.jpg", false}, {"a/b.png", false}, {"", false}};
    for (const auto& c : cases) {
        controller->setOutputName(QString::fromUtf8(c.name));
        EXPECT_EQ(controller->canExport(), c.accepted) << c.name;
    }
}

TEST_F(CameraSnapshotExportTest, ASnapshotThatFinishesAfterTheModuleWentOffIsDropped) {
    enableAndRefresh(*controller);
    goLive(*controller);
    ASSERT_TRUE(controller->takeSnapshot());
    // Switching off does not cut the snapshot short: isSaving still has to clear by itself, and
    // the finished picture is then thrown away instead of stored.
    controller->setEnabled(false);
    ASSERT_TRUE(waitUntil([&] { return !controller->isSaving(); }));
    EXPECT_FALSE(controller->snapshot());
    // The late result must not replace the switching-off sentence either.
    EXPECT_FALSE(controller->message()->startsWith(QStringLiteral("Snapshot ready")));
}

} // namespace
} // namespace talvorn
