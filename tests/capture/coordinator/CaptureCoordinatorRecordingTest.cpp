// The coordinator's recordings: video mode under its heads-up panel, the companions a recording
// carries, its names and failures, the camera bubble and the trimmer.
#include "tests/capture/coordinator/CaptureCoordinatorFixture.h"

namespace talvorn {
namespace {

using testing::CaptureCoordinatorTest;
using namespace std::chrono_literals;

// A recording controller on a scripted engine that lists the fake's display and one window.
struct RecordingRig {
    // Members are built in declaration order, so ops and window already exist when the controller
    // is made and the target list is filled in. Drafts go to a .drafts folder inside the test's
    // captures folder.
    explicit RecordingRig(const QString& folder)
        : engine(std::make_shared<testing::ScriptedRecordingCapture>())
        , controller({engine, std::make_shared<ScreenRecordingFileStore>(*ops, folder + QStringLiteral("/.drafts")), ops, false}) {
        // The engine offers exactly two targets, so a test reaches the window target by selecting
        // number 7 and the display target by recording screen 1.
        engine->listed = {ScreenshotCaptureTarget::display(1, QStringLiteral("00000000-0000-0000-0000-000000000001"),
                                                           QStringLiteral("Fake"), 1440, 900),
                          window};
    }
    // The hooks capture the rig's address. An attached rig must therefore stay where it is and not
    // be moved or copied.
    void attach(CaptureCoordinator& coordinator) {
        coordinator.recording = [this] { return &controller; };
        // The controller is switched on only when the coordinator asks for the screenRecording
        // module. Requests for other modules are ignored here.
        coordinator.enable = [this](TalvornModule module) {
            if (module == TalvornModule::screenRecording)
                controller.setEnabled(true);
        };
    }
    // Gives up after the time limit and returns false, so callers assert on the result before they
    // read options or panels that depend on the phase.
    bool reaches(ScreenRecordingController::Phase phase) {
        return testing::waitUntil([&] { return controller.phase() == phase; }, 10000);
    }
    // Must stay declared above controller: the constructor dereferences this pointer while
    // building it, and members are initialised in declaration order whatever the initialiser list
    // says.
    std::shared_ptr<FileOpsLinux> ops = std::make_shared<FileOpsLinux>();
    std::shared_ptr<testing::ScriptedRecordingCapture> engine;
    // Window 7 on display 1. Selections in the tests must carry the same number for the
    // coordinator to match them to this target.
    ScreenshotCaptureTarget window =
        ScreenshotCaptureTarget::window(7, 1, QStringLiteral("app"), 1.0, QStringLiteral("App"), QStringLiteral("Doc"));
    // Declared last so that it is destroyed first, while the engine and ops members it was built
    // from still exist.
    ScreenRecordingController controller;
};

TEST_F(CaptureCoordinatorTest, VideoModeRecordsThePickedWindowUnderItsHeadsUpPanelAndItsEndShowsTheSavedFilesCard) {
    make();
    RecordingRig rig(folder);
    rig.attach(*coordinator);
    // Each value set here is read back from the controller's options below, with showsTalvorn
    // turning into includesOwnWindows. The camera bubble is asked for although a window is
    // recorded, which is what brings up the explanatory message.
    coordinator->updatePreferences([](CapturePreferences& p) {
        p.framesPerSecond = 30;
        p.maximumMinutes = 10;
        p.videoQuality = CaptureVideoQuality::standard;
        p.showsClicks = false;
        p.showsTalvorn = false;
        p.cameraBubble = true;
    });
    // Puts a panel in the card slot before the recording starts, so the list of hidden windows has
    // a card to name besides the heads-up panel.
    coordinator->showNotice(QStringLiteral("An earlier notice"));
    nextSelection = CaptureSelection::window(7, QRect(10, 10, 300, 200), 1);
    coordinator->beginCapture(CaptureMode::video, CaptureTarget::window);
    ASSERT_TRUE(rig.reaches(ScreenRecordingController::Phase::recording)) << rig.controller.message().value_or(QString()).toStdString();
    EXPECT_EQ(rig.controller.selectedTarget(), rig.window);
    EXPECT_FALSE(coordinator->busy()) << "screenshots go on while a recording runs";
    EXPECT_EQ(coordinator->message(),
              QStringLiteral("The camera bubble shows in screen and area recordings, not in a single window."));

    // The options come from the capture preferences, and every panel of ours is left out.
    const ScreenRecordingOptions& options = rig.controller.options();
    EXPECT_TRUE(options.showsCursor);
    EXPECT_FALSE(options.showsClicks);
    EXPECT_EQ(options.framesPerSecond, 30);
    EXPECT_EQ(options.maximumMinutes, 10);
    EXPECT_EQ(options.quality, ScreenRecordingOptions::Quality::standard);
    EXPECT_FALSE(options.includesOwnWindows);
    // A region belongs to area recordings; for a picked window the target alone says what is
    // recorded.
    EXPECT_FALSE(options.region);
    ASSERT_TRUE(coordinator->hudPanel());
    EXPECT_TRUE(coordinator->hudPanel()->isVisible());
    ASSERT_TRUE(coordinator->cardPanel());
    // The comparison is ordered: the card's window number comes first, then the heads-up panel's.
    // Gathering the panels in another order would fail here although the same windows are left
    // out.
    EXPECT_EQ(options.hiddenWindowIDs, (QList<quint32>{coordinator->cardPanel()->windowNumber(), coordinator->hudPanel()->windowNumber()}));
    EXPECT_TRUE(options.keptWindowIDs.isEmpty()) << "a window recording has no marker";
    EXPECT_FALSE(coordinator->framePulse().panel());

    // A panel made while it records is left out of it too.
    coordinator->showCaptureBar(CaptureMode::video);
    // An empty list has no last element to read, so this has to stop the test before the next line
    // does.
    ASSERT_FALSE(rig.engine->hiddenUpdates.isEmpty());
    EXPECT_TRUE(rig.engine->hiddenUpdates.last().contains(coordinator->barPanel()->windowNumber()));

    // A screenshot taken meanwhile leaves the heads-up panel out, and the panel comes back.
    const quint32 hud = coordinator->hudPanel()->windowNumber();
    // The number was read beforehand because the screen's log names windows by number, and the log
    // is searched for it after the shot.
    coordinator->beginCapture(CaptureMode::screenshot, CaptureTarget::screen);
    // The file is part of the condition because busy going false proves little: a cancelled or
    // failed shot clears it as well.
    ASSERT_TRUE(testing::waitUntil([&] { return !coordinator->busy() && savedFiles().size() == 1; }, 15000));
    EXPECT_TRUE(screenCapture.log().filter(QStringLiteral("off screen ")).join(QLatin1Char('|')).contains(QString::number(hud)))
        << screenCapture.log().join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(coordinator->hudPanel());
    EXPECT_TRUE(coordinator->hudPanel()->isVisible());

    // The same action stops and saves; the card shows the file and the heads-up panel goes.
    registryView->press(QStringLiteral("record"));
    ASSERT_TRUE(rig.reaches(ScreenRecordingController::Phase::idle));
    // The lambda that waits for the card dereferences the output on each poll, so it has to be
    // there first.
    ASSERT_TRUE(rig.controller.output());
    // Looks the view up anew on each call, because the panel in the card slot is replaced as
    // captures finish. The result is null when no panel is up or when the panel holds no card
    // view.
    const auto shownCard = [&]() -> CaptureCardView* {
        return coordinator->cardPanel() ? coordinator->cardPanel()->findChild<CaptureCardView*>() : nullptr;
    };
    // The path is compared because the screenshot taken during the recording has used the same
    // slot; the presence of a card alone would not show that it is the recording's.
    ASSERT_TRUE(testing::waitUntil([&] { return shownCard() && shownCard()->item().path == rig.controller.output()->url.toLocalFile(); }, 5000))
        << "no card for the saved recording";
    EXPECT_FALSE(coordinator->hudPanel());
    CaptureCardView* card = shownCard();
    // Only the start of the name is fixed by the time of the capture; a number for a taken name
    // and the extension may follow.
    EXPECT_TRUE(QFileInfo(card->item().path).fileName().startsWith(QStringLiteral("Screen Recording 2026-03-05 at 14.07.09")));

    // The sound the user chose goes with the next recording.
    coordinator->updatePreferences([](CapturePreferences& p) { p.systemAudio = true; });
    // The selection from the first capture is still set, so this records window 7 again. Only
    // systemAudio was changed in between, which is why the microphone is expected to be off.
    coordinator->beginCapture(CaptureMode::video, CaptureTarget::window);
    ASSERT_TRUE(rig.reaches(ScreenRecordingController::Phase::recording));
    EXPECT_TRUE(rig.controller.options().systemAudio);
    EXPECT_FALSE(rig.controller.options().microphone);
    rig.controller.cancel();
    ASSERT_TRUE(rig.reaches(ScreenRecordingController::Phase::idle));
    // The controller reports idle before the coordinator has necessarily taken its panel down, so
    // the panel gets a wait of its own.
    ASSERT_TRUE(testing::waitUntil([&] { return !coordinator->hudPanel(); }, 5000));
    // A panel in the slot is not ruled out, only a notice; the object name tells the two apart.
    EXPECT_FALSE(coordinator->cardPanel() && coordinator->cardPanel()->objectName() == QStringLiteral("captureNotice"))
        << "a discarded recording shows nothing";
}

// The companions go up before the countdown ends, so cancelling has to undo all of that work
// without the engine having been started.
TEST_F(CaptureCoordinatorTest, AScreenRecordingCarriesItsCompanionsAndACancelledCountdownTakesThemAllDown) {
    make();
    RecordingRig rig(folder);
    rig.attach(*coordinator);
    // The timer holds the recording back for three seconds, which gives the test a moment when the
    // companions are up and nothing is recorded yet.
    coordinator->updatePreferences([](CapturePreferences& p) {
        p.timer = 3;
        p.showsKeystrokes = true;
        p.hidesDesktopIcons = true;
    });
    coordinator->beginCapture(CaptureMode::video, CaptureTarget::screen);
    ASSERT_TRUE(testing::waitUntil([&] { return coordinator->countdownPanel() != nullptr; }, 10000));
    EXPECT_TRUE(asked.isEmpty()) << "one display is recorded without asking";
    ASSERT_TRUE(coordinator->framePulse().panel());
    // On the 900 pixel high display the marker's top is 900 - 1 - 4 = 895. It covers rows 895 to
    // 898 and leaves the last row, 899, free.
    EXPECT_EQ(coordinator->framePulse().panel()->geometry(), QRect(1, 900 - 1 - 4, 4, 4)) << "inside the bottom-left corner";
    ASSERT_TRUE(coordinator->keystrokes().panel());
    EXPECT_TRUE(coordinator->desktopCover().isUp());
    // The expected order is marker, keystrokes, then the windows of the desktop cover. The lists
    // are compared element by element, so the order counts.
    QList<quint32> kept{quint32(coordinator->framePulse().panel()->winId()), quint32(coordinator->keystrokes().panel()->winId())};
    kept += coordinator->desktopCover().windowNumbers();
    EXPECT_EQ(rig.controller.options().keptWindowIDs, kept);
    EXPECT_TRUE(coordinator->busy());

    // The key alone does not end the countdown; the cancel takes effect at the next one-second
    // tick, so the clock has to move before the checks.
    QTest::keyClick(coordinator->countdownPanel(), Qt::Key_Escape);
    clock.advance(1s);
    EXPECT_FALSE(coordinator->busy());
    EXPECT_FALSE(coordinator->framePulse().panel());
    EXPECT_FALSE(coordinator->keystrokes().panel());
    EXPECT_FALSE(coordinator->desktopCover().isUp());
    EXPECT_FALSE(coordinator->hudPanel());
    // Zero starts shows that the engine is left alone until the countdown has run out.
    EXPECT_EQ(rig.engine->starts, 0);
    EXPECT_FALSE(coordinator->cardPanel()) << "a cancelled countdown ends quietly";
}

TEST_F(CaptureCoordinatorTest, ARecordingTakesTheFirstFreeNameAndAFailedStartShowsTheControllersSentence) {
    make();
    RecordingRig rig(folder);
    rig.attach(*coordinator);
    const QString base = QStringLiteral("Screen Recording 2026-03-05 at 14.07.09");
    // The plain name and the one numbered 2 are both taken by empty files, so the search has to go
    // on to 3. Each file is closed at the end of its turn, when the QFile goes out of scope.
    for (const QString& taken : {base + QStringLiteral(".mp4"), base + QStringLiteral(" 2.mp4")}) {
        QFile file(QDir(folder).filePath(taken));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Makes the engine refuse the start, which comes after the name and the options have been set.
    // Both can therefore be checked below although nothing was recorded.
    rig.engine->startFailure = ScreenRecordingFailure(ScreenRecordingError::sourceChanged());
    nextSelection = CaptureSelection::area(QRect(100, 100, 301, 200), 1);
    coordinator->beginCapture(CaptureMode::video, CaptureTarget::area);
    // The controller is idle before it starts as well, so idle alone would be true at once. The
    // start count shows that the attempt has been made and has ended.
    ASSERT_TRUE(testing::waitUntil([&] { return rig.engine->starts == 1 && rig.controller.phase() == ScreenRecordingController::Phase::idle; }, 10000));
    EXPECT_EQ(rig.controller.name(), base + QStringLiteral(" 3.mp4"));
    // The width of 301 becomes 300; the height of 200 is even already, and the origin stays as
    // picked.
    EXPECT_EQ(rig.controller.options().region, (ScreenshotRegion{100, 100, 300, 200})) << "an odd side loses its last pixel";
    ASSERT_TRUE(testing::waitUntil([&] { return coordinator->cardPanel() && coordinator->cardPanel()->objectName() == QStringLiteral("captureNotice"); }, 5000));
    EXPECT_EQ(coordinator->message(), ScreenRecordingError::sourceChanged().message);
    EXPECT_FALSE(coordinator->framePulse().panel());
    EXPECT_FALSE(coordinator->hudPanel());

    // A recording the page started, and its end, are the page's: no card, no notice.
    coordinator->dismissCard();
    // Without this the scripted failure would still be set and the next start would be refused
    // too.
    rig.engine->startFailure.reset();
    // Calling the controller directly goes round the coordinator, which is how the test plays the
    // part of the page.
    ASSERT_TRUE(rig.controller.start());
    ASSERT_TRUE(rig.reaches(ScreenRecordingController::Phase::recording));
    // While it runs, the coordinator does not start another.
    coordinator->beginCapture(CaptureMode::video, CaptureTarget::screen);
    EXPECT_EQ(coordinator->message(), QStringLiteral("A recording is already running."));
    EXPECT_FALSE(coordinator->busy());
    // Takes away the notice just checked, so a panel found at the end of the test could only come
    // from the recording's end.
    coordinator->dismissCard();
    rig.controller.stop(ScreenRecordingController::StopIntent::save);
    ASSERT_TRUE(rig.reaches(ScreenRecordingController::Phase::idle));
    // There is no event to wait for when nothing should happen. Running the event loop for a
    // moment gives an unwanted card the chance to appear before the check.
    QTest::qWait(50);
    EXPECT_FALSE(coordinator->cardPanel());
}

TEST_F(CaptureCoordinatorTest, AScreenRecordingCarriesTheLiveCameraBubbleUntilItStopsAndWithoutACameraSaysSo) {
    platform::FakeCameraSystem& camera = fakeCameras;
    // The built-in camera stands second in the list, so falling back to whatever camera comes
    // first would open the wrong one.
    camera.setCameras({{QStringLiteral("usb-Maker_Webcam-video-index0"), QStringLiteral("Webcam C920"), QStringLiteral("usb-1"),
                        QStringLiteral("/dev/video2")},
                       {QStringLiteral("usb-Chicony_Integrated-video-index0"), QStringLiteral("Integrated Camera: Integrated C"),
                        QStringLiteral("usb-2"), QStringLiteral("/dev/video0")}});
    // The cameras are set before make() builds the coordinator that is to use them.
    cameras = &camera;
    make();
    RecordingRig rig(folder);
    rig.attach(*coordinator);
    // The chosen camera was unplugged: the computer's own takes its place.
    coordinator->updatePreferences([](CapturePreferences& p) {
        p.cameraBubble = true;
        p.bubbleCameraID = QStringLiteral("usb-Gone-video-index0");
    });
    coordinator->beginCapture(CaptureMode::video, CaptureTarget::screen);
    ASSERT_TRUE(rig.reaches(ScreenRecordingController::Phase::recording)) << rig.controller.message().value_or(QString()).toStdString();
    // Comparing the whole list shows that one camera was opened, once, and that the unplugged one
    // was not tried.
    EXPECT_EQ(camera.opened(), QStringList{QStringLiteral("usb-Chicony_Integrated-video-index0")});
    EXPECT_TRUE(coordinator->cameraBubbleShown());
    QWidget* bubble = coordinator->cameraBubble().panel();
    ASSERT_TRUE(bubble);
    EXPECT_TRUE(bubble->isVisible());
    // The bubble is placed in the available area, which leaves out docks and panels, and not in
    // the full screen.
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    // QRect::bottom() is the last row inside the rectangle, one less than top plus height, hence
    // the + 1. In an area of 900 rows starting at 0 the top is 899 + 1 - 28 - 190 = 682.
    EXPECT_EQ(bubble->geometry(), QRect(work.left() + 28, work.bottom() + 1 - 28 - 190, 190, 190)) << "28 in from the bottom-left corner";
    EXPECT_EQ(bubble->accessibleName(), CaptureCameraBubble::accessibleText);
    // The bubble is in the picture, never among the windows left out.
    const ScreenRecordingOptions& options = rig.controller.options();
    EXPECT_TRUE(options.keptWindowIDs.contains(quint32(bubble->winId())));
    EXPECT_FALSE(options.hiddenWindowIDs.contains(quint32(bubble->winId())));
    EXPECT_NE(coordinator->message(), QStringLiteral("The camera isn't available, so the recording has no camera bubble."));

    // The camera's picture fills the circle.
    ASSERT_TRUE(camera.deliver(1280, 720, QColor(220, 20, 20)));
    // The point (95, 95) is the middle of the 190 pixel bubble, inside the circle whatever happens
    // to the corners. The threshold lies below the 220 sent, so small changes from scaling or
    // painting do not matter.
    ASSERT_TRUE(testing::waitUntil([&] { return bubble->grab().toImage().pixelColor(95, 95).red() > 180; }, 5000))
        << "the camera's picture never reached the bubble";
    testing::writeShot(*bubble, QStringLiteral("capture-camera-bubble"));

    // Stopping releases the camera and takes the bubble down with the rest.
    QPointer<QWidget> shown(bubble);
    registryView->press(QStringLiteral("record"));
    // The marker flickers before the stop.
    clock.advance(1s);
    // The one-second step above is needed because the delayed stop follows the test's clock. The
    // window recording in the first test has no marker and stops without it.
    ASSERT_TRUE(rig.reaches(ScreenRecordingController::Phase::idle));
    // One release for the one opening: a second count would mean that the same camera was let go
    // twice.
    ASSERT_TRUE(testing::waitUntil([&] { return !coordinator->hudPanel() && camera.releases() == 1; }, 5000));
    EXPECT_FALSE(coordinator->cameraBubble().panel());
    EXPECT_FALSE(coordinator->cameraBubbleShown());
    // The pointer clears itself if the widget is deleted, so the bubble may be either destroyed or
    // merely hidden.
    EXPECT_TRUE(!shown || !shown->isVisible());
    EXPECT_FALSE(camera.live());

    // Without a camera the recording goes on and says why there is no bubble.
    camera.setCameras({});
    // Removes the card of the recording just saved before the second one begins.
    coordinator->dismissCard();
    coordinator->beginCapture(CaptureMode::video, CaptureTarget::screen);
    ASSERT_TRUE(rig.reaches(ScreenRecordingController::Phase::recording));
    EXPECT_EQ(coordinator->message(), QStringLiteral("The camera isn't available, so the recording has no camera bubble."));
    EXPECT_FALSE(coordinator->cameraBubble().panel());
    EXPECT_FALSE(coordinator->cameraBubbleShown());
    // The recording is ended here so that the rig, which is local to the test, is not destroyed in
    // the middle of one.
    rig.controller.cancel();
    ASSERT_TRUE(rig.reaches(ScreenRecordingController::Phase::idle));
}

TEST_F(CaptureCoordinatorTest, TheBarsCameraChooserAndTheOptionsMenuListTheCamerasAndChooseOne) {
    platform::FakeCameraSystem& camera = fakeCameras;
    // The built-in camera is listed last and a desk view stands between the others. The menu
    // should put the first at the top and drop the second.
    camera.setCameras({{QStringLiteral("ext"), QStringLiteral("Webcam C920"), {}, QStringLiteral("/dev/video2")},
                       {QStringLiteral("desk"), QStringLiteral("Webcam Desk View"), {}, QStringLiteral("/dev/video4")},
                       {QStringLiteral("own"), QStringLiteral("Integrated Camera"), {}, QStringLiteral("/dev/video0")}});
    cameras = &camera;
    make();
    // Turns a menu into plain strings, with a tick before the checked rows. Separators without
    // text are skipped, so an index into the result can differ from an index into actions().
    const auto rows = [](QMenu* menu) {
        QStringList shown;
        for (QAction* action : menu->actions())
            // The section's title is a separator with a text.
            if (!action->isSeparator() || !action->text().isEmpty())
                shown << (action->isChecked() ? QStringLiteral("✓ ") : QString()) + action->text();
        return shown;
    };
    CaptureBarView bar(*coordinator, CaptureMode::video);
    ASSERT_TRUE(bar.cameraChooser());
    EXPECT_EQ(bar.cameraChooser()->accessibleName(), QStringLiteral("Choose the camera for the bubble"));
    // Five rows are expected: the title, two cameras and two notes. The tick is on the built-in
    // camera because no camera has been chosen.
    const QStringList listed{QStringLiteral("Camera in the bubble"), QStringLiteral("✓ Integrated Camera"), QStringLiteral("Webcam C920"),
                             QStringLiteral("The bubble is part of screen and area recordings."), QStringLiteral("Drag it anywhere while you record.")};
    // The camera list reaches the menu some time after the bar is built, so the rows are polled.
    ASSERT_TRUE(testing::waitUntil([&] { return rows(bar.cameraMenu()) == listed; }, 5000)) << rows(bar.cameraMenu()).join('|').toStdString();
    EXPECT_FALSE(coordinator->preferences().bubbleCameraID) << "showing the default camera stores nothing";

    // A row turns the bubble on and stores its camera in one change.
    bar.cameraMenu()->actions().at(2)->trigger();
    // Index 2 above counts the menu's actions: 0 is the title, 1 the built-in camera and 2 the
    // webcam. A row added above the cameras would shift it.
    EXPECT_TRUE(coordinator->preferences().cameraBubble);
    EXPECT_EQ(coordinator->preferences().bubbleCameraID, QStringLiteral("ext"));
    EXPECT_EQ(rows(bar.cameraMenu()).at(2), QStringLiteral("✓ Webcam C920"));

    // The options' menu reads the same choice; an empty one is stored as none.
    CaptureOptionsView options(*coordinator);
    QComboBox* picker = options.bubbleCameraPicker();
    // Three cameras are connected but two are counted, since the desk view is left out here as
    // well.
    ASSERT_TRUE(testing::waitUntil([&] { return picker->count() == 2; }, 5000));
    EXPECT_EQ(picker->currentData().toString(), QStringLiteral("ext"));
    // An empty ID clears the stored choice, and the open picker follows it at once, without being
    // built again.
    coordinator->setBubbleCamera(QString());
    EXPECT_FALSE(coordinator->preferences().bubbleCameraID);
    EXPECT_EQ(picker->currentData().toString(), QStringLiteral("own")) << "none chosen marks the computer's own";

    // No camera: the chooser says so, and no other mode has a chooser.
    camera.setCameras({});
    CaptureBarView empty(*coordinator, CaptureMode::video);
    ASSERT_TRUE(testing::waitUntil([&] { return rows(empty.cameraMenu()).contains(QStringLiteral("No camera found")); }, 5000));
    // The title, the line saying that there is no camera, and the two notes make four.
    EXPECT_EQ(rows(empty.cameraMenu()).size(), 4);
    EXPECT_FALSE(CaptureBarView(*coordinator, CaptureMode::screenshot).cameraChooser());
}

TEST(CaptureCameraBubbleTest, TheBubbleTakesItsSizeFromTheAreaAndOffersNoDeskView) {
    // Without an area the bubble is 190 wide and 28 in; with one it is 16 in and its size depends
    // on the area: 80 for 100x60, 120 for 500x400, 190 for 1000x800. In the smallest area it is
    // taller than the area itself: its top is 160 - 16 - 80 = 64, above the area's top at 100.
    // Without a screen the result equals that of a 1440x900 one.
    const struct {
        std::optional<QRect> screen;
        std::optional<QRect> area;
        QRect frame;
    } cases[] = {
        {QRect(0, 0, 1440, 900), std::nullopt, QRect(28, 900 - 28 - 190, 190, 190)},
        {std::nullopt, std::nullopt, QRect(28, 900 - 28 - 190, 190, 190)},
        {QRect(1440, 30, 1920, 1050), std::nullopt, QRect(1468, 30 + 1050 - 28 - 190, 190, 190)},
        {QRect(0, 0, 1440, 900), QRect(100, 100, 100, 60), QRect(116, 160 - 16 - 80, 80, 80)},
        {QRect(0, 0, 1440, 900), QRect(0, 0, 500, 400), QRect(16, 400 - 16 - 120, 120, 120)},
        {QRect(0, 0, 1440, 900), QRect(0, 0, 1000, 800), QRect(16, 800 - 16 - 190, 190, 190)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CaptureCameraBubble::frameFor(c.screen, c.area), c.frame) << c.frame.width();

    // The built-in camera moves to the front and the others keep their order, a before d. The desk
    // view is recognised by its name whatever the case of the letters.
    const auto cameras = CaptureCameraBubble::choices({{QStringLiteral("a"), QStringLiteral("USB Camera"), {}, {}},
                                                      {QStringLiteral("b"), QStringLiteral("Studio DESK VIEW Camera"), {}, {}},
                                                      {QStringLiteral("c"), QStringLiteral("Integrated Camera"), {}, {}},
                                                      {QStringLiteral("d"), QStringLiteral("Capture Card"), {}, {}}});
    EXPECT_EQ(cameras.choices, (QList<CaptureCameraBubble::Choice>{{QStringLiteral("c"), QStringLiteral("Integrated Camera")},
                                                                  {QStringLiteral("a"), QStringLiteral("USB Camera")},
                                                                  {QStringLiteral("d"), QStringLiteral("Capture Card")}}));
    EXPECT_EQ(cameras.defaultID, QStringLiteral("c"));
    // An ordinary USB camera does not become the default merely by being the only one.
    EXPECT_FALSE(CaptureCameraBubble::choices({{QStringLiteral("a"), QStringLiteral("USB Camera"), {}, {}}}).defaultID);
}

TEST(CaptureCoordinatorRecordingTest, AnAreaBecomesTheEvenPixelsOfItsDisplayOrNothing) {
    // The second display lies to the right of the first, so its areas have desktop x values from
    // 1440 on, while regions are counted from the display's own corner.
    const platform::ScreenCapture::Display single{1, QRect(0, 0, 1440, 900), 1.0, QStringLiteral("A")};
    const platform::ScreenCapture::Display right{2, QRect(1440, 0, 2880, 1800), 2.0, QStringLiteral("B")};
    using Region = CaptureCoordinator::RecordingRegion;
    // An area is clipped to its display, moved to the display's origin and cut to even sides:
    // 400x300 at (1300, 800) keeps 1440 - 1300 = 140 by 900 - 800 = 100, and x 1450 on the right
    // display becomes 10. A side of 1 leaves nothing, nor does an area outside the display. The
    // last row gives nothing for a width of 3 although 2 is even, so evenness is not the only
    // condition.
    const struct {
        QRect area;
        platform::ScreenCapture::Display display;
        std::optional<Region> expected;
    } cases[] = {
        {QRect(100, 100, 300, 200), single, Region{{100, 100, 300, 200}, 1440, 900}},
        {QRect(100, 100, 301, 201), single, Region{{100, 100, 300, 200}, 1440, 900}},
        {QRect(1, 1, 1, 50), single, std::nullopt},
        {QRect(1300, 800, 400, 300), single, Region{{1300, 800, 140, 100}, 1440, 900}},
        {QRect(2000, 2000, 50, 50), single, std::nullopt},
        {QRect(1440 + 10, 20, 202, 100), right, Region{{10, 20, 202, 100}, 2880, 1800}},
        {QRect(1440 + 10, 20, 3, 100), right, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CaptureCoordinator::recordingRegion(c.area, c.display), c.expected)
            << c.area.x() << "," << c.area.y() << " " << c.area.width() << "x" << c.area.height();
}

TEST_F(CaptureCoordinatorTest, TrimOnARecordingsCardOpensTheTrimmerAndTheSavedCopyShowsItsOwnCard) {
    make();
    const QString recording = QDir(folder).filePath(QStringLiteral("Screen Recording 1.mp4"));
    ASSERT_TRUE(testing::writeRecorderFile(recording, 6));
    const auto item = CaptureLibrary::makeItem(folder, QStringLiteral("Screen Recording 1.mp4"));
    ASSERT_TRUE(item);
    coordinator->showCard(*item);
    const auto shownCard = [&]() -> CaptureCardView* {
        return coordinator->cardPanel() ? coordinator->cardPanel()->findChild<CaptureCardView*>() : nullptr;
    };
    ASSERT_TRUE(shownCard());
    auto* trim = shownCard()->findChild<QAbstractButton*>(QStringLiteral("captureCardTrim"));
    ASSERT_TRUE(trim) << "a recording's card offers Trim";
    trim->click();
    // Checked straight after the click, without a wait: the card goes as part of handling it.
    EXPECT_FALSE(shownCard()) << "the card makes way for the trimmer";
    VideoTrimmer& trimmer = coordinator->trimmer();
    ASSERT_TRUE(trimmer.window());
    EXPECT_EQ(trimmer.source(), recording);
    // The window is tested again on each poll because it could close in between. The range is set
    // only after loading.
    ASSERT_TRUE(testing::waitUntil([&] { return trimmer.window() && trimmer.window()->loaded(); }, 10000));
    trimmer.window()->setRange(1, 3);
    trimmer.window()->trimButton()->click();
    // The copy's suffix goes before the extension, and the source keeps its own name.
    const QString copy = QDir(folder).filePath(QStringLiteral("Screen Recording 1 (trimmed).mp4"));
    // The path tells the copy's card from the one shown for the source earlier.
    ASSERT_TRUE(testing::waitUntil([&] { return shownCard() && shownCard()->item().path == copy; }, 10000))
        << coordinator->message().value_or(QString()).toStdString();
    EXPECT_TRUE(testing::waitUntil([&] { return !trimmer.window(); }, 5000)) << "the trimmer's window closed";

    // A picture's card has no Trim; a recording that can't be read says so on a notice.
    coordinator->dismissCard();
    QFile junk(QDir(folder).filePath(QStringLiteral("Broken.mp4")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(1024, 'z'));
    // Closing writes the buffered bytes out, so the trimmer finds the whole file when it opens it.
    junk.close();
    coordinator->trimRecording(junk.fileName());
    ASSERT_TRUE(testing::waitUntil([&] { return coordinator->message() == VideoTrimmer::cannotTrimMessage; }, 10000));
    ASSERT_TRUE(coordinator->cardPanel());
    EXPECT_EQ(coordinator->cardPanel()->objectName(), QStringLiteral("captureNotice"));
}

TEST_F(CaptureCoordinatorTest, TheCameraBubbleSwitchShowsTheBubbleOutsideARecordingAndWithoutACameraSaysWhy) {
    fakeCameras.setCameras({{QStringLiteral("usb-Chicony_Integrated-video-index0"), QStringLiteral("Integrated Camera"),
                             QStringLiteral("usb-2"), QStringLiteral("/dev/video0")}});
    cameras = &fakeCameras;
    make();
    // Records each change that is announced, so the count below also catches a repeated
    // announcement of the same state.
    QSignalSpy published(coordinator.get(), &CaptureCoordinator::cameraBubbleShownChanged);
    coordinator->toggleCameraBubble();
    ASSERT_TRUE(testing::waitUntil([&] { return coordinator->cameraBubbleShown(); }, 5000));
    ASSERT_TRUE(coordinator->cameraBubble().panel());
    EXPECT_TRUE(coordinator->cameraBubble().panel()->isVisible());
    EXPECT_EQ(fakeCameras.opened(), QStringList{QStringLiteral("usb-Chicony_Integrated-video-index0")});
    coordinator->toggleCameraBubble();
    EXPECT_FALSE(coordinator->cameraBubbleShown());
    EXPECT_FALSE(coordinator->cameraBubble().panel());
    // The bubble is gone at once, but the camera is released later, so the release is waited for.
    ASSERT_TRUE(testing::waitUntil([&] { return fakeCameras.releases() == 1; }, 5000));
    // Stops the test if there are too few entries, since the next lines index into the list.
    ASSERT_EQ(published.size(), 2);
    EXPECT_EQ(published[0][0].toBool(), true);
    EXPECT_EQ(published[1][0].toBool(), false);

    // The bar's switch: on shows the bubble at once, off takes it down; the preference follows.
    coordinator->showCaptureBar(CaptureMode::video);
    ASSERT_TRUE(coordinator->barPanel());
    // Searches the bar on each use instead of keeping a pointer, which would be left dangling if
    // the bar rebuilt its buttons after a change.
    const auto cameraSwitch = [&]() -> QAbstractButton* {
        for (auto* button : coordinator->barPanel()->findChildren<QAbstractButton*>())
            if (button->accessibleName() == QStringLiteral("Camera bubble"))
                return button;
        return nullptr;
    };
    ASSERT_TRUE(cameraSwitch());
    cameraSwitch()->click();
    // The preference is stored by the click itself; only the bubble, which needs the camera, has
    // to be waited for.
    EXPECT_TRUE(coordinator->preferences().cameraBubble);
    ASSERT_TRUE(testing::waitUntil([&] { return coordinator->cameraBubbleShown(); }, 5000));
    ASSERT_TRUE(cameraSwitch());
    cameraSwitch()->click();
    EXPECT_FALSE(coordinator->preferences().cameraBubble);
    EXPECT_FALSE(coordinator->cameraBubbleShown());

    // No camera: nothing shows and the notice says where to allow it.
    fakeCameras.setCameras({});
    // The bar was opened while a camera was connected, so this also covers a camera that
    // disappears while the bar is up.
    ASSERT_TRUE(cameraSwitch());
    cameraSwitch()->click();
    ASSERT_TRUE(testing::waitUntil([&] { return coordinator->message() == CaptureCoordinator::cameraUnavailableMessage; }, 5000));
    EXPECT_FALSE(coordinator->cameraBubbleShown());
    EXPECT_FALSE(coordinator->cameraBubble().panel());
    ASSERT_TRUE(coordinator->cardPanel());
    EXPECT_EQ(coordinator->cardPanel()->objectName(), QStringLiteral("captureNotice"));
}

} // namespace
} // namespace talvorn
