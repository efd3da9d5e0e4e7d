/*
 * Runs the mirror tab with a CameraController on a fake camera system and a virtual clock, so no
 * real camera is needed. A test sets what the system reports, lets the controller check it, and
 * then reads the tab's content, the controller's phase and the owner of the preview. A preview
 * belongs to the id of the view that started it, which decides whether it stops when the tab goes
 * away. The controller finishes checks, starts and stops later, so the tests wait for those
 * results.
 */
#include "TALVORN/island/views/IslandMirrorTab.h"

#include "TALVORN/island/views/IslandButton.h"
#include "TALVORN/island/views/IslandEmptyCard.h"
#include "tests/devices/camera/CameraFixtures.h"

#include <QTest>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using testing::camera;
using testing::waitUntil;
using Content = IslandMirrorTab::Content;
using Phase = CameraController::Phase;
using Authorization = platform::CameraAuthorization;

// Every test starts with one camera, "cam", and a new controller that is still switched off and
// knows no cameras.
class IslandMirrorTabTest : public ::testing::Test {
protected:
    IslandMirrorTabTest() { system.setCameras({camera("cam", "Webcam")}); }

    // The module on and its first check done.
    void checked() {
        // Passing false keeps the check silent: access that was not decided before is still
        // undecided afterwards. A failed ASSERT leaves this helper but not the test that called
        // it.
        controller->setEnabled(true);
        ASSERT_TRUE(controller->refresh(false));
        ASSERT_TRUE(waitUntil([&] { return !controller->isChecking(); })) << "the check did not end";
    }
    QString cardText(const IslandMirrorTab& tab) {
        // The cast gives null while the tab shows something other than a card, and the empty
        // string returned then matches no expected text.
        auto* card = dynamic_cast<IslandEmptyCard*>(tab.shown());
        return card ? card->text() : QString();
    }

    // The clock and the system are declared before the controller built from them, so they are
    // created first and destroyed last.
    testing::VirtualClock clock;
    platform::FakeCameraSystem system;
    std::unique_ptr<CameraController> controller = testing::viewController(system, clock);
    int turnedOn = 0;
};

