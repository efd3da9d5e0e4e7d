/*
 * Covers the dock features from the geometry of the preview panel up to the settings sheet that
 * switches them. A shared fixture supplies a fake dock, icons, windows, pointer and pictures, and
 * hands them to the watch as pointers. Tests set a public field of the watch, call the matching
 * apply method, then move the pointer or send mouse events and read the panel or the requests the
 * fake window system recorded. Hovering runs on real timers, so those tests wait with a time
 * limit.
 */
#include "TALVORN/devices/devicepages/MousePage.h"
#include "TALVORN/devices/input/DockPreviewPanel.h"
#include "TALVORN/devices/input/DockWatch.h"
#include "TALVORN/devices/input/DockWindowsCard.h"
#include "TALVORN/devices/input/InputTweaksController.h"
#include "TALVORN/kit/KitPicker.h"
#include "TALVORN/kit/KitSwitch.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/kit/V3SheetFrame.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeDockIcons.h"
#include "platform/testing/FakeGlobalInput.h"
#include "platform/testing/FakeKeyGuard.h"
#include "platform/testing/FakeWindowPreviews.h"
#include "platform/testing/FakeWindowSystem.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using Edge = platform::DockPanel::Edge;
using Kind = platform::FakeWindowSystem::Request::Kind;

TEST(DockPreviewPanelTest, ThePanelSitsBesideTheIconAtTheDocksEdgeAndStaysInsideTheScreen) {
    const QRect screen(0, 0, 1440, 900);
    const QSize panel(300, 180);
    // The panel is centred on the icon, set 8 pixels off the dock side, then kept 8 pixels inside
    // the screen. For the bottom case x is 700 + 20 - 150 = 570 and y is 860 - 180 - 8 = 672. The
    // corner icon would give x = 20 - 150 = -130, which becomes 8, and the far right one gives
    // 1280, cut to 1440 - 300 - 8 = 1132.
    const struct {
        const char* name;
        QRect anchor;
        Edge edge;
        QPoint expected;
    } cases[] = {
        {"bottom: centred 8 above", {700, 860, 40, 40}, Edge::bottom, {570, 672}},
        {"top: centred 8 below", {700, 0, 40, 30}, Edge::top, {570, 38}},
        {"left: 8 right of it, centred", {0, 400, 48, 48}, Edge::left, {56, 334}},
        {"right: 8 left of it", {1392, 400, 48, 48}, Edge::right, {1084, 334}},
        {"a corner icon: 8 inside the screen", {0, 860, 40, 40}, Edge::bottom, {8, 672}},
        {"far right corner", {1420, 860, 20, 40}, Edge::bottom, {1132, 672}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DockPreviewPanel::placement(panel, c.anchor, c.edge, screen), c.expected) << c.name;
    // Larger than the screen: the far edge wins.
    EXPECT_EQ(DockPreviewPanel::placement({2000, 180}, {700, 860, 40, 40}, Edge::bottom, screen).x(), 1440 - 2000 - 8);
}

// Only the kind is filled in; tests say where a press happens by setting the fake's pointer
// beforehand.
platform::InputEvent event(platform::InputEvent::Kind kind) {
    platform::InputEvent e;
    e.kind = kind;
    return e;
}

// Each window gets a process id of its own, even two windows of one app, so windows can only be
// grouped correctly by application id.
platform::WindowDescription window(quint32 id, QString app, QRect frame, QString title = {}) {
    platform::WindowDescription w;
    w.id = id;
    w.pid = 100 + id;
    w.applicationId = app;
    w.ownerName = app == QStringLiteral("org.gnome.gedit") ? QStringLiteral("Text Editor") : app;
    w.title = title;
    w.frame = frame;
    return w;
}

// Windows 1, 2 and 4 belong to one app and window 3 to another. Windows added later lie further in
// front, which is why tests expect 2 before 1.
struct DockFixture {
    DockFixture() {
        icons.dockList = {{900, {0, 860, 1440, 40}, Edge::bottom}};
        windows.addWindow(window(1, QStringLiteral("org.gnome.gedit"), {100, 100, 800, 600}, QStringLiteral("notes.txt")));
        windows.addWindow(window(2, QStringLiteral("org.gnome.gedit"), {200, 150, 640, 480}));
        windows.addWindow(window(3, QStringLiteral("firefox"), {0, 0, 1200, 800}, QStringLiteral("News")));
        // Too small for a picture.
        windows.addWindow(window(4, QStringLiteral("org.gnome.gedit"), {0, 0, 100, 60}, QStringLiteral("Find")));
        // Icon rectangles are keyed by window id and lie 2 pixels apart: 100 to 249, 252 to 401
        // and 404 to 553. Two icons therefore lead to the same app, and window 4 has none.
        icons.iconList = {{1, {100, 865, 150, 30}}, {2, {252, 865, 150, 30}}, {3, {404, 865, 150, 30}}};
        // Only window 1 has a picture, so a test can tell a loaded thumbnail from a placeholder.
        previews.setColour(1, QColor(0x2c, 0x7b, 0xe5));
    }
    // The pointers lead into this fixture, so it must be declared before the watch that uses them
    // and outlive it. The panel is asked to show only in the test that captures an image of it.
    DockWatch::Dependencies deps(bool showPanel = false) { return {&icons, &windows, &input, &previews, showPanel}; }

    platform::FakeDockIcons icons;
    platform::FakeWindowSystem windows;
    platform::FakeGlobalInput input;
    platform::FakeWindowPreviews previews;
};

TEST(DockWatchTest, RestingOnAnIconShowsItsAppsWindowsAndLeavingOrPickingEndsIt) {
    DockFixture f;
    DockWatch watch(f.deps());
    watch.previews = true;
    watch.applyPreviews();

    // The dock spans y 860 to 899, so this point is inside it but left of the first icon at x 100.
    // The next point is the reverse: its x falls on an icon while its y is far above the dock.
    EXPECT_FALSE(watch.itemAt({50, 880})) << "the dock, between icons";
    EXPECT_FALSE(watch.itemAt({150, 500})) << "not in a dock";
    const auto item = watch.itemAt({300, 880});
    ASSERT_TRUE(item);
    EXPECT_EQ(item->applicationId, QStringLiteral("org.gnome.gedit"));
    EXPECT_EQ(item->frame, QRect(252, 865, 150, 30));

    // The fake's pointer and the watch are given the same point, so that a later reading of the
    // pointer agrees with the move just reported.
    const auto hover = [&](QPoint point) {
        f.input.setPointer(point);
        watch.pointerAt(point);
    };
    hover({300, 880});
    EXPECT_FALSE(watch.shownItem()) << "not before the pointer rests";
    ASSERT_TRUE(testing::waitUntil([&] { return watch.shownItem().has_value(); }, 1000));
    DockPreviewPanel* panel = watch.panel();
    ASSERT_TRUE(panel);
    // The two windows big enough for a picture, front to back as the window system lists them.
    ASSERT_EQ(panel->windows().size(), 2);
    EXPECT_EQ(panel->windows()[0].id, 2u);
    EXPECT_EQ(panel->windows()[1].title, QStringLiteral("notes.txt"));
    // One keep is held while the panel is up, and the count must be back to 0 once the pointer has
    // left, or picture taking would go on for a hidden panel.
    EXPECT_EQ(f.previews.keeping(), 1);
    ASSERT_TRUE(testing::waitUntil([&] { return panel->thumbnails().contains(1); }, 1000));
    EXPECT_FALSE(panel->thumbnails().contains(2)) << "a window without a picture keeps the placeholder";

    // To the next icon: quicker.
    hover({450, 880});
    // The shown item may be empty in between, so it is checked before its application id is read.
    ASSERT_TRUE(testing::waitUntil([&] { return watch.shownItem() && watch.shownItem()->applicationId == QStringLiteral("firefox"); },
                                   int(DockWatch::nextHoverDelay.count()) + 1500));

    // Away from icon and panel: the panel goes within a track interval.
    hover({700, 300});
    // The panel is hidden here, not destroyed: the same pointer is used again below when the
    // pointer returns to an icon.
    ASSERT_TRUE(testing::waitUntil([&] { return !panel->isPresented(); }, 1000));
    EXPECT_FALSE(watch.shownItem());
    EXPECT_EQ(f.previews.keeping(), 0);

    // A tile brings its window forward and closes the panel.
    hover({150, 880});
    ASSERT_TRUE(testing::waitUntil([&] { return panel->isPresented(); }, 1000));
    // The list runs front to back as 2, 1, so the second tile is window 1, the one whose
    // activation is expected.
    panel->pick(panel->windows()[1]);
    EXPECT_FALSE(panel->isPresented());
    ASSERT_FALSE(f.windows.requests().isEmpty());
    EXPECT_EQ(f.windows.requests().back().kind, Kind::activate);
    EXPECT_EQ(f.windows.requests().back().window, 1u);

    // Switched off: nothing follows the pointer.
    watch.previews = false;
    watch.applyPreviews();
    hover({450, 880});
    // Waits longer than the first hover delay, so a panel that was still going to open would have
    // done so by now.
    QTest::qWait(int(DockWatch::firstHoverDelay.count()) + 100);
    EXPECT_FALSE(panel->isPresented());
}

TEST(DockWatchTest, AClickOnTheIconOfTheAppInFrontMinimizesItsWindowsOnly) {
    DockFixture f;
    DockWatch watch(f.deps());
    watch.clickAction = DockClickAction::minimize;
    watch.applyClickAction();
    using E = platform::InputEvent;

    // Another app's icon: nothing.
    f.windows.setActiveWindow(3);
    f.input.setPointer({300, 880});
    f.input.send(event(E::Kind::leftMouseDown));
    f.input.send(event(E::Kind::leftMouseUp));
    EXPECT_TRUE(f.windows.requests().isEmpty());

    // Its own icon: every window of it.
    f.windows.setActiveWindow(1);
    f.input.send(event(E::Kind::leftMouseDown));
    f.input.send(event(E::Kind::leftMouseUp));
    QList<quint32> minimized;
    for (const auto& request : f.windows.requests())
        if (request.kind == Kind::minimize)
            minimized.append(request.window);
    // Window 4 is included although it is too small for a preview and has no icon: the size limit
    // applies to pictures only, and minimizing takes the app's windows front to back.
    EXPECT_EQ(minimized, (QList<quint32>{4, 2, 1}));

    // Off: no monitor.
    watch.clickAction = DockClickAction::off;
    watch.applyClickAction();
    const auto before = f.windows.requests().size();
    f.input.send(event(E::Kind::leftMouseDown));
    f.input.send(event(E::Kind::leftMouseUp));
    EXPECT_EQ(f.windows.requests().size(), before);
}

TEST(DockWatchTest, ADesktopWhoseDockPublishesNoIconsIsSaidToBeUnsupported) {
    DockFixture f;
    DockWatch watch(f.deps());
    EXPECT_EQ(watch.problem(), std::nullopt);
    // The two causes are told apart in steps. With a dock but no icons the message is about
    // missing icon positions; once the dock is gone too, the message says that none is running.
    f.icons.iconList.clear();
    ASSERT_TRUE(watch.problem());
    EXPECT_TRUE(watch.problem()->contains(QStringLiteral("doesn't tell where it draws each app's icon")));
    f.icons.dockList.clear();
    EXPECT_TRUE(watch.problem()->startsWith(QStringLiteral("No dock or taskbar is running")));
    // All pointers are null here, and problem() must still give an answer.
    DockWatch none({});
    EXPECT_TRUE(none.problem());
}

TEST(DockWatchTest, TheDockSheetEditsPreviewsTheClickAndTheAppsThatQuitAndSaysWhenTheDockCantBeFollowed) {
    DockFixture f;
    platform::FakeDefaults defaults;
    platform::FakeKeyGuard guard;
    // Declared before the controller because the quitOnClose callback writes to it by reference.
    QSet<QString> quitting;
    InputTweaksController controller({.defaults = defaults,
                                      .guard = &guard,
                                      .frontApplication = {},
                                      .applicationName = {},
                                      .showHintPanel = false,
                                      .dockIcons = &f.icons,
                                      .windowSystem = &f.windows,
                                      .globalInput = &f.input,
                                      .windowPreviews = &f.previews,
                                      .quitOnClose = [&](const QSet<QString>& apps) { quitting = apps; }});
    MousePage page({controller, defaults,
                    [] {
                        return QList<MousePage::RunningApp>{{QStringLiteral("talvorn"), QStringLiteral("TALVORN")},
                                                            {QStringLiteral("firefox"), QStringLiteral("Firefox")},
                                                            {QStringLiteral("org.gnome.gedit"), QStringLiteral("Text Editor")}};
                    },
                    [](const QString& id) { return id == QStringLiteral("firefox") ? QStringLiteral("Firefox") : id; }});
    page.resize(720, 900);
    page.show();
    page.showSheet(QStringLiteral("dock"));
    auto* card = page.findChild<DockWindowsCard*>();
    ASSERT_TRUE(card);
    // isVisibleTo() tells whether the notice would show along with its card, so the result does
    // not depend on the window really being on screen.
    EXPECT_FALSE(card->notice()->isVisibleTo(card));

    QList<V3OptionRow*> rows = card->findChildren<V3OptionRow*>();
    ASSERT_EQ(rows.size(), 2);
    QTest::mouseClick(rows[0]->findChild<KitSwitch*>(), Qt::LeftButton);
    EXPECT_TRUE(controller.preferences().dockPreviews);
    EXPECT_TRUE(controller.dockWatch().previews);
    // The picker's signal is emitted directly, without opening its menu. Index 2 stands for
    // minimizing, and the choice must reach both the saved preferences and the running watch.
    emit static_cast<KitPicker*>(rows[1]->control())->activated(2);
    EXPECT_EQ(controller.preferences().dockClick, DockClickAction::minimize);
    EXPECT_EQ(controller.dockWatch().clickAction, DockClickAction::minimize);

    // TALVORN itself is never offered; the chosen app is handed to the watch that quits it.
    QMenu* menu = card->fillAddMenu();
    QStringList offered;
    for (QAction* action : menu->actions())
        offered.append(action->text());
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Firefox"), QStringLiteral("Text Editor")}));
    menu->actions().front()->trigger();
    EXPECT_EQ(quitting, QSet<QString>{QStringLiteral("firefox")});
    testing::writeShot(*page.page().sheetFrame(), QStringLiteral("mouse-dock-sheet"));

    // A dock that publishes nothing: the sheet says so while a dock setting is on.
    f.icons.iconList.clear();
    emit static_cast<KitPicker*>(rows[1]->control())->activated(1);
    EXPECT_TRUE(card->notice()->isVisibleTo(card));
    EXPECT_TRUE(card->notice()->text().contains(QStringLiteral("can't follow it")));
}

TEST(DockPreviewPanelTest, ThePreviewsShowAPictureOrThePlaceholderAndEveryTitle) {
    DockFixture f;
    // A third large window of the same app, untitled but with a picture. The app now has three
    // windows to show, 5, 2 and 1 from front to back, and two of them have pictures.
    f.windows.addWindow(window(5, QStringLiteral("org.gnome.gedit"), {300, 200, 900, 500}));
    f.previews.setColour(5, QColor(0xe5, 0x8b, 0x2c));
    DockWatch watch(f.deps(true));
    watch.previews = true;
    watch.applyPreviews();
    f.input.setPointer({300, 880});
    watch.pointerAt({300, 880});
    // panel() may still be null before the first showing, so it is tested first. The wait ends at
    // two thumbnails, not three, because window 2 has no picture to deliver.
    ASSERT_TRUE(testing::waitUntil([&] { return watch.panel() && watch.panel()->thumbnails().size() == 2; }, 2000));
    DockPreviewPanel* panel = watch.panel();
    const QList<QAbstractButton*> tiles = panel->findChildren<QAbstractButton*>();
    ASSERT_EQ(tiles.size(), 3);
    // The middle tile belongs to window 2, which has no title and so falls back to a general name.
    EXPECT_EQ(tiles[1]->accessibleName(), QStringLiteral("Window")) << "an untitled window";
    QTest::qWait(50);
    testing::writeShot(*panel, QStringLiteral("dock-previews"));
}

} // namespace
} // namespace talvorn
