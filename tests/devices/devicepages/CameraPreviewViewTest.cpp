/*
 * Drives the camera preview view with clicks and key presses, then checks its widgets, the
 * controller behind them and the exported file. A fake camera system supplies the device, the
 * permission and the frames, so no hardware is needed. Views opened in one test share one
 * controller, so a change made through one view, or straight on the controller, has to show up in
 * the widgets. Tests call open(), setEnabled(true) and check() before goLive(), which requires an
 * enabled start button. Widgets are looked up by object name, so renaming one in the view breaks
 * the lookups here.
 */
#include "TALVORN/devices/devicepages/CameraPreviewView.h"

#include "../camera/CameraFixtures.h"
#include "TALVORN/capture/screenshots/ScreenshotEngine.h"
#include "TALVORN/devices/camera/CameraController.h"
#include "TALVORN/devices/camera/CameraSnapshotRenderer.h"
#include "TALVORN/devices/devicepages/CameraPicture.h"
#include "TALVORN/output/FileOpsLinux.h"
#include "TALVORN/kit/KitPicker.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/KitTextField.h"
#include "TALVORN/kit/V2Empty.h"

#include <QCheckBox>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using testing::camera;
using testing::waitUntil;
using Phase = CameraController::Phase;

class CameraPreviewViewTest : public ::testing::Test {
protected:
    CameraPreviewViewTest() {
        system.setCameras({camera("cam", "Logitech Webcam C920", "usb-0000:00:14.0-2")});
        controller = testing::viewController(system, clock);
    }
    // The views go first because they hold a reference to the controller and callbacks into this
    // fixture. Left to member order, folder and revealed would be destroyed before the windows
    // whose callbacks use them.
    ~CameraPreviewViewTest() override {
        windows.clear();
        controller.reset();
    }

    // A view in a window of its own, shown; the controller's first check done.
    CameraPreviewView& open() {
        auto& window = windows.emplace_back(std::make_unique<QWidget>());
        auto* layout = new QVBoxLayout(window.get());
        // The first callback records the path to reveal, the second answers the folder choice with
        // the temporary folder. The layout makes the window the view's parent, so the returned
        // reference lasts as long as the entry in windows.
        auto* view = new CameraPreviewView({*controller, [this](const QString& path) { revealed = path; },
                                            [this] { return folder.path(); }});
        layout->addWidget(view);
        window->resize(760, 1100);
        window->show();
        return *view;
    }
    // A failed ASSERT leaves this helper only, not the calling test, which then runs on and may
    // report follow-up failures.
    void check(bool requestingAccess = false) {
        ASSERT_TRUE(controller->refresh(requestingAccess));
        ASSERT_TRUE(waitUntil([&] { return !controller->isChecking(); })) << "the check did not end";
        settle();
    }
    // The condition is never true, so the wait always runs to its limit. The result is ignored:
    // this just gives pending updates time to reach the widgets.
    static void settle() { waitUntil([] { return false; }, 50); }
    // Searches all descendants by object name and type and gives null when nothing fits. shown()
    // turns null into false; the other callers use the pointer unchecked.
    template <typename T>
    static T* find(const QWidget& view, const char* name) {
        return view.findChild<T*>(QString::fromLatin1(name));
    }
    // Asks whether the widget would be visible if the view were, so a hidden window does not
    // matter. A missing widget counts as not shown.
    static bool shown(const QWidget& view, const char* name) {
        QWidget* widget = find<QWidget>(view, name);
        return widget && widget->isVisibleTo(&view);
    }
    static bool enabled(const QWidget& view, const char* name) { return find<QWidget>(view, name)->isEnabled(); }
    void goLive(CameraPreviewView& view) {
        ASSERT_TRUE(enabled(view, "startPreview"));
        QTest::mouseClick(find<QAbstractButton>(view, "startPreview"), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return system.live(); })) << "the camera did not open";
        // A frame is sent on every poll, not once, so the wait does not depend on the controller
        // taking the very first one. The 1280 × 720 size comes back in the snapshot headline.
        ASSERT_TRUE(waitUntil([&] {
            system.deliver(1280, 720, QColor(120, 140, 160));
            return controller->phase() == Phase::previewing;
        })) << "no live picture";
        settle();
    }

    testing::VirtualClock clock;
    platform::FakeCameraSystem system;
    // Declared after the clock and the system it is built from, so both outlive it.
    std::unique_ptr<CameraController> controller;
    std::vector<std::unique_ptr<QWidget>> windows;
    QTemporaryDir folder;
    QString revealed;
};

