/*
 * Drives the windows page and its snapping section against a fake desktop and a fake set of
 * running applications, then checks both what the widgets show and what reached the desktop. A
 * test first arranges the fakes and saved settings, then calls build() for the model, and then
 * hands that model to a page or a section. Later changes are made on the fake desktop, the router
 * or the model, and the widgets are expected to follow. Work that finishes later needs the event
 * loop to turn, so those tests loop with a limit or call settle() before they check.
 */
#include "TALVORN/shell/tools/ToolDependencies.h"
#include "TALVORN/kit/V2BigChoice.h"
#include "TALVORN/kit/V3Page.h"
#include "TALVORN/kit/V3Section.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/kit/KitPicker.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/shell/mainwindow/DestinationPageRow.h"
#include "TALVORN/shell/mainwindow/NavigationRouter.h"
#include "TALVORN/windows/pages/WindowSnappingSection.h"
#include "TALVORN/windows/pages/WindowsPageV2.h"
#include "tests/windows/pages/WindowPagesTestSupport.h"

#include "platform/windows/WindowManagerTiling.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <algorithm>
#include <unistd.h>

namespace talvorn::testing {
namespace {

class WindowsPageTest : public WindowPagesTest {
protected:
    // The page is built from the model and the fixture's router, so declare the model before the
    // page in a test: locals go in reverse order, and the page is then destroyed first. The fixed
    // size keeps the written shots comparable between runs.
    std::unique_ptr<WindowsPageV2> makePage(AppModel& model) {
        auto page = std::make_unique<WindowsPageV2>(windowPageDependencies(model, router));
        page->resize(1000, 1400);
        page->show();
        return page;
    }

