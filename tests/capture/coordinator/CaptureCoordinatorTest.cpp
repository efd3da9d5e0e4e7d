/*
 * Runs whole captures against a fake screen, clipboard, shortcut registry and clock, and checks
 * the files, panels and messages they leave behind. A test sets its fakes and stored preferences,
 * calls make() to build the coordinator, begins a capture, then advances the clock or waits for
 * the event loop until the coordinator is no longer busy. The fake screen logs its requests, so
 * the order of hiding a panel, confirming that it is gone and reading pixels can be read from the
 * log. Other tests cover shortcuts, scrolling captures, reminders, options, pins, the desktop
 * portal and web pictures.
 */
#include "tests/capture/coordinator/CaptureCoordinatorFixture.h"
#include "TALVORN/capture/coordinator/CaptureTextCards.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>

namespace talvorn {
namespace {

using testing::CaptureCoordinatorTest;
using namespace std::chrono_literals;

TEST_F(CaptureCoordinatorTest, AnAreaCaptureSavesTheAreaCopiesItAndShowsTheCard) {
    make();
    // The pointer is switched on here to show that an area capture ignores it; the log line below
    // ends without the cursor word.
    coordinator->updatePreferences([](CapturePreferences& p) {
        p.copiesScreenshots = true;
        p.showsCursor = true;
    });
    nextSelection = CaptureSelection::area(QRect(100, 100, 200, 100), 1);
    coordinator->beginCapture(CaptureMode::screenshot, CaptureTarget::area);
    EXPECT_TRUE(coordinator->busy());
    ASSERT_TRUE(runShot());

    // The whole list is compared, so a second file left beside the picture would fail too.
    ASSERT_EQ(savedFiles(), QStringList{QStringLiteral("Screenshot 2026-03-05 at 14.07.09.png")});
    const QImage saved(QDir(folder).filePath(savedFiles().first()));
    EXPECT_EQ(saved.size(), QSize(200, 100));
    // Opposite corners are checked: pixel (0, 0) of the file is (100, 100) on the screen and (199,
    // 99) is (299, 199).
    EXPECT_EQ(saved.pixelColor(0, 0), QColor(255, 128, 0));
    EXPECT_EQ(saved.pixelColor(199, 99), QColor(255, 128, 0));
    // An area never shows the pointer, whatever the setting.
    EXPECT_EQ(screenCapture.log().last(), QStringLiteral("area 100,100 200x100"));
    EXPECT_EQ(sounds, 1);
    // The clipboard stays empty unless copying is on, so its presence is asserted before it is
    // read.
    ASSERT_TRUE(pasteboard.contents());
    EXPECT_EQ(pasteboard.contents()->entries.first().first, QStringLiteral("image/png"));
    ASSERT_TRUE(coordinator->cardPanel());
    EXPECT_TRUE(coordinator->cardPanel()->isVisible());
    EXPECT_FALSE(coordinator->message());
    // The selection was asked for once, and as an area.
    EXPECT_EQ(asked, QList<CaptureTarget>{CaptureTarget::area});
    testing::writeShot(*coordinator->cardPanel(), QStringLiteral("capture-card"));

    // The card goes by itself after its eight seconds.
    clock.advance(8s);
    EXPECT_FALSE(coordinator->cardPanel());
}

// The area comes out of the picture frozen when the overlay opened. That is why no second read of
// the screen is allowed, and why the frozen picture has to be given up afterwards.
TEST_F(CaptureCoordinatorTest, AnAreaPickedOnTheOverlayIsCutFromThePictureItShowedWithNoWait) {
    usesOverlay = true;
    make();
    const QString earlier = QDir(folder).filePath(QStringLiteral("Earlier.png"));
    ASSERT_TRUE(QImage(QSize(64, 48), QImage::Format_RGB32).save(earlier));
    // Puts a card on the screen before the capture, so there is something of ours that has to
    // leave the picture and return after a cancel.
    coordinator->showCard(coordinator->library().itemAt(earlier, QDateTime::currentDateTime(), 0));
    ASSERT_TRUE(coordinator->cardPanel() && coordinator->cardPanel()->isVisible());
    // Begins a capture and waits until the overlay can really be seen, since mouse and key events
    // are sent to it next. Returns false when it does not come up in time.
    const auto openOverlay = [this] {
        coordinator->beginCapture(CaptureMode::screenshot, CaptureTarget::area);
        return testing::waitUntil([this] {
            return coordinator->overlay().view() && coordinator->overlay().view()->isVisible();
        });
    };

    // Cancelled, the card comes back and nothing is kept of the frozen screen.
    ASSERT_TRUE(openOverlay()) << "the overlay never came up";
    // The card's panel still exists, only hidden, which is how a cancel can bring the same card
    // back.
    EXPECT_FALSE(coordinator->cardPanel()->isVisible());
    QTest::keyClick(coordinator->overlay().view(), Qt::Key_Escape);
    EXPECT_FALSE(coordinator->busy());
    ASSERT_TRUE(coordinator->cardPanel());
    EXPECT_TRUE(coordinator->cardPanel()->isVisible());
    EXPECT_FALSE(coordinator->overlay().takePickedScreen());
    EXPECT_EQ(screenCapture.log().last(), QStringLiteral("release held")) << "a kept picture outlived the capture";

    ASSERT_TRUE(openOverlay()) << "the overlay never came up again";
    // The card left the screen, and the server was asked to confirm it, before the screen was frozen.
    EXPECT_FALSE(coordinator->cardPanel()->isVisible());
    // A copy of the log up to this moment. Its length later separates what happened before the
    // pick from what happened after it.
    const QStringList beforePick = screenCapture.log();
    // The entry before the last is read next, which needs at least two.
    ASSERT_GE(beforePick.size(), 2);
    EXPECT_TRUE(beforePick.at(beforePick.size() - 2).startsWith(QStringLiteral("off screen ")))
        << beforePick.join(QStringLiteral("; ")).toStdString();
    // The whole display is read, not an area, because the user has not picked anything yet.
    EXPECT_EQ(beforePick.last(), QStringLiteral("area 0,0 1440x900"));

    // What changes on the screen after it was frozen is not what the user picked on.
    QImage changed(1440, 900, QImage::Format_RGB32);
    // The screen turns magenta before the drag, so the orange pixels checked in the file can only
    // come from the frozen picture.
    changed.fill(Qt::magenta);
    screenCapture.setScreen(changed);
    CaptureOverlayView* overlay = coordinator->overlay().view();
    // Dragging from (100, 100) to (300, 200) gives 200x100: the size is the difference of the two
    // points, without an extra pixel for the last one.
    QTest::mousePress(overlay, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseRelease(overlay, Qt::LeftButton, {}, QPoint(300, 200));
    ASSERT_TRUE(testing::waitUntil([this] { return !coordinator->busy(); }, 15000));

    // The folder also holds Earlier.png, so only the names of screenshots are counted.
    ASSERT_EQ(savedFiles().filter(QStringLiteral("Screenshot")).size(), 1);
    const QImage saved(QDir(folder).filePath(savedFiles().filter(QStringLiteral("Screenshot")).first()));
    EXPECT_EQ(saved.size(), QSize(200, 100));
    EXPECT_EQ(saved.pixelColor(0, 0), QColor(255, 128, 0));
    EXPECT_EQ(saved.pixelColor(199, 99), QColor(255, 128, 0));
    // Nothing was read after the pick, and no clock was waited on.
    EXPECT_TRUE(screenCapture.log().mid(beforePick.size()).filter(QStringLiteral("area ")).isEmpty())
        << screenCapture.log().join(QStringLiteral("; ")).toStdString();
    EXPECT_TRUE(screenCapture.log().mid(beforePick.size()).contains(QStringLiteral("release held")))
        << "a picture the screen kept of the frozen one could stand in for a later shot";
    EXPECT_FALSE(clock.delays.contains(CaptureCoordinator::settleWait));
    ASSERT_TRUE(coordinator->cardPanel());
    EXPECT_TRUE(coordinator->cardPanel()->isVisible());
}

// A window picked on the overlay is read live after the pick. The overlay's leaving is watched from
// while it still shows and waited for on the server's word, not on a clock that a busy machine outruns.
TEST_F(CaptureCoordinatorTest, AWindowPickedOnTheOverlayWaitsForTheOverlaysLeavingNotForAClock) {
    usesOverlay = true;
    make();
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    // Window 77 covers x 100 to 399 and y 100 to 299. The click at (200, 200) below falls inside
    // it.
    screenCapture.addWindow({77, QRect(100, 100, 300, 200), QStringLiteral("Notes"), 0}, picture);
    // Has three states: empty when the overlay was not watched, false when it was already hidden
    // by then, true when it still showed.
    std::optional<bool> overlayShownAtWatch;
    quint32 overlay = 0;
    // Called when the fake screen is asked to watch windows, so it sees the state of the overlay
    // at that very moment.
    screenCapture.onWatch = [&](const QList<quint32>& windows) {
        CaptureOverlayView* view = coordinator->overlay().view();
        // Only a watch on the overlay alone counts; requests for other windows are passed over.
        if (view && windows == QList<quint32>{quint32(view->winId())}) {
            overlay = windows.first();
            overlayShownAtWatch = view->isVisible();
        }
    };
    coordinator->beginCapture(CaptureMode::screenshot, CaptureTarget::window);
    ASSERT_TRUE(testing::waitUntil([this] {
        return coordinator->overlay().view() && coordinator->overlay().view()->isVisible();
    })) << "the overlay never came up";
    CaptureOverlayView* view = coordinator->overlay().view();
    // Waits made before the pick do not matter, so the check at the end starts from this index.
    const qsizetype delays = clock.delays.size();
    // The pointer is moved over the window before the click, in the order a user's events would
    // arrive.
    QTest::mouseMove(view, QPoint(200, 200));
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(200, 200));
    ASSERT_TRUE(testing::waitUntil([this] { return !coordinator->busy(); }, 15000));

    EXPECT_EQ(overlayShownAtWatch, std::optional<bool>(true)) << "the overlay's leaving was not watched while it showed";
    const QStringList log = screenCapture.log();
    // Finds where the overlay was confirmed gone. The number was kept by the hook, since the
    // overlay's view may no longer exist now.
    const qsizetype waited = log.indexOf(QStringLiteral("off screen ") + QString::number(overlay));
    ASSERT_GE(waited, 0) << log.join(QLatin1Char('|')).toStdString();
    ASSERT_LT(waited + 1, log.size());
    // The window is read as the very next request, so nothing comes between the confirmation and
    // the shot.
    EXPECT_EQ(log.at(waited + 1), QStringLiteral("window 77")) << log.join(QLatin1Char('|')).toStdString();
    for (qsizetype i = delays; i < clock.delays.size(); ++i)
        EXPECT_NE(clock.delays.at(i), CaptureCoordinator::settleWait) << "a fixed wait before the shot";
    EXPECT_EQ(savedFiles().filter(QStringLiteral("Screenshot")).size(), 1);
}

TEST_F(CaptureCoordinatorTest, AScreenShotWaitsForNoClockOnlyForTheServerToTakeOurCardAway) {
    make();
    coordinator->updatePreferences([](CapturePreferences& p) { p.showsCursor = true; });
    coordinator->beginCapture(CaptureMode::screenshot, CaptureTarget::screen);
    // Nothing of ours was on the screen: the shot is taken without a settle wait.
    ASSERT_TRUE(testing::waitUntil([this] { return !coordinator->busy(); }, 15000));
    EXPECT_FALSE(clock.delays.contains(CaptureCoordinator::settleWait)) << "a fixed wait before the shot";
    // One display: no overlay was asked for.
    EXPECT_TRUE(asked.isEmpty());
    // Unlike an area, a whole screen does follow the pointer setting, which shows as the cursor
    // word in the log.
    EXPECT_EQ(screenCapture.log().last(), QStringLiteral("area 0,0 1440x900 cursor"));
    EXPECT_EQ(savedFiles().size(), 1);

    // With the card of that shot up, the next one waits for the server's word that the card is gone.
    ASSERT_TRUE(coordinator->cardPanel());
    // Kept as a number because the card's panel is replaced when the second shot is done, while
    // the log still names the old one.
    const quint32 card = coordinator->cardPanel()->windowNumber();
    const qsizetype delays = clock.delays.size();
    // Watched from while it still shows: once gone from the server, nothing tells whether what lay
    // beneath it was drawn again.
    std::optional<bool> cardShownAtWatch;
    // Looks for the card among the watched windows, since others may be watched in the same
    // request.
    screenCapture.onWatch = [&](const QList<quint32>& windows) {
        if (windows.contains(card))
            cardShownAtWatch = coordinator->cardPanel()->isVisible();
    };
    coordinator->beginCapture(CaptureMode::screenshot, CaptureTarget::screen);
    // Checked right after the call, before the event loop runs again: the watch has to be set up
    // within beginCapture itself.
    EXPECT_EQ(cardShownAtWatch, std::optional<bool>(true));
    // The file count comes first because it is what proves the second shot; the coordinator is
    // then given time to finish.
    ASSERT_TRUE(testing::waitUntil([this] { return savedFiles().size() == 2; }, 15000));
    ASSERT_TRUE(testing::waitUntil([this] { return !coordinator->busy(); }, 15000));
    const QStringList log = screenCapture.log();
    // The read of the screen has to follow directly after the card is confirmed gone; a read
    // placed earlier could still contain it.
    const qsizetype offScreen = log.indexOf(QStringLiteral("off screen ") + QString::number(card));
    ASSERT_GE(offScreen, 0) << log.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(log.at(offScreen + 1), QStringLiteral("area 0,0 1440x900 cursor"));
    for (qsizetype i = delays; i < clock.delays.size(); ++i)
        EXPECT_NE(clock.delays.at(i), CaptureCoordinator::settleWait);
}

TEST_F(CaptureCoordinatorTest, TheDesktopCoverIsRaisedForTheShotAndTakenDownOnlyByWhoRaisedIt) {
    make();
    coordinator->updatePreferences([](CapturePreferences& p) { p.hidesDesktopIcons = true; });
    nextSelection = CaptureSelection::area(QRect(0, 0, 50, 50), 1);
    coordinator->beginCapture(CaptureMode::screenshot, CaptureTarget::area);
    // The cover is up as soon as the area is chosen, before any time has passed.
    EXPECT_TRUE(coordinator->desktopCover().isUp());
    // With the cover raised there is a fixed wait, unlike in the other shots, so the clock has to
    // be advanced or the capture would not go on.
    EXPECT_EQ(clock.delays.last(), CaptureCoordinator::coveredSettleWait);
    clock.advance(CaptureCoordinator::coveredSettleWait);
    ASSERT_TRUE(testing::waitUntil([this] { return !coordinator->busy(); }, 15000));
    EXPECT_FALSE(coordinator->desktopCover().isUp());

    // Raised by someone else: the capture leaves it up.
    coordinator->desktopCover().show();
    // The selection set above is still in force, so this captures the same 50x50 area again.
    coordinator->beginCapture(CaptureMode::screenshot, CaptureTarget::area);
    EXPECT_EQ(clock.delays.last(), CaptureCoordinator::coveredSettleWait);
    clock.advance(CaptureCoordinator::coveredSettleWait);
    ASSERT_TRUE(testing::waitUntil([this] { return !coordinator->busy(); }, 15000));
    // The capture takes down only a cover it put up itself; otherwise it would uncover the desktop
    // under the feature that asked for it.
    EXPECT_TRUE(coordinator->desktopCover().isUp());
    EXPECT_EQ(savedFiles().size(), 2);
}

TEST_F(CaptureCoordinatorTest, CancellingTheSelectionEndsQuietly) {
    make();
    // An empty selection is how the fixture reports that the user cancelled.
    nextSelection = std::nullopt;
    coordinator->beginCapture(CaptureMode::screenshot, CaptureTarget::area);
    EXPECT_FALSE(coordinator->busy());
    EXPECT_TRUE(savedFiles().isEmpty());
    EXPECT_FALSE(coordinator->message());
    EXPECT_FALSE(coordinator->cardPanel());
}

TEST_F(CaptureCoordinatorTest, TheCountdownKeepsOtherCapturesOutAndCanBeClosed) {
    make();
    coordinator->updatePreferences([](CapturePreferences& p) { p.timer = 3; });
    nextSelection = CaptureSelection::area(QRect(0, 0, 50, 50), 1);
    coordinator->beginCapture(CaptureMode::screenshot, CaptureTarget::area);
    ASSERT_TRUE(coordinator->countdownPanel());
    testing::writeShot(*coordinator->countdownPanel(), QStringLiteral("capture-countdown"));
    // This call is dropped without a message. The number of selections asked for stays at one, so
    // it did not even reach the overlay.
    coordinator->beginCapture(CaptureMode::screenshot, CaptureTarget::window);
    EXPECT_EQ(asked.size(), 1);

    clock.advance(1s);
    auto* view = coordinator->countdownPanel()->findChild<CaptureCountdownView*>();
    ASSERT_TRUE(view);
    // One of the three seconds has passed, which leaves two.
    EXPECT_EQ(view->remaining(), 2);
    QTest::keyClick(coordinator->countdownPanel(), Qt::Key_Escape);
    // Escape is taken up at the next tick, so the coordinator still counts as busy here and other
    // captures stay out until then.
    EXPECT_TRUE(coordinator->busy());
    clock.advance(1s);
    EXPECT_FALSE(coordinator->busy());
    EXPECT_FALSE(coordinator->countdownPanel());
    EXPECT_TRUE(savedFiles().isEmpty());
}

TEST_F(CaptureCoordinatorTest, ACountdownRunsItsSecondsThenTheShot) {
    make();
    coordinator->updatePreferences([](CapturePreferences& p) { p.timer = 3; });
    nextSelection = CaptureSelection::area(QRect(0, 0, 50, 50), 1);
    coordinator->beginCapture(CaptureMode::screenshot, CaptureTarget::area);
    // Moving the clock three seconds in one step runs the three ticks of the countdown.
    clock.advance(3s);
    EXPECT_FALSE(coordinator->countdownPanel());
    // The countdown's panel is gone but nothing has been read yet. A further wait lets the panel
    // leave the screen, so that it does not end up in the picture.
    EXPECT_TRUE(screenCapture.log().isEmpty());
    clock.advance(CaptureCoordinator::countdownClearWait);
    ASSERT_TRUE(runShot());
    EXPECT_EQ(savedFiles().size(), 1);
}

TEST_F(CaptureCoordinatorTest, APreselectedAreaIsTakenAfterAShortWaitWithoutTheOverlay) {
    make();
    // The area comes with the call, so the nextSelection of the fixture is not needed.
    coordinator->beginCapture(CaptureMode::screenshot, CaptureTarget::area, CaptureSelection::area(QRect(10, 10, 20, 20), 1));
    // During the short wait the coordinator is not busy yet; it becomes so when the capture
    // begins.
    EXPECT_FALSE(coordinator->busy());
    clock.advance(CaptureCoordinator::preselectedWait);
    EXPECT_TRUE(coordinator->busy());
    ASSERT_TRUE(runShot());
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(savedFiles().size(), 1);
}

TEST_F(CaptureCoordinatorTest, AFailedShotShowsItsSentenceAsANotice) {
    make();
    screenCapture.setFailure(QStringLiteral("The X server did not hand over the screen's pixels; try the capture again."));
    nextSelection = CaptureSelection::area(QRect(0, 0, 50, 50), 1);
    coordinator->beginCapture(CaptureMode::screenshot, CaptureTarget::area);
    ASSERT_TRUE(runShot());
    // The reason given by the screen reaches the user word for word, without a general sentence in
    // its place.
    EXPECT_EQ(coordinator->message(),
              QStringLiteral("The X server did not hand over the screen's pixels; try the capture again."));
    ASSERT_TRUE(coordinator->cardPanel());
    EXPECT_EQ(coordinator->cardPanel()->objectName(), QStringLiteral("captureNotice"));
    EXPECT_TRUE(savedFiles().isEmpty());
    EXPECT_EQ(sounds, 0);
    testing::writeShot(*coordinator->cardPanel(), QStringLiteral("capture-notice"));
}

// A picture taken whose file the folder refuses (here a file stands where the folder goes; a full
// disk or a read-only folder alike) is not lost: it goes to the clipboard and the notice says so.
TEST_F(CaptureCoordinatorTest, APictureTheFolderRefusesGoesToTheClipboardAndTheNoticeSaysSo) {
    const QString blocked = QDir(folder).filePath(QStringLiteral("Captures"));
    {
        // The inner block closes the file before the coordinator tries to use its path as a
        // folder.
        QFile file(blocked);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Stored before make(), so the coordinator starts with the blocked folder and not with the one
    // the fixture prepared.
    CapturePreferences preferences;
    preferences.folderPath = blocked;
    CapturePreferences::save(preferences, defaults);
    make();
    nextSelection = CaptureSelection::area(QRect(100, 100, 200, 100), 1);
    coordinator->beginCapture(CaptureMode::screenshot, CaptureTarget::area);
    ASSERT_TRUE(runShot());
    const QString notice = coordinator->message().value_or(QString());
    EXPECT_TRUE(notice.startsWith(QStringLiteral("The captures folder can't be used: "))) << notice.toStdString();
    EXPECT_TRUE(notice.endsWith(QStringLiteral(" The picture is on the clipboard instead, so it is not lost.")))
        << notice.toStdString();
    ASSERT_TRUE(pasteboard.contents());
    ASSERT_EQ(pasteboard.contents()->entries.size(), 1) << "the picture only: there is no file to name";
    EXPECT_EQ(pasteboard.contents()->entries.first().first, QStringLiteral("image/png"));
    // Decoding the clipboard's bytes shows that the whole 200x100 picture is there, not only an
    // entry of the right type.
    EXPECT_EQ(QImage::fromData(pasteboard.contents()->entries.first().second).size(), QSize(200, 100));
    EXPECT_TRUE(QFileInfo(blocked).isFile()) << "what stands in the folder's place is left alone";
}

TEST_F(CaptureCoordinatorTest, ANoticeReplacesTheCardAndTheOldCardLeavesTheSlotAlone) {
    make();
    // No file x.png is written; the card is shown from the item's fields alone.
    coordinator->showCard(CaptureItem{QDir(folder).filePath(QStringLiteral("x.png")), CaptureItem::Kind::image, {}, 0, {}});
    QPointer<CapturePanel> card = coordinator->cardPanel();
    ASSERT_TRUE(card);
    // Copied out before the notice arrives, because the panel that holds the handler may be
    // destroyed when it is replaced.
    auto onClose = card->onClose;
    coordinator->showNotice(QStringLiteral("Something went wrong."));
    ASSERT_TRUE(coordinator->cardPanel());
    EXPECT_EQ(coordinator->cardPanel()->objectName(), QStringLiteral("captureNotice"));
    // Plays a close that arrives late. The handler must see that the slot has another panel by
    // now; clearing the slot regardless would take the notice away.
    if (onClose)
        onClose();
    ASSERT_TRUE(coordinator->cardPanel());
    EXPECT_EQ(coordinator->cardPanel()->objectName(), QStringLiteral("captureNotice"));
}

TEST_F(CaptureCoordinatorTest, WithoutScreenAccessTheModuleIsSwitchedOnAndTheReasonShown) {
    // Replaces the fixture's fake screen with one that cannot capture, so the missing access is
    // met before any selection is made.
    make(std::make_unique<platform::ScreenCaptureUnsupported>());
    // The module is reported as off, which is why the coordinator is expected to ask for it to be
    // enabled.
    coordinator->screenshotsEnabled = [] { return false; };
    bool mainWindow = false;
    coordinator->showMainWindow = [&mainWindow] { mainWindow = true; };
    coordinator->beginCapture(CaptureMode::screenshot, CaptureTarget::area);
    EXPECT_EQ(enabled, QList<TalvornModule>{TalvornModule::screenshots});
    EXPECT_EQ(coordinator->message(), CaptureCoordinator::permissionMessage);
    EXPECT_TRUE(mainWindow);
    EXPECT_FALSE(coordinator->busy());
    // The access check comes before the overlay, so the user is not asked to pick something that
    // can't be captured.
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(CaptureCoordinatorTest, PreferenceChangesAreKeptOnlyWhenValidAndDifferent) {
    make();
    // The stored bytes are compared and not just the value, so rewriting the same preferences in
    // another form would show as well.
    const QByteArray before = *defaults.data(CapturePreferences::key);
    // Seven is not among the accepted timers. The change is dropped as a whole: the value in
    // memory stays 0 and nothing is written.
    coordinator->updatePreferences([](CapturePreferences& p) { p.timer = 7; });
    EXPECT_EQ(coordinator->preferences().timer, 0);
    EXPECT_EQ(*defaults.data(CapturePreferences::key), before);

    const QString other = testing::temporaryFolder();
    // A valid change reaches the library at once, without a new coordinator.
    coordinator->updatePreferences([&other](CapturePreferences& p) { p.folderPath = other; });
    EXPECT_EQ(coordinator->library().folder(), other);
    coordinator->updatePreferences([](CapturePreferences& p) { p.folderPath.reset(); });
    EXPECT_EQ(coordinator->library().folder(), QDir::cleanPath(CaptureLibrary::defaultFolder()));
}

TEST_F(CaptureCoordinatorTest, ShortcutsRegisterWithTheirConflictsAndPauseWhileRecording) {
    make();
    EXPECT_EQ(coordinator->shortcuts(), CaptureShortcutMap::defaults());
    const KeyboardShortcut areaKey{0, QStringLiteral("A"), ShortcutModifiers(5)};
    int reregistered = 0;
    coordinator->onShortcutConfigurationChanged = [&reregistered] { ++reregistered; };
    // This change is accepted and calls the handler once.
    coordinator->setShortcut(areaKey, CaptureShortcutAction::area);
    // This one is refused, so the handler's count stays at one and only the bar and the area are
    // registered further down.
    coordinator->setShortcut(KeyboardShortcut{0, QStringLiteral("A"), ShortcutModifiers(8)}, CaptureShortcutAction::screen);
    EXPECT_EQ(reregistered, 1);

    // The set names the shortcuts in conflict. They are left out of the registry but still get a
    // state, so the options can show why they don't work.
    coordinator->applyShortcuts(false, {QStringLiteral("area")}, true);
    EXPECT_EQ(registryView->registered.keys(), QStringList{QStringLiteral("bar")});
    EXPECT_EQ(coordinator->shortcutStates().value(QStringLiteral("area")), GlobalHotKeyRegistrationState::conflict);
    EXPECT_EQ(coordinator->shortcutStates().value(QStringLiteral("bar")), GlobalHotKeyRegistrationState::active);
    {
        // The options' rows show each key's state; a key with no state yet shows as inactive.
        CaptureOptionsView options(*coordinator);
        EXPECT_EQ(options.shortcutRows().value(CaptureShortcutAction::area)->registrationState(),
                  GlobalHotKeyRegistrationState::conflict);
        EXPECT_EQ(options.shortcutRows().value(CaptureShortcutAction::bar)->registrationState(),
                  GlobalHotKeyRegistrationState::active);
        // The window action has no shortcut in the map, so it has no state either.
        EXPECT_EQ(options.shortcutRows().value(CaptureShortcutAction::window)->registrationState(),
                  GlobalHotKeyRegistrationState::inactive);
    }

    // With true as the first argument all keys are released and their states forgotten, as is
    // needed while the user types a new shortcut.
    coordinator->applyShortcuts(true, {}, true);
    EXPECT_TRUE(registryView->registered.isEmpty());
    EXPECT_TRUE(coordinator->shortcutStates().isEmpty());
    coordinator->applyShortcuts(false, {}, true);
    // The conflict is not remembered from the earlier call: with an empty set the area's key
    // registers again beside the bar's.
    EXPECT_EQ(registryView->registered.size(), 2);

    // The bar's key opens the bar.
    registryView->press(QStringLiteral("bar"));
    ASSERT_TRUE(coordinator->barPanel());
    // Taken by value before the scheme changes, since the panel's palette is replaced when it
    // does.
    const QColor lightWindow = coordinator->barPanel()->palette().window().color();
    testing::writeShot(*coordinator->barPanel(), QStringLiteral("capture-bar-light"));
    // A panel is a window of its own: it follows the desktop's look while it is shown.
    appearance.setColorScheme(platform::ColorScheme::dark);
    const QColor darkWindow = coordinator->barPanel()->palette().window().color();
    // The limits of 100 and 150 on a scale up to 255 leave a gap between them, so the two looks
    // have to differ clearly without their exact colours being fixed.
    EXPECT_LT(darkWindow.lightness(), 100);
    EXPECT_GT(lightWindow.lightness(), 150);
    testing::writeShot(*coordinator->barPanel(), QStringLiteral("capture-bar-dark"));
    coordinator->shutDown();
    EXPECT_FALSE(coordinator->barPanel());
    EXPECT_TRUE(registryView->registered.isEmpty());
}

// The bar's key while a card shows reaches the card, which then stays for as long as it has the keys; a
// second press opens the bar, and once the user went back to another window the card's time runs again.
TEST_F(CaptureCoordinatorTest, TheBarsKeyWhileACardShowsGivesTheCardTheKeysAndItStaysWhileItHasThem) {
    make();
    // The keys have to be registered before the test can press one.
    coordinator->applyShortcuts(false, {}, true);
    nextSelection = CaptureSelection::area(QRect(100, 100, 200, 100), 1);
    coordinator->beginCapture(CaptureMode::screenshot, CaptureTarget::area);
    ASSERT_TRUE(runShot());
    // The pointer turns null if the panel is deleted, so the later checks can tell a card that
    // stayed from one that went.
    QPointer<CapturePanel> card = coordinator->cardPanel();
    ASSERT_TRUE(card);
    EXPECT_FALSE(card->hasTakenKeys()) << "the card arrives without the keys";

    registryView->press(QStringLiteral("bar"));
    EXPECT_FALSE(coordinator->barPanel()) << "the key reached the card, not a new bar";
    ASSERT_TRUE(card->hasTakenKeys());
    // The keys land on the first tile and not on the panel itself, so the keyboard can act on the
    // card at once.
    EXPECT_EQ(card->focusWidget(), card->findChild<CaptureCardView*>()->tiles().first());
    // Well past the eight seconds after which a card without the keys would have closed.
    clock.advance(30s);
    ASSERT_TRUE(card) << "a card with the keys went by itself";
    EXPECT_TRUE(card->isVisible());

    // A second window of the same application takes the activation away, which stands for the user
    // going elsewhere.
    QWidget elsewhere;
    elsewhere.show();
    QApplication::setActiveWindow(&elsewhere);
    // The change of activation is delivered as an event, so the clock may only be advanced once
    // the card has noticed it; before that its time is not running.
    ASSERT_TRUE(testing::waitUntil([&] { return !card->hasTakenKeys(); }, 5000));
    // The full eight seconds count from the moment the keys left, although thirty have passed
    // already.
    clock.advance(8s);
    EXPECT_FALSE(coordinator->cardPanel()) << "the card's time runs once the keys left it";

    registryView->press(QStringLiteral("bar"));
    EXPECT_TRUE(coordinator->barPanel()) << "without a card the key opens the bar";
}

TEST_F(CaptureCoordinatorTest, TheBarsKeyGivesATextCardItsFirstActionAndLeavesANoticeForTheBar) {
    make();
    coordinator->applyShortcuts(false, {}, true);
    coordinator->showTextCard(QStringLiteral("HELLO WORLD"));
    QPointer<CapturePanel> card = coordinator->cardPanel();
    ASSERT_TRUE(card);
    registryView->press(QStringLiteral("bar"));
    ASSERT_TRUE(card->hasTakenKeys());
    EXPECT_EQ(card->focusWidget(), card->findChild<CaptureTextCardView*>()->copyAgainButton())
        << "Space on the card's first stop would close it";
    // The slot has to be free so that the next part starts from the notice alone.
    coordinator->dismissCard();

    coordinator->showNotice(QStringLiteral("That screen or window can't be recorded. Try again."));
    QPointer<CapturePanel> notice = coordinator->cardPanel();
    ASSERT_TRUE(notice);
    // A notice offers nothing to operate, so the press is expected to pass it by and open the bar.
    registryView->press(QStringLiteral("bar"));
    EXPECT_TRUE(coordinator->barPanel()) << "the key was taken by the notice instead of opening the bar";
    EXPECT_FALSE(notice && notice->hasTakenKeys());
}

TEST_F(CaptureCoordinatorTest, AClearedMapStaysClearedAndAnUnreadableOneIsKeptAside) {
    make();
    coordinator->setShortcut(std::nullopt, CaptureShortcutAction::bar);
    // An empty list is stored instead of removing the key, because a start without a stored value
    // would bring the default shortcuts back.
    EXPECT_EQ(*defaults.data(CaptureShortcutMap::key), QByteArray("[]"));
    // Builds a second coordinator on the same defaults, which stands for the next start of the
    // application.
    make();
    EXPECT_TRUE(coordinator->shortcuts().isEmpty());

    // The closing bracket is left out, so the value cannot be read as JSON.
    defaults.setValue(CaptureShortcutMap::key, QByteArray("[\"bar\""));
    make();
    EXPECT_TRUE(coordinator->shortcuts().isEmpty());
    // Storing a new map overwrites the unreadable bytes, so by then they must have been put under
    // the recovery key.
    coordinator->setShortcut(KeyboardShortcut{1, QStringLiteral("S"), ShortcutModifiers(1)}, CaptureShortcutAction::screen);
    EXPECT_EQ(*defaults.data(CaptureShortcutMap::recoveryKey), QByteArray("[\"bar\""));
    EXPECT_EQ(coordinator->shortcuts().size(), 1);
}

// The screen with a page scrolled `top` rows inside the area (100, 100, 300 × 400).
QImage screenWithPage(int top) {
    // The surroundings are a flat grey, so only the area's contents change between two calls.
    QImage screen(1440, 900, QImage::Format_RGB32);
    screen.fill(QColor(40, 40, 40));
    for (int y = 0; y < 400; ++y) {
        // The format has 32 bits a pixel, so a row of bytes can be addressed as QRgb values. The
        // page starts at screen row 100.
        auto* line = reinterpret_cast<QRgb*>(screen.scanLine(100 + y));
        // Counts rows of the page, not of the screen. Page row 150 stands at y = 150 when top is 0
        // and at y = 0 when top is 150, just as if the page had been scrolled.
        const int row = top + y;
        // Colours depend on both the row and the column, which gives neighbouring rows different
        // contents. Joining needs that to find how far the page moved; even stripes would match in
        // several places.
        for (int x = 0; x < 300; ++x)
            line[100 + x] = qRgb((row * 37 + x * 11 + (row / 7) * (x % 5) * 13) % 251, (row * 5 + x) % 256, row % 256);
    }
    return screen;
}

TEST_F(CaptureCoordinatorTest, AScrollingScreenshotJoinsTheFramesSavesThemAndShowsTheCard) {
    make();
    coordinator->updatePreferences([](CapturePreferences& p) { p.copiesScreenshots = true; });
    screenCapture.setScreen(screenWithPage(0));
    nextSelection = CaptureSelection::area(QRect(100, 100, 300, 400), 1);
    coordinator->beginScrollingCapture();
    EXPECT_TRUE(coordinator->busy());
    ASSERT_TRUE(coordinator->scrollingCapture());
    ASSERT_TRUE(coordinator->scrollingPanel());
    // The user works in another window while scrolling, so Escape is not meant to end the session
    // through this panel.
    EXPECT_FALSE(coordinator->scrollingPanel()->closesOnEscape);
    // Belongs to the coordinator and is gone once the capture has ended, so it is not used after
    // the wait below.
    ScrollingCapture* session = coordinator->scrollingCapture();
    ASSERT_TRUE(testing::waitUntil([session] { return session->frames() == 1; }));

    // Other captures wait for it.
    coordinator->beginCapture(CaptureMode::screenshot, CaptureTarget::area);
    // The one entry is from the scrolling capture itself; the call above added none.
    EXPECT_EQ(asked, QList<CaptureTarget>{CaptureTarget::area});

    // The page moves only after the first frame has been counted; otherwise that frame might show
    // the scrolled page already.
    screenCapture.setScreen(screenWithPage(150));
    // The next frame is taken when this interval has passed, and the clock does not move by
    // itself.
    clock.advance(ScrollingCapture::handInterval);
    ASSERT_TRUE(testing::waitUntil([session] { return session->frames() == 2; }));
    // With false the frames are kept, joined and saved.
    session->finish(false);
    ASSERT_TRUE(testing::waitUntil([this] { return !coordinator->busy(); }, 15000));

    EXPECT_FALSE(coordinator->scrollingCapture());
    ASSERT_EQ(savedFiles().size(), 1);
    const QImage saved(QDir(folder).filePath(savedFiles().first()));
    // The second frame adds the 150 rows that were scrolled in: 400 + 150 = 550. The 250 rows both
    // frames share appear once.
    EXPECT_EQ(saved.size(), QSize(300, 550));
    // The last row of the result is page row 549. In the second frame that is row 399 of the area,
    // thus row 499 of the screen, and column 0 is screen column 100.
    EXPECT_EQ(saved.pixelColor(0, 549), screenWithPage(150).pixelColor(100, 499));
    ASSERT_TRUE(coordinator->cardPanel());
    EXPECT_EQ(sounds, 1);
    ASSERT_TRUE(pasteboard.contents());
    for (const QString& line : screenCapture.log()) {
        if (line.startsWith(QStringLiteral("area"))) {
            EXPECT_EQ(line, QStringLiteral("area 100,100 300x400")) << "frames are the area, without the pointer";
        }
    }
}

TEST_F(CaptureCoordinatorTest, AReminderThatCameDueWhileNotRunningIsShownAtStartAndOnlyOnce) {
    QImage picture(20, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QDir(folder).filePath(QStringLiteral("Board.png"))));
    {
        // The library lives only in this block, so the metadata is written before a coordinator
        // opens the same folder. The reminder is set a minute in the past, which makes it due at
        // the first start.
        CaptureLibrary library(folder);
        ASSERT_TRUE(library.setMetadata(QDir(folder).filePath(QStringLiteral("Board.png")), [](CaptureMetadata& m) {
            m.reminder = QDateTime::currentDateTimeUtc().addSecs(-60);
        }));
    }
    platform::FakeNotifications notifications;
    // Builds coordinators without the fixture's make(), because these need a notification service.
    // Both share the defaults and the folder, like two runs of the application.
    const auto start = [&] {
        return std::make_unique<CaptureCoordinator>(CaptureCoordinator::Dependencies{
            .defaults = defaults, .screen = screenCapture, .notifications = &notifications});
    };
    {
        // The block destroys the first coordinator before the second is made, so the two do not
        // run side by side.
        const auto first = start();
        ASSERT_NE(first->reminders(), nullptr);
        ASSERT_TRUE(testing::waitUntil([&] { return !notifications.posted().isEmpty(); }))
            << "the reminder that came due was not shown";
        EXPECT_EQ(notifications.posted().front().title, "Revisit your capture");
        // The text is the file's name without its extension.
        EXPECT_EQ(notifications.posted().front().body, "Board");
        // The time of the check is stored, and so outlives the coordinator and is there for the
        // next start.
        EXPECT_TRUE(defaults.value(CaptureReminders::lastCheckedKey));
    }
    const auto second = start();
    // Gives a repeated notification time to arrive, since its absence cannot be waited for.
    QTest::qWait(50);
    EXPECT_EQ(notifications.posted().size(), 1) << "shown again at the next start";
}

TEST_F(CaptureCoordinatorTest, TheOptionsChooseTheFolderTheCardTimeAndTheDesktopCover) {
    make();
    CaptureOptionsView options(*coordinator);
    EXPECT_EQ(options.folderLabel()->text(), QDir::toNativeSeparators(folder));
    EXPECT_FALSE(options.defaultButton()->isHidden());

    // Change… opens where captures go now; a cancelled panel changes nothing.
    options.chooseButton()->click();
    // Proves that the chooser was opened once and where, although no folder came back from it.
    EXPECT_EQ(chooserOpenedAt, QStringList{coordinator->library().folder()});
    EXPECT_EQ(coordinator->preferences().folderPath, folder);
    const QString chosen = testing::temporaryFolder();
    // The trailing slash is dropped before the folder is stored, so the same folder is not kept
    // under two spellings.
    nextFolder = chosen + QStringLiteral("/");
    options.chooseButton()->click();
    EXPECT_EQ(coordinator->preferences().folderPath, chosen);
    EXPECT_EQ(coordinator->library().folder(), chosen);
    EXPECT_EQ(options.folderLabel()->text(), QDir::toNativeSeparators(chosen));
    EXPECT_EQ(CapturePreferences::load(defaults).folderPath, chosen) << "stored";
    // The default folder is stored as none.
    options.defaultButton()->click();
    EXPECT_EQ(coordinator->preferences().folderPath, std::nullopt);
    // The label still names the folder in use although none is stored.
    EXPECT_EQ(options.folderLabel()->text(), QDir::toNativeSeparators(CaptureLibrary::defaultFolder()));
    EXPECT_TRUE(options.defaultButton()->isHidden()) << "Use Default shows only while a folder of one's own is stored";

    // The card's time offers exactly the stored choices, "Until closed" last.
    QStringList titles;
    for (int i = 0; i < options.cardPicker()->count(); ++i)
        titles.append(options.cardPicker()->itemText(i));
    EXPECT_EQ(titles, (QStringList{"4 seconds", "8 seconds", "15 seconds", "30 seconds", "Until closed"}));
    EXPECT_EQ(options.cardPicker()->currentText(), "8 seconds");
    // Setting the index from code does not send the activated signal, which Qt keeps for choices
    // made by the user. The next line sends it by hand.
    options.cardPicker()->setCurrentIndex(4);
    emit options.cardPicker()->activated(4);
    // Zero seconds stands for a card that stays until it is closed.
    EXPECT_EQ(coordinator->preferences().cardSeconds, 0);
    EXPECT_EQ(CapturePreferences::load(defaults).cardSeconds, 0);

    // The desktop cover follows the switch, and a change made elsewhere shows here.
    options.coverToggle()->click();
    EXPECT_TRUE(coordinator->preferences().hidesDesktopIcons);
    // Goes through the coordinator and not the view, so the open options have to pick the new
    // values up by themselves.
    coordinator->updatePreferences([](CapturePreferences& p) {
        p.hidesDesktopIcons = false;
        p.cardSeconds = 30;
    });
    EXPECT_FALSE(options.coverToggle()->isChecked());
    EXPECT_EQ(options.cardPicker()->currentText(), "30 seconds");
}

TEST_F(CaptureCoordinatorTest, AScrollThatFailsTurnsScrollingByItselfOffWithTheDisplayServersReason) {
    make();
    const QString reason = QStringLiteral(
        "Scrolling capture needs an X11 session; in this one TALVORN cannot scroll other applications.");
    // Only scrolling fails; frames can still be taken, which is why the session goes on
    // afterwards.
    screenCapture.setScrollFailure(reason);
    screenCapture.setScreen(screenWithPage(0));
    nextSelection = CaptureSelection::area(QRect(100, 100, 300, 400), 1);
    coordinator->beginScrollingCapture();
    ScrollingCapture* session = coordinator->scrollingCapture();
    ASSERT_TRUE(session);
    ASSERT_TRUE(testing::waitUntil([session] { return session->frames() == 1; }));
    // Turned on after the first frame, so the next step of the clock leads to the attempt to
    // scroll.
    session->toggleAutomatic();
    clock.advance(ScrollingCapture::handInterval);
    ASSERT_TRUE(testing::waitUntil([session] { return !session->automatic(); }))
        << "the failed scroll was reported as done";
    // The server's own sentence is kept and followed by what the user can do.
    EXPECT_EQ(session->note(), reason + " Scroll by hand.");
    EXPECT_EQ(screenCapture.log().filter(QStringLiteral("scroll ")).size(), 1) << "one attempt, then by hand";
    // Ends the session so that no capture is left running when the test is over.
    session->finish(true);
    ASSERT_TRUE(testing::waitUntil([this] { return !coordinator->busy(); }));
}

TEST_F(CaptureCoordinatorTest, ACancelledOrWindowSelectionEndsTheScrollingRoadQuietly) {
    make();
    // The overlay can return a window even here, but the session needs an area, so the capture
    // ends without a message.
    nextSelection = CaptureSelection::window(7, QRect(0, 0, 500, 500), 1);
    coordinator->beginScrollingCapture();
    EXPECT_FALSE(coordinator->busy());
    EXPECT_FALSE(coordinator->scrollingCapture());

    nextSelection = CaptureSelection::area(QRect(100, 100, 300, 400), 1);
    coordinator->beginScrollingCapture();
    ASSERT_TRUE(coordinator->scrollingCapture());
    // Ends the session while its first frame may still be in work on another thread.
    coordinator->closeSurfaces();
    EXPECT_FALSE(coordinator->busy());
    EXPECT_FALSE(coordinator->scrollingCapture());
    // The frame in flight still ends, and saves nothing.
    testing::waitForPooledWork();
    // The wait above lets the background work finish; this delivers what it posted to the main
    // thread. Without both, a file or card that came late could be missed by the checks.
    QCoreApplication::processEvents();
    EXPECT_TRUE(savedFiles().isEmpty());
    EXPECT_FALSE(coordinator->cardPanel());
}

TEST_F(CaptureCoordinatorTest, TheCardPinsAScreenshotAndQuittingClosesThePins) {
    make();
    nextSelection = CaptureSelection::area(QRect(100, 100, 200, 100), 1);
    coordinator->beginCapture(CaptureMode::screenshot, CaptureTarget::area);
    ASSERT_TRUE(runShot());
    ASSERT_TRUE(coordinator->cardPanel());
    auto* pin = coordinator->cardPanel()->findChild<QAbstractButton*>(QStringLiteral("captureCardPin"));
    ASSERT_TRUE(pin);
    pin->click();
    // The pin appears some time after the click, and the card closes on its own schedule, so each
    // gets its own wait.
    ASSERT_TRUE(testing::waitUntil([this] { return coordinator->pins().panels().size() == 1; }));
    EXPECT_TRUE(testing::waitUntil([this] { return !coordinator->cardPanel(); }));
    coordinator->shutDown();
    EXPECT_TRUE(coordinator->pins().panels().isEmpty());
}

// The portal's road, on a stand-in portal: the chosen area is cut from the desktop's picture, a
// cancelled request ends without a word, a refusal shows how to allow capture.
TEST_F(CaptureCoordinatorTest, ThroughTheScreenshotPortalAnAreaIsCutCancelEndsQuietlyAndRefusalAsksForAccess) {
    // The portal is a D-Bus service, so the test runs it on a bus of its own and is skipped where
    // none can be started.
    testing::PrivateSessionBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "dbus-daemon is not available";
    platform::StandInScreenshotPortal portal(bus.address, testing::temporaryFolder());
    ASSERT_TRUE(portal.registered);
    // Wide enough for both displays, 1440 + 1280 = 2720, and as high as the taller one.
    portal.picture = QImage(2720, 1024, QImage::Format_RGB32);
    portal.picture.fill(QColor(40, 40, 40));
    // The rectangle lies on the second display, 100 pixels from its left edge. The painter is a
    // temporary that ends with this statement, so the picture is free to be used afterwards.
    QPainter(&portal.picture).fillRect(QRect(1540, 200, 300, 150), QColor(0, 128, 255));
    make(std::make_unique<platform::ScreenCapturePortal>(
        [] {
            return QList<platform::ScreenCapture::Display>{{1, QRect(0, 0, 1440, 900), 1.0, QStringLiteral("Left")},
                                                           {2, QRect(1440, 0, 1280, 1024), 1.0, QStringLiteral("Right")}};
        },
        bus.address));

    // The area is given in desktop coordinates, the same as those of the blue rectangle. If the
    // display's offset were left out or applied twice, the corners would come out grey.
    nextSelection = CaptureSelection::area(QRect(1540, 200, 300, 150), 2);
    coordinator->beginCapture(CaptureMode::screenshot, CaptureTarget::area);
    ASSERT_TRUE(runShot());
    ASSERT_EQ(savedFiles().size(), 1);
    const QImage saved(QDir(folder).filePath(savedFiles().first()));
    EXPECT_EQ(saved.size(), QSize(300, 150));
    EXPECT_EQ(saved.pixelColor(0, 0), QColor(0, 128, 255));
    EXPECT_EQ(saved.pixelColor(299, 149), QColor(0, 128, 255));
    ASSERT_TRUE(coordinator->cardPanel());
    // Clears the first card, so the next check can tell that the cancelled request showed nothing.
    coordinator->dismissCard();

    portal.answer = platform::StandInScreenshotPortal::Answer::cancelled;
    coordinator->beginCapture(CaptureMode::screenshot, CaptureTarget::area);
    // The request is still sent and answered; it is the answer that ends the capture without a
    // file.
    ASSERT_TRUE(runShot());
    EXPECT_EQ(savedFiles().size(), 1);
    EXPECT_FALSE(coordinator->cardPanel()) << "no notice for a cancelled request";
    EXPECT_FALSE(coordinator->message());

    portal.answer = platform::StandInScreenshotPortal::Answer::refused;
    coordinator->beginCapture(CaptureMode::screenshot, CaptureTarget::area);
    ASSERT_TRUE(runShot());
    EXPECT_EQ(savedFiles().size(), 1);
    EXPECT_FALSE(coordinator->cardPanel());
    EXPECT_EQ(coordinator->message(), CaptureCoordinator::permissionMessage);
    // One request for each of the three captures so far, which is the number the last check
    // compares with.
    EXPECT_EQ(portal.requests, 3);

    // Refused once, the next capture goes to the permission road without asking the desktop again.
    coordinator->beginCapture(CaptureMode::screenshot, CaptureTarget::area);
    EXPECT_FALSE(coordinator->busy());
    EXPECT_EQ(portal.requests, 3);
}

TEST_F(CaptureCoordinatorTest, AWebPagesPictureIsStoredUnderItsTitleWithItsAddress) {
    make();
    QImage page(390, 844, QImage::Format_RGB32);
    page.fill(Qt::white);
    QByteArray png;
    {
        // The block closes the buffer before the bytes are handed over.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        page.save(&buffer, "PNG");
    }
    struct Case {
        std::optional<QString> title;
        QString expected;
    };
    // The order matters: the second case gets the number 2 because the first has just taken the
    // plain name. Without a title the name is made of the word Website and the time.
    const Case cases[] = {
        {QStringLiteral("Final page"), QStringLiteral("Final page.png")},
        {QStringLiteral("Final page"), QStringLiteral("Final page 2.png")},
        {std::nullopt, QStringLiteral("Website 2026-03-05 at 14.07.09.png")},
    };
    for (const Case& c : cases) {
        // The outer value says whether the callback has run, the inner one holds the failure if
        // there was one. A single optional could not tell success from still waiting.
        std::optional<std::optional<QString>> outcome;
        coordinator->saveWebCapture(png, c.title, QUrl(QStringLiteral("https://example.org/final")),
                                    [&outcome](std::optional<QString> failure) { outcome = failure; });
        ASSERT_TRUE(testing::waitUntil([&] { return outcome.has_value(); }));
        EXPECT_FALSE(*outcome);
        ASSERT_TRUE(QFileInfo::exists(QDir(folder).filePath(c.expected))) << c.expected.toStdString();
        // Metadata is looked up by the file's name alone, without the folder.
        const auto metadata = coordinator->library().metadata().value(c.expected);
        EXPECT_EQ(metadata.sourceURL, QStringLiteral("https://example.org/final"));
        EXPECT_NE(coordinator->editors().window(QDir(folder).filePath(c.expected)), nullptr)
            << "the new capture opens in the screenshot editor";
    }
    // Each case has opened an editor window, and these are closed before the test ends.
    coordinator->editors().closeAll();
}

} // namespace
} // namespace talvorn