TEST_F(CameraPreviewViewTest, TheAccessRowFollowsThePermission) {
    const struct {
        platform::CameraAuthorization authorization;
        const char* label;
        bool row, requestEnabled, hint;
    } cases[] = {
        {platform::CameraAuthorization::granted, "Camera Access: Allowed", false, false, false},
        {platform::CameraAuthorization::notDetermined, "Camera Access: Not Requested", true, true, false},
        {platform::CameraAuthorization::denied, "Camera Access: Denied", true, false, true},
        {platform::CameraAuthorization::restricted, "Camera Access: Restricted by This Computer", true, false, false},
    };
    CameraPreviewView& view = open();
    EXPECT_FALSE(shown(view, "previewWaiting")) << "off: the off panel only";
    controller->setEnabled(true);
    for (const auto& c : cases) {
        // Kept undetermined when asked, so the case reads what it set.
        system.setAuthorization(c.authorization, c.authorization);
        check();
        EXPECT_EQ(find<KitText>(view, "cameraAccessLabel")->text(), QString::fromUtf8(c.label));
        EXPECT_EQ(shown(view, "requestCameraAccess"), c.row) << c.label;
        // The button's state matters only while its row is shown, so requestEnabled in the granted
        // case is not read.
        if (c.row) {
            EXPECT_EQ(enabled(view, "requestCameraAccess"), c.requestEnabled) << c.label;
        }
        EXPECT_EQ(shown(view, "cameraDeniedHint"), c.hint) << c.label;
    }
}

TEST_F(CameraPreviewViewTest, ALivePreviewLocksThePickerAndCtrlPeriodStopsIt) {
    CameraPreviewView& view = open();
    controller->setEnabled(true);
    check();
    EXPECT_EQ(find<KitPicker>(view, "cameraPicker")->currentText(), QStringLiteral("Logitech Webcam C920"));
    EXPECT_EQ(find<QLabel>(view, "cameraDeviceLine")->text(), QStringLiteral("Logitech Webcam C920 · usb-0000:00:14.0-2"));
    EXPECT_EQ(find<KitText>(view, "cameraPhase")->text(), QStringLiteral("Stopped"));
    EXPECT_FALSE(enabled(view, "stopPreview"));
    EXPECT_TRUE(find<V2Empty>(view, "previewWaiting")->textView()->text().startsWith(QStringLiteral("Camera Is Stopped")));

    goLive(view);
    EXPECT_FALSE(enabled(view, "cameraPicker"));
    EXPECT_FALSE(enabled(view, "refreshCameras"));
    EXPECT_TRUE(enabled(view, "stopPreview"));
    EXPECT_EQ(find<KitText>(view, "cameraPhase")->text(), QStringLiteral("Live Preview"));
    auto* live = find<CameraPicture>(view, "livePreview");
    EXPECT_TRUE(live->isVisibleTo(&view));
    EXPECT_TRUE(live->mirrored()) << "mirrored by default";
    QTest::mouseClick(find<QCheckBox>(view, "mirror"), Qt::LeftButton);
    // No settle() comes between the click and these checks, so both the controller and the picture
    // have to change within the click itself.
    EXPECT_FALSE(controller->mirrored());
    EXPECT_FALSE(live->mirrored()) << "the toggle changes the live picture at once";
    testing::writeShot(*view.window(), QStringLiteral("camera-preview-section"));

    // The key is sent to the mirror checkbox, so the shortcut has to work from another child of
    // the view and not just from the stop button.
    QTest::keyClick(find<QWidget>(view, "mirror"), Qt::Key_Period, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return controller->phase() == Phase::idle; })) << "Ctrl+. did not stop the preview";
    EXPECT_EQ(*controller->message(), QStringLiteral("Camera stopped."));
    settle();
    EXPECT_EQ(find<QLabel>(view, "cameraMessage")->text(), QStringLiteral("Camera stopped."));
}