    // Lives in the fixture, so it outlasts a page made in a test body. The tests that build a
    // snapping section directly use the model's own router instead.
    NavigationRouter router;
};

TEST_F(WindowsPageTest, IsInThePageTable) {
    EXPECT_TRUE(hasDestinationPage(TalvornDestination::windows));
}

TEST_F(WindowsPageTest, WithWindowManagementOffOnlyTheArrangeSectionShows) {
    // Saved ahead of build(), so that the model starts with nothing enabled.
    saveEnabled({});
    const auto model = build();
    const auto page = makePage(*model);
    EXPECT_TRUE(page->arrangeSection()->isVisibleTo(page.get()));
    EXPECT_FALSE(page->snapSection()->isVisibleTo(page.get()));
    EXPECT_FALSE(page->workspacesSection()->isVisibleTo(page.get()));
    EXPECT_TRUE(page->layoutChoices().isEmpty());
    // sections() is static and knows nothing of this page, so the count stays 8 while the page
    // hides its sections.
    EXPECT_EQ(WindowsPageV2::sections().size(), 8) << "the menu keeps its entries";
    writeShot(*page, QStringLiteral("windows-page-off"));
}

TEST_F(WindowsPageTest, ArrangesTheTargetWindowWithOneClick) {
    const auto model = build();
    const auto page = makePage(*model);
    ASSERT_TRUE(page->windowsReady());
    EXPECT_TRUE(page->snapSection()->isVisibleTo(page.get()));
    EXPECT_TRUE(page->workspacesSection()->isVisibleTo(page.get()));
    ASSERT_EQ(page->layoutChoices().size(), 10);
    ASSERT_TRUE(page->target());
    EXPECT_EQ(page->target()->windowID, 3u) << "the front window first";
    writeShot(*page, QStringLiteral("windows-page"));

    // Picks window 1 although 3 is in front, so the frame checked below shows that the click acts
    // on the pick and not on the front window.
    page->setTargetID(1);
    EXPECT_EQ(page->target()->windowID, 1u);
    static_cast<QAbstractButton*>(page->layoutChoices()[0])->click();
    EXPECT_TRUE(page->isBusy());
    // Each turn moves the desktop's time on by 50 ms and gives the event loop 5 ms of real time;
    // both are needed for the arranging to end. The limit is 100 turns, or 5 seconds of desktop
    // time, and the check after the loop fails if that was not enough.
    for (int i = 0; i < 100 && page->isBusy(); ++i) {
        desktop->advance(std::chrono::milliseconds(50));
        QTest::qWait(5);
    }
    EXPECT_FALSE(page->isBusy());
    // The frame covers x 0 to 720 and y 25 to 25 + 875 = 900.
    EXPECT_EQ(desktop->window(1)->frame, QRect(0, 25, 720, 875));
    ASSERT_TRUE(model->windowManagementFeedback());

    // The picked window closes: the first window becomes the target again.
    desktop->removeWindow(1);
    // Makes the model read the list again, now without window 1, so the pick no longer names a
    // listed window.
    model->refreshVisibleWindows();
    EXPECT_EQ(page->target()->windowID, 3u);
}

// The page acts on the window the user last went to, as the window manager names it, not on the
// topmost of its list: icewm focuses a window a pager asks for without raising it.
TEST_F(WindowsPageTest, TheTargetFollowsTheFocusedWindowOfAnotherApplication) {
    desktop->setActiveWindow(3);
    const auto model = build();
    const auto page = makePage(*model);
    ASSERT_TRUE(page->target());
    EXPECT_EQ(page->target()->windowID, 3u);

    // From here on the target has to follow the focus by itself: the test does not refresh the
    // model's list between a focus change and its check.
    desktop->setActiveWindow(2); // behind 3 in the stacking list
    EXPECT_EQ(page->target()->windowID, 2u);

    page->setTargetID(1);
    EXPECT_EQ(page->target()->windowID, 1u) << "a pick holds while the focus stays";
    desktop->setActiveWindow(3);
    EXPECT_EQ(page->target()->windowID, 3u) << "going to another window drops the pick";

    // A window opened after the list was read is read in when it takes the focus.
    addWindow(4, otherProcessPid(300), QStringLiteral("org.example.Tk"), QStringLiteral("TkFixed96"), QRect(10, 10, 96, 96));
    desktop->setActiveWindow(4);
    EXPECT_EQ(page->target()->windowID, 4u);

    // This application's own window taking the focus (the user clicks the page) changes nothing.
    addWindow(5, qint64(QCoreApplication::applicationPid()), QStringLiteral("TALVORN"), QStringLiteral("TALVORN"),
              QRect(0, 0, 100, 100));
    desktop->setActiveWindow(5);
    // The target stays on 4, the last window of another application, and does not fall back to the
    // front of the list.
    EXPECT_EQ(page->target()->windowID, 4u);
}

TEST_F(WindowsPageTest, ARouterRequestForTheOptionsSheetOpensItAndIsCleared) {
    const auto model = build();
    const auto page = makePage(*model);
    // The checks come straight after the request with no turn of the event loop, so the page has
    // to open the sheet and clear the request within this call.
    router.setRequestedSheet(QStringLiteral("options"));
    ASSERT_TRUE(page->page()->sheet());
    EXPECT_EQ(page->page()->sheet()->title, QStringLiteral("Snapping & Regions"));
    EXPECT_FALSE(router.requestedSheet());
    router.setRequestedSheet(QStringLiteral("regions"));
    EXPECT_EQ(router.requestedSheet(), QStringLiteral("regions")) << "a sheet the page does not know stays requested";
}

TEST_F(WindowsPageTest, SwitchingSnappingOnFromShiftStartsWithJustDrag) {
    const auto model = build();
    // Preferences are changed as a whole: copy, alter one field, write the copy back.
    WindowManagementPreferences behavior = model->windowBehavior();
    behavior.snapModifier = SnapModifier::shift;
    ASSERT_TRUE(model->updateWindowBehavior(behavior));
    WindowSnappingSection section(windowPageDependencies(*model, model->router()));
    // With shift as the modifier the status reads like an invitation, not as "On", so shift is the
    // starting point from which switching on has to change the modifier.
    EXPECT_EQ(WindowSnappingSection::status(*model),
              QStringLiteral("Drag a window by its title bar to an edge or a corner."));
    section.setSnappingEnabled(true);
    EXPECT_EQ(model->windowBehavior().snapModifier, SnapModifier::none);
    EXPECT_EQ(section.modifierPicker()->currentText(), QStringLiteral("Just drag"));
    EXPECT_EQ(section.modifierRow()->hintText()->text(),
              QStringLiteral("Any drag near an edge shows where the window would go."));
    EXPECT_EQ(WindowSnappingSection::status(*model), QStringLiteral("On. Drag a window to an edge or a corner."));

    section.setSnappingEnabled(false);
    // Read again because the section has written to the model since the first copy; writing that
    // old copy back would undo the section's changes.
    behavior = model->windowBehavior();
    behavior.snapModifier = SnapModifier::command;
    ASSERT_TRUE(model->updateWindowBehavior(behavior));
    section.setSnappingEnabled(true);
    // Unlike shift, the command modifier survives switching on, and the picker shows it as Super.
    EXPECT_EQ(section.modifierPicker()->currentText(), QStringLiteral("Super"));
    EXPECT_TRUE(section.restoreSizeRow()->isChecked()) << "absent shows on";
    section.restoreSizeRow()->toggled(false);
    // An absent value does not equal false, so this passes once the choice is really stored and
    // not while it is merely unset.
    EXPECT_EQ(model->windowBehavior().restoresSizeOnDrag, false);
}

TEST_F(WindowsPageTest, QuitAsksOnlyTheNamedApplicationsWindowsToClose) {
    const QDateTime started(QDate(2024, 1, 1), QTime(9, 0), Qt::UTC);
    platform::RunningApplication rectangle;
    rectangle.pid = otherProcessPid(300);
    rectangle.identifier = QStringLiteral("com.knollsoft.Rectangle");
    rectangle.name = QStringLiteral("Rectangle");
    rectangle.launchDate = started;
    addWindow(4, rectangle.pid, QStringLiteral("com.knollsoft.Rectangle"), QStringLiteral("Rectangle"), QRect(0, 0, 200, 200));
    addWindow(5, rectangle.pid, QStringLiteral("com.knollsoft.Rectangle"), QStringLiteral("Settings"), QRect(0, 0, 200, 200));
    // The number of a process that ended now belongs to another program started later.
    platform::RunningApplication reused = rectangle;
    // The copy keeps the name "Rectangle" and changes the number, the identifier and the start
    // time, here 08:59 instead of 09:00. Matching by name alone would therefore take in this
    // process too.
    reused.pid = otherProcessPid(200);
    reused.identifier = QStringLiteral("org.example.Term");
    reused.launchDate = started.addSecs(-60);
    applications->setOthers({rectangle, reused});
    const auto model = build();
    // Tells the model that the running set changed; settle() then lets the reading finish before
    // the list is checked.
    applications->notifyLaunchedOrQuit();
    settle();
    // Two running records carry this name, yet it is listed once, which gives one warning and one
    // button below.
    ASSERT_EQ(model->competingWindowUtilities(), QStringList{QStringLiteral("Rectangle")});

    WindowSnappingSection section(windowPageDependencies(*model, model->router()));
    ASSERT_EQ(section.warnings().size(), 1);
    auto* quit = section.warnings()[0]->findChild<QAbstractButton*>();
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->text(), QStringLiteral("Quit Rectangle"));
    writeShot(section, QStringLiteral("windows-snapping-competing"));

