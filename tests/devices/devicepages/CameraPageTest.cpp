/*
 * Puts the camera page in a window of its own, over a CameraController and a fake camera system,
 * and checks what it shows in each state. Tests reach widgets by object name, click them, wait
 * until the controller has reached the expected state and then compare what is visible. Pictures
 * come from the fake when a test delivers them, which goLive() does after pressing the start
 * button. The last two tests call the page's static helpers without a window.
 */
#include "TALVORN/devices/devicepages/CameraPage.h"

#include "../camera/CameraFixtures.h"
#include "TALVORN/capture/screenshots/ScreenshotEngine.h"
#include "TALVORN/devices/camera/CameraController.h"
#include "TALVORN/devices/camera/CameraSnapshotRenderer.h"
#include "TALVORN/devices/devicepages/CameraActionCard.h"
#include "TALVORN/output/FileOpsLinux.h"
#include "TALVORN/kit/KitSwitch.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/kit/V2Hero.h"
#include "TALVORN/kit/V2PickRow.h"
#include "TALVORN/kit/V3Page.h"
#include "platform/testing/FakeDefaults.h"

#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using namespace std::chrono_literals;
using testing::camera;
using testing::waitUntil;
using Phase = CameraController::Phase;

// The external camera is reported first and the built-in one second, so a test that finds the
// built-in one selected shows that the choice is not simply the first in the list.
class CameraPageTest : public ::testing::Test {
protected:
    CameraPageTest() {
        system.setCameras({camera("cam", "Logitech Webcam C920"), camera("int", "Integrated Camera")});
        controller = testing::viewController(system, clock);
    }
    ~CameraPageTest() override {
        // The page was built on the controller and belongs to the window, so the window goes
        // first. Both go while the clock and the fake system still exist, as members are destroyed
        // after this body.
        window.reset();
        controller.reset();
    }

