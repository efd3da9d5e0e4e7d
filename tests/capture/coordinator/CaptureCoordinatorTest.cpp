#include "TALVORN/capture/coordinator/CaptureBarView.h"
#include "TALVORN/capture/coordinator/CaptureCameraBubble.h"
#include "TALVORN/capture/coordinator/CaptureCardView.h"
#include "TALVORN/capture/coordinator/CaptureCoordinator.h"
#include "TALVORN/capture/coordinator/CaptureFramePulse.h"
#include "TALVORN/capture/coordinator/KeystrokeOverlay.h"
#include "TALVORN/capture/editor/CaptureEditors.h"
#include "TALVORN/capture/coordinator/CaptureOptionsView.h"
#include "TALVORN/capture/coordinator/CaptureOverlay.h"
#include "TALVORN/capture/coordinator/DesktopCover.h"
#include "TALVORN/capture/coordinator/VideoTrimmer.h"
#include "TALVORN/capture/library/CaptureLibrary.h"
#include "TALVORN/capture/library/CaptureReminders.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/shortcuts/ShortcutRecorderButton.h"
#include "TALVORN/capture/pins/CapturePins.h"
#include "TALVORN/capture/recording/ScreenRecordingController.h"
#include "TALVORN/capture/recording/ScreenRecordingFileStore.h"
#include "TALVORN/capture/scrolling/ScrollingCapture.h"
#include "platform/capture/ScreenCapturePortal.h"
#include "platform/capture/ScreenCaptureUnsupported.h"
#include "platform/testing/FakeAppearance.h"
#include "platform/testing/FakeCameraSystem.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeKeyListener.h"
#include "platform/testing/FakeNotifications.h"
#include "platform/testing/FakePasteboard.h"
#include "platform/testing/FakeScreenCapture.h"
#include "platform/testing/StandInScreenshotPortal.h"
#include "TALVORN/files/output/FileOpsLinux.h"
#include "tests/capture/CaptureVirtualClock.h"
#include "tests/capture/recording/RecordingMediaFixture.h"
#include "tests/capture/recording/ScriptedRecordingCapture.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using namespace std::chrono_literals;

class RecordingRegistry final : public GlobalShortcutRegistering {
public:
    ShortcutCallback onShortcut() const override { return m_onShortcut; }
    void setOnShortcut(ShortcutCallback callback) override { m_onShortcut = std::move(callback); }
    ShortcutCallback onShortcutReleased() const override { return {}; }
    void setOnShortcutReleased(ShortcutCallback) override {}
    QMap<QString, GlobalHotKeyRegistrationState> applyAssignments(const QMap<QString, KeyboardShortcut>& assignments) override {
        registered = assignments;
        QMap<QString, GlobalHotKeyRegistrationState> states;
        for (auto it = assignments.begin(); it != assignments.end(); ++it)
            states.insert(it.key(), GlobalHotKeyRegistrationState::active);
        return states;
    }
    void unregisterAll() override { registered.clear(); }
    void press(const QString& action) const { m_onShortcut(action); }
    QMap<QString, KeyboardShortcut> registered;

private:
    ShortcutCallback m_onShortcut;
};

class CaptureCoordinatorTest : public ::testing::Test {
protected:
    CaptureCoordinatorTest() {
        QImage screen(1440, 900, QImage::Format_RGB32);
        screen.fill(QColor(40, 40, 40));
        QPainter painter(&screen);
        painter.fillRect(QRect(100, 100, 200, 100), QColor(255, 128, 0));
        painter.end();
        screenCapture.setScreen(screen);
        folder = testing::temporaryFolder();
        CapturePreferences preferences;
        preferences.folderPath = folder;
        CapturePreferences::save(preferences, defaults);
    }

    // Work a test left on the pool (a frame still being read) ends before the fakes it reads go.
    ~CaptureCoordinatorTest() override {
        coordinator.reset();
        QThreadPool::globalInstance()->waitForDone(10'000);
    }

    void make(std::unique_ptr<platform::ScreenCapture> replacement = nullptr) {
        if (replacement)
            ownScreen = std::move(replacement);
        auto registry = std::make_unique<RecordingRegistry>();
        registryView = registry.get();
        CaptureCoordinator::Dependencies dependencies{
            defaults, ownScreen ? *ownScreen : static_cast<platform::ScreenCapture&>(screenCapture), &pasteboard,
            std::move(registry), clock.scheduler(),
            usesOverlay ? CaptureCoordinator::Selector()
                        : [this](CaptureTarget target, std::function<void(std::optional<CaptureSelection>)> done) {
                              asked.append(target);
                              done(nextSelection);
                          },
            nullptr, [] { return QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9)); }, [this] { ++sounds; },
            [](const QString&) {}, &appearance, nullptr, [this](const QString& current) {
                chooserOpenedAt.append(current);
                return nextFolder;
            }};
        dependencies.cameras = cameras;
        coordinator = std::make_unique<CaptureCoordinator>(std::move(dependencies));
        coordinator->enable = [this](TalvornModule module) { enabled.append(module); };
    }

    QStringList savedFiles() const { return QDir(folder).entryList(QDir::Files); }

    // The road's pixels and file work run on the thread pool; the settle wait is on the virtual clock.
    bool runShot() {
        clock.advance(CaptureCoordinator::settleWait);
        return testing::waitUntil([this] { return !coordinator->busy(); }, 15000);
    }

    platform::FakeDefaults defaults;
    platform::FakeScreenCapture screenCapture;
    std::unique_ptr<platform::ScreenCapture> ownScreen;
    platform::FakePasteboard pasteboard;
    CaptureVirtualClock clock;
    platform::FakeAppearance appearance;
    // The camera bubble's cameras; none unless a test sets them before `make`. A fake the tests can
    // fill lives as long as the coordinator, whose camera lookups may still be running when a test ends.
    platform::FakeCameraSystem fakeCameras;
    platform::CameraSystem* cameras = nullptr;
    RecordingRegistry* registryView = nullptr;
    std::unique_ptr<CaptureCoordinator> coordinator;
    std::optional<CaptureSelection> nextSelection;
    // The real selection overlay, picked on with the mouse, instead of `nextSelection`.
    bool usesOverlay = false;
    QList<CaptureTarget> asked;
    std::optional<QString> nextFolder;
    QStringList chooserOpenedAt;
    QList<TalvornModule> enabled;
    int sounds = 0;
    QString folder;
};