    // Drops the requests made so far, so that those read below come from the click.
    desktop->clearRequests();
    quit->click();
    settle();
    QList<quint32> closed;
    for (const auto& request : desktop->requests()) {
        if (request.kind == platform::FakeWindowSystem::Request::Kind::close)
            closed.append(request.window);
    }
    // Sorted because the order in which the two windows are asked to close does not matter here.
    std::sort(closed.begin(), closed.end());
    EXPECT_EQ(closed, (QList<quint32>{4, 5})) << "never window 3, whose process started after the list was read";
    EXPECT_TRUE(desktop->window(3).has_value());

    desktop->clearRequests();
    // The closing runs on the main thread once the running set is read: the loop must turn meanwhile.
    const QFuture<void> nobody = section.quitApplication(QStringLiteral("Nobody"));
    // Allows up to 500 turns of 5 ms, about 2.5 seconds. Blocking on the future instead would hold
    // up the main thread that the closing needs.
    for (int i = 0; i < 500 && !nobody.isFinished(); ++i)
        QTest::qWait(5);
    EXPECT_TRUE(nobody.isFinished());
    EXPECT_TRUE(desktop->requests().isEmpty());
}

TEST_F(WindowsPageTest, TheWindowManagersOwnTilingIsExplainedWithoutAQuitButton) {
    // This display's window manager is Xfwm4, with its tiling on move as it comes.
    const QString root = temporaryFolder();
    desktop->setWindowManagerName(QStringLiteral("Xfwm4"));
    // The folders lie under a temporary folder where this test writes no settings, so the result
    // does not depend on the configuration of whoever runs it. This has to be in place before
    // build().
    platform.windowManagerTiling = std::make_unique<platform::WindowManagerTiling>(
        platform::WindowManagerTiling::Folders{root + QStringLiteral("/config"), {}});
    const auto model = build();
    settle();
    ASSERT_EQ(model->competingWindowUtilities(), QStringList{platform::WindowManagerTiling::xfwm4Name});

    WindowSnappingSection section(windowPageDependencies(*model, model->router()));
    ASSERT_EQ(section.warnings().size(), 1);
    EXPECT_EQ(section.warnings()[0]->findChild<QAbstractButton*>(), nullptr) << "a window manager cannot be quit";
    // Gathers the text of every label, so the check does not depend on the order of labels in the
    // warning, and a failure prints them all.
    QStringList texts;
    for (const QLabel* label : section.warnings()[0]->findChildren<QLabel*>())
        texts.append(label->text());
    EXPECT_TRUE(texts.contains(QStringLiteral("Xfwm4 tiling is also running"))) << texts.join(u'|').toStdString();
    writeShot(section, QStringLiteral("windows-snapping-window-manager"));
}

} // namespace
} // namespace talvorn::testing