TEST_F(CameraPreviewViewTest, OnlyTheViewThatStartedThePreviewStopsItWhenItLeaves) {
    CameraPreviewView& first = open();
    CameraPreviewView& second = open();
    controller->setEnabled(true);
    check();
    goLive(first);

    // Minimizing the second window and hiding its view are two separate ways of leaving; neither
    // may end a preview that the first view started.
    windows[1]->setWindowState(Qt::WindowMinimized);
    second.hide();
    settle();
    EXPECT_EQ(controller->phase(), Phase::previewing) << "another view leaving keeps the preview";

    // Taken out of its window while the window stays open.
    first.setParent(nullptr);
    ASSERT_TRUE(waitUntil([&] { return controller->phase() == Phase::idle; })) << "the starter left";
    EXPECT_EQ(*controller->message(), QStringLiteral("The camera preview was closed. The camera has stopped."));
    // Without a parent the view is no longer deleted with its window, so the test owns it. It has
    // to go while the controller still exists.
    delete &first;
}

TEST_F(CameraPreviewViewTest, ASnapshotIsNamedCheckedAndExportedIntoTheChosenFolder) {
    CameraPreviewView& view = open();
    controller->setEnabled(true);
    check();
    EXPECT_FALSE(shown(view, "snapshotHeadline"));
    goLive(view);
    QTest::mouseClick(find<QAbstractButton>(view, "takeSnapshot"), Qt::LeftButton);
    // The snapshot can be present while work on it is still under way, so both conditions are
    // awaited before the widgets are read.
    ASSERT_TRUE(waitUntil([&] { return controller->snapshot().has_value() && !controller->isSaving(); }));
    settle();
    EXPECT_EQ(find<KitText>(view, "snapshotHeadline")->text(), QStringLiteral("Snapshot · 1280 × 720 pixels"));
    EXPECT_TRUE(shown(view, "snapshotPicture"));
    EXPECT_EQ(find<QLabel>(view, "snapshotDestination")->text(), QStringLiteral("No destination selected"));
    EXPECT_FALSE(enabled(view, "exportPNG"));

    QTest::mouseClick(find<QAbstractButton>(view, "chooseDestination"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return controller->destination().has_value() && !controller->isSaving(); }));
    settle();
    EXPECT_EQ(find<QLabel>(view, "snapshotDestination")->text(), controller->destination()->path);

    auto* name = find<KitTextField>(view, "snapshotName");
    // Selecting all makes the typed text replace the name in the field instead of adding to it.
    name->selectAll();
    // The slash makes this a path, not a single file name. The problem text has to appear and
    // export has to stay off although a destination is already chosen.
    QTest::keyClicks(name, QStringLiteral("a/b.png"));
    EXPECT_TRUE(shown(view, "snapshotNameProblem"));
    EXPECT_TRUE(find<KitText>(view, "snapshotNameProblem")->text().startsWith(QStringLiteral("Use one new PNG file name")));
    EXPECT_FALSE(enabled(view, "exportPNG")) << "a rejected name exports nothing";
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Me.png"));
    EXPECT_FALSE(shown(view, "snapshotNameProblem"));
    ASSERT_TRUE(enabled(view, "exportPNG"));
    QTest::mouseClick(find<QAbstractButton>(view, "exportPNG"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return controller->output().has_value(); })) << controller->message()->toStdString();
    settle();
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("Me.png"))));
    EXPECT_EQ(find<QLabel>(view, "exportedName")->text(), QStringLiteral("Exported: Me.png"));
    QTest::mouseClick(find<QAbstractButton>(view, "showExported"), Qt::LeftButton);
    EXPECT_EQ(revealed, folder.filePath(QStringLiteral("Me.png")));
}

} // namespace
} // namespace talvorn