TEST_F(CaptureCoordinatorTest, AnAreaCaptureSavesTheAreaCopiesItAndShowsTheCard) {
    make();
    coordinator->updatePreferences([](CapturePreferences& p) {
        p.copiesScreenshots = true;
        p.showsCursor = true;
    });
    nextSelection = CaptureSelection::area(QRect(100, 100, 200, 100), 1);
    coordinator->beginCapture(CaptureMode::screenshot, CaptureTarget::area);
    EXPECT_TRUE(coordinator->busy());
    ASSERT_TRUE(runShot());

    ASSERT_EQ(savedFiles(), QStringList{QStringLiteral("Screenshot 2026-03-05 at 14.07.09.png")});
    const QImage saved(QDir(folder).filePath(savedFiles().first()));
    EXPECT_EQ(saved.size(), QSize(200, 100));
    EXPECT_EQ(saved.pixelColor(0, 0), QColor(255, 128, 0));
    EXPECT_EQ(saved.pixelColor(199, 99), QColor(255, 128, 0));
    // An area never shows the pointer, whatever the setting.
    EXPECT_EQ(screenCapture.log().last(), QStringLiteral("area 100,100 200x100"));
    EXPECT_EQ(sounds, 1);
    ASSERT_TRUE(pasteboard.contents());
    EXPECT_EQ(pasteboard.contents()->entries.first().first, QStringLiteral("image/png"));
    ASSERT_TRUE(coordinator->cardPanel());
    EXPECT_TRUE(coordinator->cardPanel()->isVisible());
    EXPECT_FALSE(coordinator->message());
    EXPECT_EQ(asked, QList<CaptureTarget>{CaptureTarget::area});
    testing::writeShot(*coordinator->cardPanel(), QStringLiteral("capture-card"));

    // The card goes by itself after its eight seconds.
    clock.advance(8s);
    EXPECT_FALSE(coordinator->cardPanel());
}