TEST_F(IslandMirrorTabTest, EachAccessStateHasItsCardAndTheModuleSwitchComesFirst) {
    struct Case {
        const char* name;
        Authorization authorization;
        bool enabled;
        Content content;
        const char* text;
        bool button;
    };
    // The first row is denied as well as off and has to show the switch, which proves the order of
    // the two checks. Off and not asked share their text, so the content value tells them apart.
    // Denied and restricted share one card, without a button.
    const Case cases[] = {
        {"off, even though denied", Authorization::denied, false, Content::turnOn, "A quick look at yourself before a call.", true},
        {"denied", Authorization::denied, true, Content::denied, "Camera access is off for TALVORN.", false},
        {"restricted", Authorization::restricted, true, Content::denied, "Camera access is off for TALVORN.", false},
        {"not asked", Authorization::notDetermined, true, Content::allow, "A quick look at yourself before a call.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        system.setAuthorization(c.authorization);
        // A new controller for each row, so no switch or permission carries over. The tab lives
        // inside the loop body and is gone before the next row replaces the controller it refers
        // to.
        controller = testing::viewController(system, clock);
        if (c.enabled)
            checked();
        IslandMirrorTab tab(*controller, [this] { ++turnedOn; });
        EXPECT_EQ(tab.content(), c.content);
        EXPECT_EQ(cardText(tab), QString::fromUtf8(c.text));
        auto* card = dynamic_cast<IslandEmptyCard*>(tab.shown());
        ASSERT_TRUE(card);
        EXPECT_EQ(card->button() != nullptr, c.button);
    }

    // "Turn On Camera" calls the switch; "Allow Camera…" asks for access, and the answer shows the picture.
    controller = testing::viewController(system, clock);
    IslandMirrorTab off(*controller, [this] { ++turnedOn; });
    // The callback here only counts, so the click leaves the module off; checked() turns it on
    // further down.
    dynamic_cast<IslandEmptyCard*>(off.shown())->button()->click();
    EXPECT_EQ(turnedOn, 1);

    // The first value is the access now, the second the answer once it is asked for.
    system.setAuthorization(Authorization::notDetermined, Authorization::granted);
    checked();
    // The same tab has moved from the switch to the access card by following the controller,
    // without being built again.
    ASSERT_EQ(off.content(), Content::allow);
    dynamic_cast<IslandEmptyCard*>(off.shown())->button()->click();
    ASSERT_TRUE(waitUntil([&] { return off.content() == Content::preview; })) << "access was not asked for";
    EXPECT_EQ(controller->permission(), CameraAccess::granted);
}

TEST_F(IslandMirrorTabTest, OpeningWithNoCamerasKnownChecksSilentlyAndStartsAMirroredPicture) {
    controller->setEnabled(true);
    // The camera exists in the system but the controller has not looked yet, so the check has to
    // come from showing the tab.
    ASSERT_TRUE(controller->devices().empty());
    IslandMirrorTab tab(*controller, {});
    tab.resize(400, IslandMirrorTab::previewHeight);
    tab.show();
    ASSERT_TRUE(tab.isVisible());
    // The check found the camera and granted access: the tab chose it and started without another click.
    ASSERT_TRUE(waitUntil([&] { return controller->phase() == Phase::starting; })) << "the preview did not start";
    EXPECT_EQ(system.requests(), 0) << "the silent check asked for access";
    EXPECT_EQ(controller->selectedID(), QStringLiteral("cam"));
    EXPECT_EQ(controller->owner(), tab.viewID());
    EXPECT_EQ(tab.content(), Content::preview);
    EXPECT_EQ(tab.previewCaption(), QStringLiteral("Starting the camera…"));

    // The camera sees red on its left and blue on its right; the mirror shows them the other way round.
    QImage seen(64, 36, QImage::Format_RGB32);
    seen.fill(Qt::red);
    for (int y = 0; y < seen.height(); ++y)
        for (int x = seen.width() / 2; x < seen.width(); ++x)
            seen.setPixelColor(x, y, Qt::blue);
    // A picture is offered on every try, as the system may not take one yet, and the wait goes on
    // until the controller holds the frame.
    ASSERT_TRUE(waitUntil([&] { return system.deliver(seen) && controller->frame().has_value(); })) << "no live picture";
    // Drawn on nothing, so the rounded-off corners stay empty.
    QImage shown(tab.shown()->size(), QImage::Format_ARGB32_Premultiplied);
    shown.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground leaves out the widget's own background, which
    // would otherwise fill the corners.
    tab.shown()->render(&shown, {}, {}, QWidget::DrawChildren);
    testing::writeShot(tab, QStringLiteral("island-mirror"));
    const int middle = shown.height() / 2;
    // A quarter in from the left lies in the half the camera sees as red, so blue here means the
    // picture was flipped.
    EXPECT_GT(shown.pixelColor(shown.width() / 4, middle).blue(), 200);
    EXPECT_LT(shown.pixelColor(shown.width() / 4, middle).red(), 60);
    EXPECT_GT(shown.pixelColor(shown.width() * 3 / 4, middle).red(), 200);
    EXPECT_EQ(shown.pixelColor(1, 1).alpha(), 0) << "the corners are not rounded off";

    // Leaving the screen stops the preview the tab started.
    tab.hide();
    // The tab gives up its id at once, while the camera takes until the wait below to stop.
    EXPECT_FALSE(controller->hasView(tab.viewID()));
    ASSERT_TRUE(waitUntil([&] { return controller->phase() == Phase::idle; })) << "the camera was not released";
    EXPECT_EQ(*controller->message(), QStringLiteral("The camera preview was closed. The camera has stopped."));
}

TEST_F(IslandMirrorTabTest, APreviewAnotherViewOwnsOutlivesTheTabButTheTabsOwnStopsWithItsWindow) {
    checked();
    // An id is all the controller needs to know a view by, so no second widget is built.
    const QUuid page = QUuid::createUuid();
    controller->addView(page);
    ASSERT_TRUE(controller->startPreview(page));
    {
        IslandMirrorTab tab(*controller, {});
        tab.show();
        ASSERT_TRUE(tab.isVisible());
        EXPECT_EQ(controller->owner(), page) << "the tab took over a running preview";
        // The tab leaves twice, hidden here and destroyed at the end of the block, and neither may
        // end the page's preview.
        tab.hide();
    }
    EXPECT_EQ(controller->owner(), page);
    EXPECT_NE(controller->phase(), Phase::idle);
    controller->viewClosed(page);
    // The camera has to be idle before the next part, or the new tab would find a running preview
    // and not start its own.
    ASSERT_TRUE(waitUntil([&] { return controller->phase() == Phase::idle; })) << "the camera was not released";

    // Inside a window: closing the window stops the tab's own preview.
    QWidget window;
    // The window owns the tab as its child and deletes it at the end of the test, while the
    // fixture's controller still exists.
    auto* tab = new IslandMirrorTab(*controller, {}, &window);
    window.resize(400, 240);
    window.show();
    ASSERT_TRUE(window.isVisible());
    ASSERT_TRUE(waitUntil([&] { return controller->owner() == tab->viewID(); })) << "the tab did not start its preview";
    // Closing hides the window and the tab with it but deletes neither, so the preview has to stop
    // without the tab's destructor.
    window.close();
    ASSERT_TRUE(waitUntil([&] { return controller->phase() == Phase::idle; })) << "closing the window left the camera on";
}

} // namespace
} // namespace talvorn