    // The page in a window of its own, shown, with its first check done.
    CameraPage& show(bool enabled = true, CameraPage::Dependencies::Capture capture = {}) {
        // Set before the page is built, so that its first check already runs with the module on or
        // off as asked.
        controller->setEnabled(enabled);
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        CameraPage::Dependencies dependencies{*controller, defaults, clock.reader()};
        // Records the path instead of opening a file manager, and the folder choice below answers
        // with the temporary folder instead of a dialog.
        dependencies.reveal = [this](const QString& path) { revealed = path; };
        dependencies.chooseFolder = [this] { return folder.path(); };
        dependencies.capture = std::move(capture);
        page = new CameraPage(std::move(dependencies));
        layout->addWidget(page);
        window->resize(900, 1000);
        window->show();
        // EXPECT and not ASSERT, because ASSERT returns without a value and this method returns a
        // reference.
        EXPECT_TRUE(waitUntil([&] { return !controller->isChecking(); })) << "the page's first check";
        settle();
        return *page;
    }
    // The condition is never true, so this waits out the short timeout and gives the page time to
    // draw the last change.
    void settle() const { waitUntil([] { return false; }, 50); }
    template <typename T>
    T* find(const char* name) const {
        return page->findChild<T*>(QString::fromLatin1(name));
    }
    // False for a widget that does not exist as well as for a hidden one. Tests that need to tell
    // these apart ask find() for null.
    bool shown(const char* name) const {
        QWidget* widget = find<QWidget>(name);
        return widget && widget->isVisibleTo(page);
    }
    void click(const char* name) {
        auto* button = find<QAbstractButton>(name);
        ASSERT_TRUE(button) << name;
        // A mouse click on a disabled button does nothing, so it is caught here by name and not by
        // some later check.
        ASSERT_TRUE(button->isEnabled()) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    void goLive() {
        click("startPreview");
        ASSERT_TRUE(waitUntil([&] { return system.live(); })) << "the camera did not open";
        // A new frame goes out on each poll until the controller has taken one, so a frame that
        // comes too early does not stall the test. Its channels lie between 140 and 200 of 255,
        // about 0.55 to 0.78, so a weighted mean of them stays inside the range 0.22 to 0.8 that
        // reads as good light.
        ASSERT_TRUE(waitUntil([&] {
            system.deliver(1280, 720, QColor(200, 170, 140));
            return controller->phase() == Phase::previewing;
        }));
        settle();
    }

    testing::VirtualClock clock;
    platform::FakeCameraSystem system;
    platform::FakeDefaults defaults;
    std::unique_ptr<CameraController> controller;
    std::unique_ptr<QWidget> window;
    CameraPage* page = nullptr;
    QTemporaryDir folder;
    QString revealed;
};

TEST_F(CameraPageTest, TheOffAndAccessStatesShowTheirHeroesInPlaceOfTheSections) {
    show(false);
    EXPECT_TRUE(shown("cameraOff"));
    EXPECT_FALSE(shown("livePreview"));
    EXPECT_FALSE(page->findChild<V3Page*>()->sections().isEmpty());
    testing::writeShot(*window, QStringLiteral("camera-page-off"));

    system.setAuthorization(platform::CameraAuthorization::denied);
    controller->setEnabled(true);
    ASSERT_TRUE(controller->refresh(false));
    ASSERT_TRUE(waitUntil([&] { return !controller->isChecking(); }));
    settle();
    EXPECT_TRUE(shown("cameraAccess"));
    EXPECT_FALSE(shown("allowCamera")) << "no one to ask on Linux once the login was refused";
    EXPECT_FALSE(shown("startPreview"));
    EXPECT_TRUE(find<V2Hero>("cameraAccess")->subtitleView()->text().contains(QStringLiteral("\"video\" group")));
    testing::writeShot(*window, QStringLiteral("camera-page-permission"));
}

TEST_F(CameraPageTest, WithNoCameraThePageSaysSoAndAVisitOrRefreshFindsOnePluggedInLater) {
    // Emptied before show(), so that the page's first check finds no camera.
    system.setCameras({});
    show();
    EXPECT_FALSE(shown("cameraAccess"));
    EXPECT_FALSE(find<QWidget>("camera:int"));
    EXPECT_EQ(find<V2Hero>("previewStopped")->subtitleView()->text(),
              QStringLiteral("No available cameras were reported. Connect a camera and refresh."));
    EXPECT_FALSE(find<QAbstractButton>("startPreview")->isEnabled());
    testing::writeShot(*window, QStringLiteral("camera-page-no-camera"));
    system.setCameras({camera("cam", "Logitech Webcam C920")});
    click("refreshNoCamera");
    ASSERT_TRUE(waitUntil([&] { return controller->devices().size() == 1 && !controller->isChecking(); }));
    settle();
    EXPECT_TRUE(find<QAbstractButton>("startPreview")->isEnabled());
    EXPECT_FALSE(shown("refreshNoCamera"));
}

TEST_F(CameraPageTest, StartingFromThePageShowsTheLivePictureWithItsLightAndTheCameraRows) {
    show();
    ASSERT_EQ(controller->permission(), CameraAccess::granted);
    EXPECT_TRUE(shown("previewStopped"));
    EXPECT_EQ(find<V2Hero>("previewStopped")->subtitleView()->text(),
              QStringLiteral("Integrated Camera is ready. Check how you look before a call."));
    // This pointer is used again after goLive(), so the test relies on the page changing the row's
    // text and state in place and not building a new row.
    auto* builtIn = find<V2PickRow>("camera:int");
    ASSERT_TRUE(builtIn);
    EXPECT_TRUE(builtIn->isSelected());
    EXPECT_EQ(builtIn->subtitleView()->text(), QStringLiteral("This computer's camera"));

    goLive();
    EXPECT_TRUE(shown("livePreview"));
    EXPECT_TRUE(shown("takePhoto"));
    EXPECT_FALSE(shown("startPreview"));
    EXPECT_EQ(builtIn->subtitleView()->text(), QStringLiteral("This computer's camera · Live"));
    EXPECT_FALSE(builtIn->isEnabled()) << "no switching cameras while the preview runs";
    ASSERT_TRUE(page->light());
    EXPECT_TRUE(shown("lightChip"));
    EXPECT_EQ(find<KitText>("lightChip")->text(), QStringLiteral("Good light"));
    testing::writeShot(*window, QStringLiteral("camera-page-live"));
    auto* mirror = find<KitSwitch>("mirror");
    ASSERT_TRUE(mirror->isChecked()) << "mirrored by default";
    click("mirror");
    EXPECT_FALSE(controller->mirrored());
}

TEST_F(CameraPageTest, APhotoIsSavedIntoTheChosenFolderAndShownInTheFileManager) {
    show();
    goLive();
    click("takePhoto");
    ASSERT_TRUE(waitUntil([&] { return controller->snapshot().has_value() && !controller->isSaving(); }));
    settle();
    EXPECT_TRUE(shown("photo"));
    click("savePhoto");
    ASSERT_TRUE(waitUntil([&] { return controller->output().has_value(); })) << controller->message()->toStdString();
    settle();
    // The name comes from the snapshot, and the temporary folder starts out empty, so no file of
    // that name is in the way.
    const QString path = folder.filePath(QStringLiteral("Camera Snapshot.png"));
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(shown("cameraMessage")) << "a message shows while an output exists";
    click("showPhoto");
    EXPECT_EQ(revealed, path);
    testing::writeShot(*window, QStringLiteral("camera-page-photo"));
}

TEST_F(CameraPageTest, LeavingThePageOrMinimisingItsWindowStopsThePreviewItStarted) {
    show();
    goLive();
    page->hide();
    ASSERT_TRUE(waitUntil([&] { return controller->phase() == Phase::idle; }));
    EXPECT_EQ(*controller->message(), QStringLiteral("The camera preview was closed. The camera has stopped."));

    page->show();
    settle();
    EXPECT_EQ(controller->phase(), Phase::idle) << "nothing restarts the camera";
    goLive();
    // Minimising changes the state of the window and does not hide the page itself, so this is a
    // second way to stop, apart from the hide() above.
    window->setWindowState(Qt::WindowMinimized);
    ASSERT_TRUE(waitUntil([&] { return controller->phase() == Phase::idle; }));
    EXPECT_EQ(*controller->message(), QStringLiteral("The camera preview was closed. The camera has stopped."));
}

TEST_F(CameraPageTest, AnotherAppsCameraIsMarkedBusyAndTheSystemsVideoEffectsShowAsChips) {
    system.setHeldElsewhere({QStringLiteral("int"), QStringLiteral("cam")});
    system.setVideoEffects({QStringLiteral("Center Stage"), QStringLiteral("Studio Light")});
    show();
    // The activity is read apart from the device check that show() waits for, so it needs a wait
    // of its own.
    ASSERT_TRUE(waitUntil([&] { return controller->inUseElsewhere(QStringLiteral("int")); })) << "the activity read";
    settle();
    EXPECT_TRUE(shown("busyChip")) << "the selected camera is held by another app while idle";
    EXPECT_EQ(find<KitText>("busyChip")->text(), QStringLiteral("Another app is using this camera"));
    EXPECT_EQ(find<V2PickRow>("camera:cam")->subtitleView()->text(), QStringLiteral("Connected camera · In use by another app"));
    EXPECT_TRUE(shown("effect:Center Stage"));
    EXPECT_TRUE(shown("effect:Studio Light"));
    EXPECT_FALSE(find<QWidget>("effect:Portrait"));

    goLive();
    EXPECT_FALSE(shown("busyChip")) << "only while idle";
    EXPECT_EQ(find<V2PickRow>("camera:int")->subtitleView()->text(), QStringLiteral("This computer's camera · Live"))
        << "our own live camera is Live, not busy";

    // Another app let go: the next visit reads it so.
    system.setHeldElsewhere({});
    system.setVideoEffects({});
    page->hide();
    // Leaving stops our own preview first. The chip shows only while idle, so its absence after
    // the return means the camera was released and not that it is live.
    ASSERT_TRUE(waitUntil([&] { return controller->phase() == Phase::idle; }));
    page->show();
    ASSERT_TRUE(waitUntil([&] { return !controller->inUseElsewhere(QStringLiteral("int")); }));
    settle();
    EXPECT_FALSE(shown("busyChip"));
    EXPECT_FALSE(find<QWidget>("effect:Center Stage"));
}

TEST_F(CameraPageTest, TheCardsToggleTheCameraBubbleAndStartARecordingWithIt) {
    bool bubble = false;
    int recordings = 0;
    // Filled through watchBubble, which the page calls, and used by toggleBubble. The page
    // therefore has to exist before anything toggles the bubble, because calling an empty
    // std::function throws.
    std::function<void()> bubbleChanged;
    CameraPage::Dependencies::Capture capture;
    capture.bubbleShown = [&] { return bubble; };
    capture.toggleBubble = [&] {
        bubble = !bubble;
        bubbleChanged();
    };
    capture.recordScreenWithYou = [&] { ++recordings; };
    capture.watchBubble = [&](QObject*, std::function<void()> changed) { bubbleChanged = std::move(changed); };
    show(true, std::move(capture));
    QStringList items;
    for (const V3SectionItem& item : page->page()->sections())
        items.append(item.id);
    EXPECT_EQ(items, (QStringList{QStringLiteral("preview"), QStringLiteral("cameras"), QStringLiteral("more")}));
    auto* card = find<CameraActionCard>("cameraBubbleCard");
    ASSERT_TRUE(card);
    EXPECT_EQ(card->title(), QStringLiteral("Camera Bubble"));
    EXPECT_FALSE(card->active());
    click("cameraBubbleCard");
    EXPECT_EQ(card->title(), QStringLiteral("Hide Camera Bubble"));
    EXPECT_TRUE(card->active());
    EXPECT_EQ(card->tile()->symbol(), QStringLiteral("person.crop.circle.badge.xmark"));
    click("recordWithYouCard");
    EXPECT_EQ(recordings, 1);
    testing::writeShot(*window, QStringLiteral("camera-page-more"));

    // With the module off the cards go; the menu still lists the section.
    controller->setEnabled(false);
    settle();
    EXPECT_FALSE(shown("cameraBubbleCard"));
    EXPECT_EQ(page->page()->sections().size(), 2);
}

TEST(CameraPageLightTest, TheLightChipReadsTheEightByEightLuminance) {
    // Both limits belong to the good range: 0.22 and 0.8 still read as good, while 0.2199 is too
    // dark and 0.8001 too bright.
    const struct {
        double level;
        const char* text;
    } cases[] = {{0.2199, "Too dark. Add light in front of you"}, {0.22, "Good light"}, {0.8, "Good light"},
                 {0.8001, "Very bright. The picture may wash out"}};
    for (const auto& c : cases)
        EXPECT_EQ(CameraPage::lightText(c.level), QString::fromUtf8(c.text)) << c.level;
    QImage white(64, 48, QImage::Format_RGB32);
    white.fill(Qt::white);
    EXPECT_NEAR(*CameraPage::measureLight(white), 1.0, 1e-9);
    // Columns 32 to 63 of 64 are made white, half of the picture. In an eight by eight grid each
    // cell is 8 columns wide, so the edge falls between two cells and the mean is 4 / 8 = 0.5; the
    // tolerance leaves room for scaling.
    QImage half(64, 48, QImage::Format_RGB32);
    half.fill(Qt::black);
    for (int y = 0; y < 48; ++y)
        for (int x = 32; x < 64; ++x)
            half.setPixelColor(x, y, Qt::white);
    EXPECT_NEAR(*CameraPage::measureLight(half), 0.5, 0.01);
    // A null image has no pixels to average, so the result is empty and not 0, which would read as
    // too dark.
    EXPECT_FALSE(CameraPage::measureLight(QImage()));
}

TEST(CameraPageDetailTest, CamerasAreTheComputersOwnAPhoneOrConnected) {
    const struct {
        // The name is enough for the computer's own camera: the second case counts as one although
        // its model is a USB path. The third is known as a phone by its model, as its name says
        // nothing, and what fits neither rule counts as connected.
        const char *name, *model, *detail;
    } cases[] = {{"FaceTime HD Camera", "", "This computer's camera"},
                 {"Integrated Camera", "usb-0000:00:14.0-5", "This computer's camera"},
                 {"Camo", "iPhone 15", "iPhone's back camera, used as a webcam"},
                 {"Logitech BRIO", "usb-2", "Connected camera"}};
    for (const auto& c : cases)
        EXPECT_EQ(CameraPage::deviceDetail(QString::fromUtf8(c.name), QString::fromUtf8(c.model), false),
                  QString::fromUtf8(c.detail))
            << c.name;
}

} // namespace
} // namespace talvorn