TEST_F(CaptureCoordinatorTest, AnAreaPickedOnTheOverlayIsCutFromThePictureItShowedWithNoWait) {
    usesOverlay = true;
    make();
    const QString earlier = QDir(folder).filePath(QStringLiteral("Earlier.png"));
    ASSERT_TRUE(QImage(QSize(64, 48), QImage::Format_RGB32).save(earlier));
    coordinator->showCard(coordinator->library().itemAt(earlier, QDateTime::currentDateTime(), 0));
    ASSERT_TRUE(coordinator->cardPanel() && coordinator->cardPanel()->isVisible());
    const auto openOverlay = [this] {
        coordinator->beginCapture(CaptureMode::screenshot, CaptureTarget::area);
        return testing::waitUntil([this] {
            return coordinator->overlay().view() && coordinator->overlay().view()->isVisible();
        });
    };

    // Cancelled, the card comes back and nothing is kept of the frozen screen.
    ASSERT_TRUE(openOverlay()) << "the overlay never came up";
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
    const QStringList beforePick = screenCapture.log();
    ASSERT_GE(beforePick.size(), 2);
    EXPECT_TRUE(beforePick.at(beforePick.size() - 2).startsWith(QStringLiteral("off screen ")))
        << beforePick.join(QStringLiteral("; ")).toStdString();
    EXPECT_EQ(beforePick.last(), QStringLiteral("area 0,0 1440x900"));

    // What changes on the screen after it was frozen is not what the user picked on.
    QImage changed(1440, 900, QImage::Format_RGB32);
    changed.fill(Qt::magenta);
    screenCapture.setScreen(changed);
    CaptureOverlayView* overlay = coordinator->overlay().view();
    QTest::mousePress(overlay, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseRelease(overlay, Qt::LeftButton, {}, QPoint(300, 200));
    ASSERT_TRUE(testing::waitUntil([this] { return !coordinator->busy(); }, 15000));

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

TEST_F(CaptureCoordinatorTest, AScreenShotWaitsForNoClockOnlyForTheServerToTakeOurCardAway) {
    make();
    coordinator->updatePreferences([](CapturePreferences& p) { p.showsCursor = true; });
    coordinator->beginCapture(CaptureMode::screenshot, CaptureTarget::screen);
    // Nothing of ours was on the screen: the shot is taken without a settle wait.
    ASSERT_TRUE(testing::waitUntil([this] { return !coordinator->busy(); }, 15000));
    EXPECT_FALSE(clock.delays.contains(CaptureCoordinator::settleWait)) << "a fixed wait before the shot";
    // One display: no overlay was asked for.
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(screenCapture.log().last(), QStringLiteral("area 0,0 1440x900 cursor"));
    EXPECT_EQ(savedFiles().size(), 1);

    // With the card of that shot up, the next one waits for the server's word that the card is gone.
    ASSERT_TRUE(coordinator->cardPanel());
    const quint32 card = coordinator->cardPanel()->windowNumber();
    const qsizetype delays = clock.delays.size();
    coordinator->beginCapture(CaptureMode::screenshot, CaptureTarget::screen);
    ASSERT_TRUE(testing::waitUntil([this] { return savedFiles().size() == 2; }, 15000));
    ASSERT_TRUE(testing::waitUntil([this] { return !coordinator->busy(); }, 15000));
    const QStringList log = screenCapture.log();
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
    EXPECT_TRUE(coordinator->desktopCover().isUp());
    EXPECT_EQ(clock.delays.last(), CaptureCoordinator::coveredSettleWait);
    clock.advance(CaptureCoordinator::coveredSettleWait);
    ASSERT_TRUE(testing::waitUntil([this] { return !coordinator->busy(); }, 15000));
    EXPECT_FALSE(coordinator->desktopCover().isUp());

    // Raised by someone else: the capture leaves it up.
    coordinator->desktopCover().show();
    coordinator->beginCapture(CaptureMode::screenshot, CaptureTarget::area);
    EXPECT_EQ(clock.delays.last(), CaptureCoordinator::coveredSettleWait);
    clock.advance(CaptureCoordinator::coveredSettleWait);
    ASSERT_TRUE(testing::waitUntil([this] { return !coordinator->busy(); }, 15000));
    EXPECT_TRUE(coordinator->desktopCover().isUp());
    EXPECT_EQ(savedFiles().size(), 2);
}

TEST_F(CaptureCoordinatorTest, CancellingTheSelectionEndsQuietly) {
    make();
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
    coordinator->beginCapture(CaptureMode::screenshot, CaptureTarget::window);
    EXPECT_EQ(asked.size(), 1);

    clock.advance(1s);
    auto* view = coordinator->countdownPanel()->findChild<CaptureCountdownView*>();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->remaining(), 2);
    QTest::keyClick(coordinator->countdownPanel(), Qt::Key_Escape);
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
    clock.advance(3s);
    EXPECT_FALSE(coordinator->countdownPanel());
    EXPECT_TRUE(screenCapture.log().isEmpty());
    clock.advance(CaptureCoordinator::countdownClearWait);
    ASSERT_TRUE(runShot());
    EXPECT_EQ(savedFiles().size(), 1);
}

TEST_F(CaptureCoordinatorTest, APreselectedAreaIsTakenAfterAShortWaitWithoutTheOverlay) {
    make();
    coordinator->beginCapture(CaptureMode::screenshot, CaptureTarget::area, CaptureSelection::area(QRect(10, 10, 20, 20), 1));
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
    EXPECT_EQ(coordinator->message(),
              QStringLiteral("The X server did not hand over the screen's pixels; try the capture again."));
    ASSERT_TRUE(coordinator->cardPanel());
    EXPECT_EQ(coordinator->cardPanel()->objectName(), QStringLiteral("captureNotice"));
    EXPECT_TRUE(savedFiles().isEmpty());
    EXPECT_EQ(sounds, 0);
    testing::writeShot(*coordinator->cardPanel(), QStringLiteral("capture-notice"));
}

TEST_F(CaptureCoordinatorTest, ANoticeReplacesTheCardAndTheOldCardLeavesTheSlotAlone) {
    make();
    coordinator->showCard(CaptureItem{QDir(folder).filePath(QStringLiteral("x.png")), CaptureItem::Kind::image, {}, 0, {}});
    QPointer<CapturePanel> card = coordinator->cardPanel();
    ASSERT_TRUE(card);
    auto onClose = card->onClose;
    coordinator->showNotice(QStringLiteral("Something went wrong."));
    ASSERT_TRUE(coordinator->cardPanel());
    EXPECT_EQ(coordinator->cardPanel()->objectName(), QStringLiteral("captureNotice"));
    if (onClose)
        onClose();
    ASSERT_TRUE(coordinator->cardPanel());
    EXPECT_EQ(coordinator->cardPanel()->objectName(), QStringLiteral("captureNotice"));
}

TEST_F(CaptureCoordinatorTest, WithoutScreenAccessTheModuleIsSwitchedOnAndTheReasonShown) {
    make(std::make_unique<platform::ScreenCaptureUnsupported>());
    coordinator->screenshotsEnabled = [] { return false; };
    bool mainWindow = false;
    coordinator->showMainWindow = [&mainWindow] { mainWindow = true; };
    coordinator->beginCapture(CaptureMode::screenshot, CaptureTarget::area);
    EXPECT_EQ(enabled, QList<TalvornModule>{TalvornModule::screenshots});
    EXPECT_EQ(coordinator->message(), CaptureCoordinator::permissionMessage);
    EXPECT_TRUE(mainWindow);
    EXPECT_FALSE(coordinator->busy());
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(CaptureCoordinatorTest, PreferenceChangesAreKeptOnlyWhenValidAndDifferent) {
    make();
    const QByteArray before = *defaults.data(CapturePreferences::key);
    coordinator->updatePreferences([](CapturePreferences& p) { p.timer = 7; });
    EXPECT_EQ(coordinator->preferences().timer, 0);
    EXPECT_EQ(*defaults.data(CapturePreferences::key), before);

    const QString other = testing::temporaryFolder();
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
    coordinator->setShortcut(areaKey, CaptureShortcutAction::area);
    coordinator->setShortcut(KeyboardShortcut{0, QStringLiteral("A"), ShortcutModifiers(8)}, CaptureShortcutAction::screen);
    EXPECT_EQ(reregistered, 1);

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
        EXPECT_EQ(options.shortcutRows().value(CaptureShortcutAction::window)->registrationState(),
                  GlobalHotKeyRegistrationState::inactive);
    }

    coordinator->applyShortcuts(true, {}, true);
    EXPECT_TRUE(registryView->registered.isEmpty());
    EXPECT_TRUE(coordinator->shortcutStates().isEmpty());
    coordinator->applyShortcuts(false, {}, true);
    EXPECT_EQ(registryView->registered.size(), 2);

    // The bar's key opens the bar.
    registryView->press(QStringLiteral("bar"));
    ASSERT_TRUE(coordinator->barPanel());
    const QColor lightWindow = coordinator->barPanel()->palette().window().color();
    testing::writeShot(*coordinator->barPanel(), QStringLiteral("capture-bar-light"));
    // A panel is a window of its own: it follows the desktop's look while it is shown.
    appearance.setColorScheme(platform::ColorScheme::dark);
    const QColor darkWindow = coordinator->barPanel()->palette().window().color();
    EXPECT_LT(darkWindow.lightness(), 100);
    EXPECT_GT(lightWindow.lightness(), 150);
    testing::writeShot(*coordinator->barPanel(), QStringLiteral("capture-bar-dark"));
    coordinator->shutDown();
    EXPECT_FALSE(coordinator->barPanel());
    EXPECT_TRUE(registryView->registered.isEmpty());
}

TEST_F(CaptureCoordinatorTest, AClearedMapStaysClearedAndAnUnreadableOneIsKeptAside) {
    make();
    coordinator->setShortcut(std::nullopt, CaptureShortcutAction::bar);
    EXPECT_EQ(*defaults.data(CaptureShortcutMap::key), QByteArray("[]"));
    make();
    EXPECT_TRUE(coordinator->shortcuts().isEmpty());

    defaults.setValue(CaptureShortcutMap::key, QByteArray("[\"bar\""));
    make();
    EXPECT_TRUE(coordinator->shortcuts().isEmpty());
    coordinator->setShortcut(KeyboardShortcut{1, QStringLiteral("S"), ShortcutModifiers(1)}, CaptureShortcutAction::screen);
    EXPECT_EQ(*defaults.data(CaptureShortcutMap::recoveryKey), QByteArray("[\"bar\""));
    EXPECT_EQ(coordinator->shortcuts().size(), 1);
}

// The screen with a page scrolled `top` rows inside the area (100, 100, 300 × 400).
QImage screenWithPage(int top) {
    QImage screen(1440, 900, QImage::Format_RGB32);
    screen.fill(QColor(40, 40, 40));
    for (int y = 0; y < 400; ++y) {
        auto* line = reinterpret_cast<QRgb*>(screen.scanLine(100 + y));
        const int row = top + y;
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
    EXPECT_FALSE(coordinator->scrollingPanel()->closesOnEscape);
    ScrollingCapture* session = coordinator->scrollingCapture();
    ASSERT_TRUE(testing::waitUntil([session] { return session->frames() == 1; }));

    // Other captures wait for it.
    coordinator->beginCapture(CaptureMode::screenshot, CaptureTarget::area);
    EXPECT_EQ(asked, QList<CaptureTarget>{CaptureTarget::area});

    screenCapture.setScreen(screenWithPage(150));
    clock.advance(ScrollingCapture::handInterval);
    ASSERT_TRUE(testing::waitUntil([session] { return session->frames() == 2; }));
    session->finish(false);
    ASSERT_TRUE(testing::waitUntil([this] { return !coordinator->busy(); }, 15000));

    EXPECT_FALSE(coordinator->scrollingCapture());
    ASSERT_EQ(savedFiles().size(), 1);
    const QImage saved(QDir(folder).filePath(savedFiles().first()));
    EXPECT_EQ(saved.size(), QSize(300, 550));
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
        CaptureLibrary library(folder);
        ASSERT_TRUE(library.setMetadata(QDir(folder).filePath(QStringLiteral("Board.png")), [](CaptureMetadata& m) {
            m.reminder = QDateTime::currentDateTimeUtc().addSecs(-60);
        }));
    }
    platform::FakeNotifications notifications;
    const auto start = [&] {
        return std::make_unique<CaptureCoordinator>(CaptureCoordinator::Dependencies{
            .defaults = defaults, .screen = screenCapture, .notifications = &notifications});
    };
    {
        const auto first = start();
        ASSERT_NE(first->reminders(), nullptr);
        ASSERT_TRUE(testing::waitUntil([&] { return !notifications.posted().isEmpty(); }))
            << "the reminder that came due was not shown";
        EXPECT_EQ(notifications.posted().front().title, "Revisit your capture");
        EXPECT_EQ(notifications.posted().front().body, "Board");
        EXPECT_TRUE(defaults.value(CaptureReminders::lastCheckedKey));
    }
    const auto second = start();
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
    EXPECT_EQ(chooserOpenedAt, QStringList{coordinator->library().folder()});
    EXPECT_EQ(coordinator->preferences().folderPath, folder);
    const QString chosen = testing::temporaryFolder();
    nextFolder = chosen + QStringLiteral("/");
    options.chooseButton()->click();
    EXPECT_EQ(coordinator->preferences().folderPath, chosen);
    EXPECT_EQ(coordinator->library().folder(), chosen);
    EXPECT_EQ(options.folderLabel()->text(), QDir::toNativeSeparators(chosen));
    EXPECT_EQ(CapturePreferences::load(defaults).folderPath, chosen) << "stored";
    // The default folder is stored as none.
    options.defaultButton()->click();
    EXPECT_EQ(coordinator->preferences().folderPath, std::nullopt);
    EXPECT_EQ(options.folderLabel()->text(), QDir::toNativeSeparators(CaptureLibrary::defaultFolder()));
    EXPECT_TRUE(options.defaultButton()->isHidden()) << "Use Default shows only while a folder of one's own is stored";

    // The card's time offers exactly the stored choices, "Until closed" last.
    QStringList titles;
    for (int i = 0; i < options.cardPicker()->count(); ++i)
        titles.append(options.cardPicker()->itemText(i));
    EXPECT_EQ(titles, (QStringList{"4 seconds", "8 seconds", "15 seconds", "30 seconds", "Until closed"}));
    EXPECT_EQ(options.cardPicker()->currentText(), "8 seconds");
    options.cardPicker()->setCurrentIndex(4);
    emit options.cardPicker()->activated(4);
    EXPECT_EQ(coordinator->preferences().cardSeconds, 0);
    EXPECT_EQ(CapturePreferences::load(defaults).cardSeconds, 0);

    // The desktop cover follows the switch, and a change made elsewhere shows here.
    options.coverToggle()->click();
    EXPECT_TRUE(coordinator->preferences().hidesDesktopIcons);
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
    screenCapture.setScrollFailure(reason);
    screenCapture.setScreen(screenWithPage(0));
    nextSelection = CaptureSelection::area(QRect(100, 100, 300, 400), 1);
    coordinator->beginScrollingCapture();
    ScrollingCapture* session = coordinator->scrollingCapture();
    ASSERT_TRUE(session);
    ASSERT_TRUE(testing::waitUntil([session] { return session->frames() == 1; }));
    session->toggleAutomatic();
    clock.advance(ScrollingCapture::handInterval);
    ASSERT_TRUE(testing::waitUntil([session] { return !session->automatic(); }))
        << "the failed scroll was reported as done";
    EXPECT_EQ(session->note(), reason + " Scroll by hand.");
    EXPECT_EQ(screenCapture.log().filter(QStringLiteral("scroll ")).size(), 1) << "one attempt, then by hand";
    session->finish(true);
    ASSERT_TRUE(testing::waitUntil([this] { return !coordinator->busy(); }));
}

TEST_F(CaptureCoordinatorTest, ACancelledOrWindowSelectionEndsTheScrollingRoadQuietly) {
    make();
    nextSelection = CaptureSelection::window(7, QRect(0, 0, 500, 500), 1);
    coordinator->beginScrollingCapture();
    EXPECT_FALSE(coordinator->busy());
    EXPECT_FALSE(coordinator->scrollingCapture());

    nextSelection = CaptureSelection::area(QRect(100, 100, 300, 400), 1);
    coordinator->beginScrollingCapture();
    ASSERT_TRUE(coordinator->scrollingCapture());
    coordinator->closeSurfaces();
    EXPECT_FALSE(coordinator->busy());
    EXPECT_FALSE(coordinator->scrollingCapture());
    // The frame in flight still ends, and saves nothing.
    QThreadPool::globalInstance()->waitForDone();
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
    ASSERT_TRUE(testing::waitUntil([this] { return coordinator->pins().panels().size() == 1; }));
    EXPECT_TRUE(testing::waitUntil([this] { return !coordinator->cardPanel(); }));
    coordinator->shutDown();
    EXPECT_TRUE(coordinator->pins().panels().isEmpty());
}

// The portal's road, on a stand-in portal: the chosen area is cut from the desktop's picture, a
// cancelled request ends without a word, a refusal shows how to allow capture.
TEST_F(CaptureCoordinatorTest, ThroughTheScreenshotPortalAnAreaIsCutCancelEndsQuietlyAndRefusalAsksForAccess) {
    testing::PrivateSessionBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "dbus-daemon is not available";
    platform::StandInScreenshotPortal portal(bus.address, testing::temporaryFolder());
    ASSERT_TRUE(portal.registered);
    portal.picture = QImage(2720, 1024, QImage::Format_RGB32);
    portal.picture.fill(QColor(40, 40, 40));
    QPainter(&portal.picture).fillRect(QRect(1540, 200, 300, 150), QColor(0, 128, 255));
    make(std::make_unique<platform::ScreenCapturePortal>(
        [] {
            return QList<platform::ScreenCapture::Display>{{1, QRect(0, 0, 1440, 900), 1.0, QStringLiteral("Left")},
                                                           {2, QRect(1440, 0, 1280, 1024), 1.0, QStringLiteral("Right")}};
        },
        bus.address));

    nextSelection = CaptureSelection::area(QRect(1540, 200, 300, 150), 2);
    coordinator->beginCapture(CaptureMode::screenshot, CaptureTarget::area);
    ASSERT_TRUE(runShot());
    ASSERT_EQ(savedFiles().size(), 1);
    const QImage saved(QDir(folder).filePath(savedFiles().first()));
    EXPECT_EQ(saved.size(), QSize(300, 150));
    EXPECT_EQ(saved.pixelColor(0, 0), QColor(0, 128, 255));
    EXPECT_EQ(saved.pixelColor(299, 149), QColor(0, 128, 255));
    ASSERT_TRUE(coordinator->cardPanel());
    coordinator->dismissCard();

    portal.answer = platform::StandInScreenshotPortal::Answer::cancelled;
    coordinator->beginCapture(CaptureMode::screenshot, CaptureTarget::area);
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
    EXPECT_EQ(portal.requests, 3);

    // Refused once, the next capture goes to the permission road without asking the desktop again.
    coordinator->beginCapture(CaptureMode::screenshot, CaptureTarget::area);
    EXPECT_FALSE(coordinator->busy());
    EXPECT_EQ(portal.requests, 3);
}

// A recording controller on a scripted engine that lists the fake's display and one window.
struct RecordingRig {
    explicit RecordingRig(const QString& folder)
        : engine(std::make_shared<testing::ScriptedRecordingCapture>())
        , controller({engine, std::make_shared<ScreenRecordingFileStore>(*ops, folder + QStringLiteral("/.drafts")), ops, false}) {
        engine->listed = {ScreenshotCaptureTarget::display(1, QStringLiteral("00000000-0000-0000-0000-000000000001"),
                                                           QStringLiteral("Fake"), 1440, 900),
                          window};
    }
    void attach(CaptureCoordinator& coordinator) {
        coordinator.recording = [this] { return &controller; };
        coordinator.enable = [this](TalvornModule module) {
            if (module == TalvornModule::screenRecording)
                controller.setEnabled(true);
        };
    }
    bool reaches(ScreenRecordingController::Phase phase) {
        return testing::waitUntil([&] { return controller.phase() == phase; }, 10000);
    }
    std::shared_ptr<FileOpsLinux> ops = std::make_shared<FileOpsLinux>();
    std::shared_ptr<testing::ScriptedRecordingCapture> engine;
    ScreenshotCaptureTarget window =
        ScreenshotCaptureTarget::window(7, 1, QStringLiteral("app"), 1.0, QStringLiteral("App"), QStringLiteral("Doc"));
    ScreenRecordingController controller;
};

TEST_F(CaptureCoordinatorTest, VideoModeRecordsThePickedWindowUnderItsHeadsUpPanelAndItsEndShowsTheSavedFilesCard) {
    make();
    RecordingRig rig(folder);
    rig.attach(*coordinator);
    coordinator->updatePreferences([](CapturePreferences& p) {
        p.framesPerSecond = 30;
        p.maximumMinutes = 10;
        p.videoQuality = CaptureVideoQuality::standard;
        p.showsClicks = false;
        p.showsTalvorn = false;
        p.cameraBubble = true;
    });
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
    EXPECT_FALSE(options.region);
    ASSERT_TRUE(coordinator->hudPanel());
    EXPECT_TRUE(coordinator->hudPanel()->isVisible());
    ASSERT_TRUE(coordinator->cardPanel());
    EXPECT_EQ(options.hiddenWindowIDs, (QList<quint32>{coordinator->cardPanel()->windowNumber(), coordinator->hudPanel()->windowNumber()}));
    EXPECT_TRUE(options.keptWindowIDs.isEmpty()) << "a window recording has no marker";
    EXPECT_FALSE(coordinator->framePulse().panel());

    // A panel made while it records is left out of it too.
    coordinator->showCaptureBar(CaptureMode::video);
    ASSERT_FALSE(rig.engine->hiddenUpdates.isEmpty());
    EXPECT_TRUE(rig.engine->hiddenUpdates.last().contains(coordinator->barPanel()->windowNumber()));

    // A screenshot taken meanwhile leaves the heads-up panel out, and the panel comes back.
    const quint32 hud = coordinator->hudPanel()->windowNumber();
    coordinator->beginCapture(CaptureMode::screenshot, CaptureTarget::screen);
    ASSERT_TRUE(testing::waitUntil([&] { return !coordinator->busy() && savedFiles().size() == 1; }, 15000));
    EXPECT_TRUE(screenCapture.log().filter(QStringLiteral("off screen ")).join(QLatin1Char('|')).contains(QString::number(hud)))
        << screenCapture.log().join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(coordinator->hudPanel());
    EXPECT_TRUE(coordinator->hudPanel()->isVisible());

    // The same action stops and saves; the card shows the file and the heads-up panel goes.
    registryView->press(QStringLiteral("record"));
    ASSERT_TRUE(rig.reaches(ScreenRecordingController::Phase::idle));
    ASSERT_TRUE(rig.controller.output());
    const auto shownCard = [&]() -> CaptureCardView* {
        return coordinator->cardPanel() ? coordinator->cardPanel()->findChild<CaptureCardView*>() : nullptr;
    };
    ASSERT_TRUE(testing::waitUntil([&] { return shownCard() && shownCard()->item().path == rig.controller.output()->url.toLocalFile(); }, 5000))
        << "no card for the saved recording";
    EXPECT_FALSE(coordinator->hudPanel());
    CaptureCardView* card = shownCard();
    EXPECT_TRUE(QFileInfo(card->item().path).fileName().startsWith(QStringLiteral("Screen Recording 2026-03-05 at 14.07.09")));

    // The sound the user chose goes with the next recording.
    coordinator->updatePreferences([](CapturePreferences& p) { p.systemAudio = true; });
    coordinator->beginCapture(CaptureMode::video, CaptureTarget::window);
    ASSERT_TRUE(rig.reaches(ScreenRecordingController::Phase::recording));
    EXPECT_TRUE(rig.controller.options().systemAudio);
    EXPECT_FALSE(rig.controller.options().microphone);
    rig.controller.cancel();
    ASSERT_TRUE(rig.reaches(ScreenRecordingController::Phase::idle));
    ASSERT_TRUE(testing::waitUntil([&] { return !coordinator->hudPanel(); }, 5000));
    EXPECT_FALSE(coordinator->cardPanel() && coordinator->cardPanel()->objectName() == QStringLiteral("captureNotice"))
        << "a discarded recording shows nothing";
}

TEST_F(CaptureCoordinatorTest, AScreenRecordingCarriesItsCompanionsAndACancelledCountdownTakesThemAllDown) {
    make();
    RecordingRig rig(folder);
    rig.attach(*coordinator);
    coordinator->updatePreferences([](CapturePreferences& p) {
        p.timer = 3;
        p.showsKeystrokes = true;
        p.hidesDesktopIcons = true;
    });
    coordinator->beginCapture(CaptureMode::video, CaptureTarget::screen);
    ASSERT_TRUE(testing::waitUntil([&] { return coordinator->countdownPanel() != nullptr; }, 10000));
    EXPECT_TRUE(asked.isEmpty()) << "one display is recorded without asking";
    ASSERT_TRUE(coordinator->framePulse().panel());
    EXPECT_EQ(coordinator->framePulse().panel()->geometry(), QRect(1, 900 - 1 - 4, 4, 4)) << "inside the bottom-left corner";
    ASSERT_TRUE(coordinator->keystrokes().panel());
    EXPECT_TRUE(coordinator->desktopCover().isUp());
    QList<quint32> kept{quint32(coordinator->framePulse().panel()->winId()), quint32(coordinator->keystrokes().panel()->winId())};
    kept += coordinator->desktopCover().windowNumbers();
    EXPECT_EQ(rig.controller.options().keptWindowIDs, kept);
    EXPECT_TRUE(coordinator->busy());

    QTest::keyClick(coordinator->countdownPanel(), Qt::Key_Escape);
    clock.advance(1s);
    EXPECT_FALSE(coordinator->busy());
    EXPECT_FALSE(coordinator->framePulse().panel());
    EXPECT_FALSE(coordinator->keystrokes().panel());
    EXPECT_FALSE(coordinator->desktopCover().isUp());
    EXPECT_FALSE(coordinator->hudPanel());
    EXPECT_EQ(rig.engine->starts, 0);
    EXPECT_FALSE(coordinator->cardPanel()) << "a cancelled countdown ends quietly";
}

TEST_F(CaptureCoordinatorTest, ARecordingTakesTheFirstFreeNameAndAFailedStartShowsTheControllersSentence) {
    make();
    RecordingRig rig(folder);
    rig.attach(*coordinator);
    const QString base = QStringLiteral("Screen Recording 2026-03-05 at 14.07.09");
    for (const QString& taken : {base + QStringLiteral(".mp4"), base + QStringLiteral(" 2.mp4")}) {
        QFile file(QDir(folder).filePath(taken));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    rig.engine->startFailure = ScreenRecordingFailure(ScreenRecordingError::sourceChanged());
    nextSelection = CaptureSelection::area(QRect(100, 100, 301, 200), 1);
    coordinator->beginCapture(CaptureMode::video, CaptureTarget::area);
    ASSERT_TRUE(testing::waitUntil([&] { return rig.engine->starts == 1 && rig.controller.phase() == ScreenRecordingController::Phase::idle; }, 10000));
    EXPECT_EQ(rig.controller.name(), base + QStringLiteral(" 3.mp4"));
    EXPECT_EQ(rig.controller.options().region, (ScreenshotRegion{100, 100, 300, 200})) << "an odd side loses its last pixel";
    ASSERT_TRUE(testing::waitUntil([&] { return coordinator->cardPanel() && coordinator->cardPanel()->objectName() == QStringLiteral("captureNotice"); }, 5000));
    EXPECT_EQ(coordinator->message(), ScreenRecordingError::sourceChanged().message);
    EXPECT_FALSE(coordinator->framePulse().panel());
    EXPECT_FALSE(coordinator->hudPanel());

    // A recording the page started, and its end, are the page's: no card, no notice.
    coordinator->dismissCard();
    rig.engine->startFailure.reset();
    ASSERT_TRUE(rig.controller.start());
    ASSERT_TRUE(rig.reaches(ScreenRecordingController::Phase::recording));
    // While it runs, the coordinator does not start another.
    coordinator->beginCapture(CaptureMode::video, CaptureTarget::screen);
    EXPECT_EQ(coordinator->message(), QStringLiteral("A recording is already running."));
    EXPECT_FALSE(coordinator->busy());
    coordinator->dismissCard();
    rig.controller.stop(ScreenRecordingController::StopIntent::save);
    ASSERT_TRUE(rig.reaches(ScreenRecordingController::Phase::idle));
    QTest::qWait(50);
    EXPECT_FALSE(coordinator->cardPanel());
}

TEST_F(CaptureCoordinatorTest, AScreenRecordingCarriesTheLiveCameraBubbleUntilItStopsAndWithoutACameraSaysSo) {
    platform::FakeCameraSystem& camera = fakeCameras;
    camera.setCameras({{QStringLiteral("usb-Maker_Webcam-video-index0"), QStringLiteral("Webcam C920"), QStringLiteral("usb-1"),
                        QStringLiteral("/dev/video2")},
                       {QStringLiteral("usb-Chicony_Integrated-video-index0"), QStringLiteral("Integrated Camera: Integrated C"),
                        QStringLiteral("usb-2"), QStringLiteral("/dev/video0")}});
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
    EXPECT_EQ(camera.opened(), QStringList{QStringLiteral("usb-Chicony_Integrated-video-index0")});
    EXPECT_TRUE(coordinator->cameraBubbleShown());
    QWidget* bubble = coordinator->cameraBubble().panel();
    ASSERT_TRUE(bubble);
    EXPECT_TRUE(bubble->isVisible());
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(bubble->geometry(), QRect(work.left() + 28, work.bottom() + 1 - 28 - 190, 190, 190)) << "28 in from the bottom-left corner";
    EXPECT_EQ(bubble->accessibleName(), CaptureCameraBubble::accessibleText);
    // The bubble is in the picture, never among the windows left out.
    const ScreenRecordingOptions& options = rig.controller.options();
    EXPECT_TRUE(options.keptWindowIDs.contains(quint32(bubble->winId())));
    EXPECT_FALSE(options.hiddenWindowIDs.contains(quint32(bubble->winId())));
    EXPECT_NE(coordinator->message(), QStringLiteral("The camera isn't available, so the recording has no camera bubble."));

    // The camera's picture fills the circle.
    ASSERT_TRUE(camera.deliver(1280, 720, QColor(220, 20, 20)));
    ASSERT_TRUE(testing::waitUntil([&] { return bubble->grab().toImage().pixelColor(95, 95).red() > 180; }, 5000))
        << "the camera's picture never reached the bubble";
    testing::writeShot(*bubble, QStringLiteral("capture-camera-bubble"));

    // Stopping releases the camera and takes the bubble down with the rest.
    QPointer<QWidget> shown(bubble);
    registryView->press(QStringLiteral("record"));
    // The marker flickers before the stop.
    clock.advance(1s);
    ASSERT_TRUE(rig.reaches(ScreenRecordingController::Phase::idle));
    ASSERT_TRUE(testing::waitUntil([&] { return !coordinator->hudPanel() && camera.releases() == 1; }, 5000));
    EXPECT_FALSE(coordinator->cameraBubble().panel());
    EXPECT_FALSE(coordinator->cameraBubbleShown());
    EXPECT_TRUE(!shown || !shown->isVisible());
    EXPECT_FALSE(camera.live());

    // Without a camera the recording goes on and says why there is no bubble.
    camera.setCameras({});
    coordinator->dismissCard();
    coordinator->beginCapture(CaptureMode::video, CaptureTarget::screen);
    ASSERT_TRUE(rig.reaches(ScreenRecordingController::Phase::recording));
    EXPECT_EQ(coordinator->message(), QStringLiteral("The camera isn't available, so the recording has no camera bubble."));
    EXPECT_FALSE(coordinator->cameraBubble().panel());
    EXPECT_FALSE(coordinator->cameraBubbleShown());
    rig.controller.cancel();
    ASSERT_TRUE(rig.reaches(ScreenRecordingController::Phase::idle));
}

TEST_F(CaptureCoordinatorTest, TheBarsCameraChooserAndTheOptionsMenuListTheCamerasAndChooseOne) {
    platform::FakeCameraSystem& camera = fakeCameras;
    camera.setCameras({{QStringLiteral("ext"), QStringLiteral("Webcam C920"), {}, QStringLiteral("/dev/video2")},
                       {QStringLiteral("desk"), QStringLiteral("Webcam Desk View"), {}, QStringLiteral("/dev/video4")},
                       {QStringLiteral("own"), QStringLiteral("Integrated Camera"), {}, QStringLiteral("/dev/video0")}});
    cameras = &camera;
    make();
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
    const QStringList listed{QStringLiteral("Camera in the bubble"), QStringLiteral("✓ Integrated Camera"), QStringLiteral("Webcam C920"),
                             QStringLiteral("The bubble is part of screen and area recordings."), QStringLiteral("Drag it anywhere while you record.")};
    ASSERT_TRUE(testing::waitUntil([&] { return rows(bar.cameraMenu()) == listed; }, 5000)) << rows(bar.cameraMenu()).join('|').toStdString();
    EXPECT_FALSE(coordinator->preferences().bubbleCameraID) << "showing the default camera stores nothing";

    // A row turns the bubble on and stores its camera in one change.
    bar.cameraMenu()->actions().at(2)->trigger();
    EXPECT_TRUE(coordinator->preferences().cameraBubble);
    EXPECT_EQ(coordinator->preferences().bubbleCameraID, QStringLiteral("ext"));
    EXPECT_EQ(rows(bar.cameraMenu()).at(2), QStringLiteral("✓ Webcam C920"));

    // The options' menu reads the same choice; an empty one is stored as none.
    CaptureOptionsView options(*coordinator);
    QComboBox* picker = options.bubbleCameraPicker();
    ASSERT_TRUE(testing::waitUntil([&] { return picker->count() == 2; }, 5000));
    EXPECT_EQ(picker->currentData().toString(), QStringLiteral("ext"));
    coordinator->setBubbleCamera(QString());
    EXPECT_FALSE(coordinator->preferences().bubbleCameraID);
    EXPECT_EQ(picker->currentData().toString(), QStringLiteral("own")) << "none chosen marks the computer's own";

    // No camera: the chooser says so, and no other mode has a chooser.
    camera.setCameras({});
    CaptureBarView empty(*coordinator, CaptureMode::video);
    ASSERT_TRUE(testing::waitUntil([&] { return rows(empty.cameraMenu()).contains(QStringLiteral("No camera found")); }, 5000));
    EXPECT_EQ(rows(empty.cameraMenu()).size(), 4);
    EXPECT_FALSE(CaptureBarView(*coordinator, CaptureMode::screenshot).cameraChooser());
}

TEST(CaptureCameraBubbleTest, TheBubbleTakesItsSizeFromTheAreaAndOffersNoDeskView) {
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

    const auto cameras = CaptureCameraBubble::choices({{QStringLiteral("a"), QStringLiteral("USB Camera"), {}, {}},
                                                      {QStringLiteral("b"), QStringLiteral("Studio DESK VIEW Camera"), {}, {}},
                                                      {QStringLiteral("c"), QStringLiteral("Integrated Camera"), {}, {}},
                                                      {QStringLiteral("d"), QStringLiteral("Capture Card"), {}, {}}});
    EXPECT_EQ(cameras.choices, (QList<CaptureCameraBubble::Choice>{{QStringLiteral("c"), QStringLiteral("Integrated Camera")},
                                                                  {QStringLiteral("a"), QStringLiteral("USB Camera")},
                                                                  {QStringLiteral("d"), QStringLiteral("Capture Card")}}));
    EXPECT_EQ(cameras.defaultID, QStringLiteral("c"));
    EXPECT_FALSE(CaptureCameraBubble::choices({{QStringLiteral("a"), QStringLiteral("USB Camera"), {}, {}}}).defaultID);
}

TEST(CaptureCoordinatorRecordingTest, AnAreaBecomesTheEvenPixelsOfItsDisplayOrNothing) {
    const platform::ScreenCapture::Display single{1, QRect(0, 0, 1440, 900), 1.0, QStringLiteral("A")};
    const platform::ScreenCapture::Display right{2, QRect(1440, 0, 2880, 1800), 2.0, QStringLiteral("B")};
    using Region = CaptureCoordinator::RecordingRegion;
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

TEST_F(CaptureCoordinatorTest, AWebPagesPictureIsStoredUnderItsTitleWithItsAddress) {
    make();
    QImage page(390, 844, QImage::Format_RGB32);
    page.fill(Qt::white);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        page.save(&buffer, "PNG");
    }
    struct Case {
        std::optional<QString> title;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("Final page"), QStringLiteral("Final page.png")},
        {QStringLiteral("Final page"), QStringLiteral("Final page 2.png")},
        {std::nullopt, QStringLiteral("Website 2026-03-05 at 14.07.09.png")},
    };
    for (const Case& c : cases) {
        std::optional<std::optional<QString>> outcome;
        coordinator->saveWebCapture(png, c.title, QUrl(QStringLiteral("https://example.org/final")),
                                    [&outcome](std::optional<QString> failure) { outcome = failure; });
        ASSERT_TRUE(testing::waitUntil([&] { return outcome.has_value(); }));
        EXPECT_FALSE(*outcome);
        ASSERT_TRUE(QFileInfo::exists(QDir(folder).filePath(c.expected))) << c.expected.toStdString();
        const auto metadata = coordinator->library().metadata().value(c.expected);
        EXPECT_EQ(metadata.sourceURL, QStringLiteral("https://example.org/final"));
        EXPECT_NE(coordinator->editors().window(QDir(folder).filePath(c.expected)), nullptr)
            << "the new capture opens in the screenshot editor";
    }
    coordinator->editors().closeAll();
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
    EXPECT_FALSE(shownCard()) << "the card makes way for the trimmer";
    VideoTrimmer& trimmer = coordinator->trimmer();
    ASSERT_TRUE(trimmer.window());
    EXPECT_EQ(trimmer.source(), recording);
    ASSERT_TRUE(testing::waitUntil([&] { return trimmer.window() && trimmer.window()->loaded(); }, 10000));
    trimmer.window()->setRange(1, 3);
    trimmer.window()->trimButton()->click();
    const QString copy = QDir(folder).filePath(QStringLiteral("Screen Recording 1 (trimmed).mp4"));
    ASSERT_TRUE(testing::waitUntil([&] { return shownCard() && shownCard()->item().path == copy; }, 10000))
        << coordinator->message().value_or(QString()).toStdString();
    EXPECT_TRUE(testing::waitUntil([&] { return !trimmer.window(); }, 5000)) << "the trimmer's window closed";

    // A picture's card has no Trim; a recording that can't be read says so on a notice.
    coordinator->dismissCard();
    QFile junk(QDir(folder).filePath(QStringLiteral("Broken.mp4")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(1024, 'z'));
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
    QSignalSpy published(coordinator.get(), &CaptureCoordinator::cameraBubbleShownChanged);
    coordinator->toggleCameraBubble();
    ASSERT_TRUE(testing::waitUntil([&] { return coordinator->cameraBubbleShown(); }, 5000));
    ASSERT_TRUE(coordinator->cameraBubble().panel());
    EXPECT_TRUE(coordinator->cameraBubble().panel()->isVisible());
    EXPECT_EQ(fakeCameras.opened(), QStringList{QStringLiteral("usb-Chicony_Integrated-video-index0")});
    coordinator->toggleCameraBubble();
    EXPECT_FALSE(coordinator->cameraBubbleShown());
    EXPECT_FALSE(coordinator->cameraBubble().panel());
    ASSERT_TRUE(testing::waitUntil([&] { return fakeCameras.releases() == 1; }, 5000));
    ASSERT_EQ(published.size(), 2);
    EXPECT_EQ(published[0][0].toBool(), true);
    EXPECT_EQ(published[1][0].toBool(), false);

    // The bar's switch: on shows the bubble at once, off takes it down; the preference follows.
    coordinator->showCaptureBar(CaptureMode::video);
    ASSERT_TRUE(coordinator->barPanel());
    const auto cameraSwitch = [&]() -> QAbstractButton* {
        for (auto* button : coordinator->barPanel()->findChildren<QAbstractButton*>())
            if (button->accessibleName() == QStringLiteral("Camera bubble"))
                return button;
        return nullptr;
    };
    ASSERT_TRUE(cameraSwitch());
    cameraSwitch()->click();
    EXPECT_TRUE(coordinator->preferences().cameraBubble);
    ASSERT_TRUE(testing::waitUntil([&] { return coordinator->cameraBubbleShown(); }, 5000));
    ASSERT_TRUE(cameraSwitch());
    cameraSwitch()->click();
    EXPECT_FALSE(coordinator->preferences().cameraBubble);
    EXPECT_FALSE(coordinator->cameraBubbleShown());

    // No camera: nothing shows and the notice says where to allow it.
    fakeCameras.setCameras({});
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
