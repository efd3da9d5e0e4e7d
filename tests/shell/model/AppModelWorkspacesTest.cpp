/*
 * Exercises the app model's workspace restore against an in-memory desktop, process launcher and
 * application lookup, so no real window is touched. A typical test builds the model, saves a
 * workspace from the open windows, moves or removes those windows, restores, and then checks
 * frames, the summary message and the pending workspace. The fakes belong to the platform the
 * model is built from, and the fixture keeps plain pointers to them to change the desktop
 * mid-test. A restore is asynchronous, so its end state can be read only after waitFor has driven
 * the fake desktop and the Qt event loop to the future's end.
 */
#include "TALVORN/windows/actions/WindowActionService.h"
#include "TALVORN/windows/workspaces/WindowWorkspaceStore.h"
#include "platform/testing/FakeApplicationIdentity.h"
#include "platform/testing/FakeProcessLauncher.h"
#include "platform/testing/FakeWindowSystem.h"
#include "tests/shell/model/AppModelTestSupport.h"

#include <QCoreApplication>
#include <QTest>

namespace talvorn::testing {
namespace {

using namespace std::chrono_literals;

// The same identifier has to appear on a window, on a running application and on a launch command,
// because it ties a saved window to the program that owns it.
const QString editor = QStringLiteral("org.example.Editor");
const QString viewer = QStringLiteral("org.example.Viewer");
// The value is in milliseconds. It is fixed, so process 100 counts as one and the same run for the
// whole test.
const QDateTime editorStarted = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);

// Window management on, over a fake desktop with two editor windows and a fake launcher.
class AppModelWorkspacesTest : public AppModelTest {
protected:
    // Each raw pointer is taken before its unique_ptr is moved into the platform, since the local
    // is null afterwards. Everything here is in place before a test calls build(), including the
    // enabled windows module.
    AppModelWorkspacesTest() {
        auto fake = std::make_unique<platform::FakeWindowSystem>();
        desktop = fake.get();
        platform.windowSystem = std::move(fake);
        auto identityFake = std::make_unique<platform::FakeApplicationIdentity>();
        identity = identityFake.get();
        platform.applicationIdentity = std::move(identityFake);
        auto launcherFake = std::make_unique<platform::FakeProcessLauncher>();
        launcher = launcherFake.get();
        platform.processLauncher = std::move(launcherFake);
        saveEnabled({QStringLiteral("WIN")});
        addWindow(1, 100, editor, QStringLiteral("Notes"), QRect(100, 100, 400, 300));
        addWindow(2, 100, editor, QStringLiteral("Plans"), QRect(150, 150, 400, 300));
        desktop->setProcess(100, platform::ProcessState{editorStarted, false});
    }

    // Every window gets the same owner name, so tests tell applications apart by application id,
    // process and title.
    void addWindow(quint32 id, qint64 pid, const QString& application, const QString& title, QRect frame) {
        platform::WindowDescription window;
        window.id = id;
        window.pid = pid;
        window.title = title;
        window.ownerName = QStringLiteral("App");
        window.applicationId = application;
        window.frame = frame;
        desktop->addWindow(window);
    }

    // The model gets the fake desktop's own scheduler, which ties its timing to the clock that
    // waitFor advances.
    std::unique_ptr<AppModel> build() {
        return makeWindowModel(desktop->scheduler());
    }

    // Captures both editor windows in their places now, on the fake's one display.
    WindowWorkspace capture(const AppModel& model) {
        WindowWorkspace workspace = WindowWorkspaceStore::makeWorkspace({1, 2}, QStringLiteral("Desk"),
                                                                        model.workspaceDisplays(),
                                                                        model.workspaceCandidates());
        // An EXPECT, because a gtest ASSERT returns without a value and cannot be used in a
        // function that returns one. With a wrong count the workspace is still handed back.
        EXPECT_EQ(workspace.windows.size(), 2);
        return workspace;
    }

    // Runs the fake desktop and the event loop until the future ends; `each` runs on every turn.
    void waitFor(const QFuture<void>& future, const std::function<void()>& each = {}) {
        // The bound keeps a stuck restore from hanging the run: 600 turns of 50 ms are 30 seconds
        // of desktop time, but only about 3 seconds of real waiting.
        for (int i = 0; i < 600 && !future.isFinished(); ++i) {
            if (each)
                each();
            // Both steps are needed: advance moves the fake desktop's time, and qWait lets queued
            // Qt events run. The callback comes first, so a window it adds is already there when
            // time moves on.
            desktop->advance(50ms);
            QTest::qWait(5);
        }
        // A failed ASSERT leaves only this helper; the calling test carries on with its own
        // checks.
        ASSERT_TRUE(future.isFinished());
    }

    // Not owned: the fakes live in the platform, so these pointers hold only as long as it keeps
    // them.
    platform::FakeWindowSystem* desktop = nullptr;
    platform::FakeApplicationIdentity* identity = nullptr;
    platform::FakeProcessLauncher* launcher = nullptr;
};

TEST_F(AppModelWorkspacesTest, RestoresWindowsToTheirSavedFramesAndUndoPutsThemBack) {
    const auto model = build();
    const WindowWorkspace workspace = capture(*model);
    // Both windows leave their saved places, so the restore has work to do and the undo has frames
    // that differ from the saved ones.
    desktop->setFrame(1, QRect(700, 500, 300, 200));
    desktop->setFrame(2, QRect(800, 400, 300, 200));

    const QFuture<void> restoring = model->restoreWorkspace(workspace, false);
    // These checks come before waitFor because the busy state and the first message are set by the
    // time the call returns. The refused second call gives back a finished future and leaves the
    // first restore running.
    EXPECT_TRUE(model->isRestoringWorkspace());
    EXPECT_EQ(model->workspaceMessage(), QStringLiteral("Finding existing windows…"));
    EXPECT_TRUE(model->restoreWorkspace(workspace, false).isFinished()) << "a second restore is refused";
    waitFor(restoring);

    EXPECT_FALSE(model->isRestoringWorkspace());
    EXPECT_EQ(desktop->window(1)->frame, QRect(100, 100, 400, 300));
    EXPECT_EQ(desktop->window(2)->frame, QRect(150, 150, 400, 300));
    EXPECT_EQ(model->workspaceMessage(),
              QStringLiteral("Arranged 2 of 2 windows. 0 unavailable or failed. 0 not attempted. 0 ambiguous matches "
                             "skipped. 0 used an available display. 0 apps could not be opened."));
    EXPECT_FALSE(model->pendingWorkspace());
    EXPECT_TRUE(launcher->spawns().isEmpty());

    // Undo goes back to the frames from just before the restore, not to the captured ones.
    waitFor(model->restoreLastBatch());
    EXPECT_EQ(desktop->window(1)->frame, QRect(700, 500, 300, 200));
    EXPECT_EQ(desktop->window(2)->frame, QRect(800, 400, 300, 200));
}

TEST_F(AppModelWorkspacesTest, OpensAMissingApplicationByItsExactIdAndPlacesItsWindow) {
    const auto model = build();
    // The usable area starts 25 pixels down, leaving 900 - 25 = 875 in height. The viewer's
    // 720x875 frame is therefore exactly the left half. The display is set before the capture,
    // which records it.
    desktop->setDisplays({platform::DisplayArea{1, QRect(0, 0, 1440, 900), QRect(0, 25, 1440, 875)}});
    addWindow(3, 300, viewer, QStringLiteral("Photo"), QRect(0, 25, 720, 875));
    WindowWorkspace workspace = WindowWorkspaceStore::makeWorkspace({1, 3}, QStringLiteral("Desk"),
                                                                    model->workspaceDisplays(),
                                                                    model->workspaceCandidates());
    ASSERT_EQ(workspace.windows.size(), 2);
    workspace.launchMissingApps = true;
    // An application that is not installed is counted; its window stays pending.
    workspace.windows.append(workspace.windows[1]);
    // The copy needs an id of its own, or two saved windows would share one.
    workspace.windows[2].id = QUuid::createUuid();
    workspace.windows[2].bundleID = QStringLiteral("org.example.Missing");
    // Removed only after the capture, so the workspace holds a window that the desktop no longer
    // has.
    desktop->removeWindow(3);
    // Only the viewer gets a launch command; the missing application has none, so it cannot be
    // started.
    identity->setLaunchCommand(viewer, {QStringLiteral("/usr/bin/viewer"), QStringLiteral("--new")});
    platform::RunningApplication running;
    running.pid = 100;
    running.identifier = editor;
    applications->setOthers({running});

    const QFuture<void> restoring = model->restoreWorkspace(workspace, false);
    // The second condition makes the window appear once, although the callback runs on every turn.
    waitFor(restoring, [this] {
        // The viewer shows its window a moment after it was started, in a new process.
        if (!launcher->spawns().isEmpty() && !desktop->window(30))
            addWindow(30, 301, viewer, QStringLiteral("Photo"), QRect(600, 300, 300, 300));
    });

    EXPECT_EQ(launcher->spawns(), (QList<platform::FakeProcessLauncher::Spawn>{
                                      {QStringLiteral("/usr/bin/viewer"), {QStringLiteral("--new")}}}))
        << "the running editor is not started again";
    // Window 30 has a new number and process and opened at 600,300, yet it takes over the frame
    // saved for window 3.
    EXPECT_EQ(desktop->window(30)->frame, QRect(0, 25, 720, 875));
    // Of three saved windows, the editor's and the viewer's are arranged. The missing application
    // counts twice: once as an unavailable window and once as an app that could not be opened.
    EXPECT_EQ(model->workspaceMessage(),
              QStringLiteral("Arranged 2 of 3 windows. 1 unavailable or failed. 0 not attempted. 0 ambiguous matches "
                             "skipped. 0 used an available display. 1 apps could not be opened."));
    ASSERT_TRUE(model->pendingWorkspace());
    // What is left over keeps the workspace's id but holds only the window that was not placed.
    EXPECT_EQ(model->pendingWorkspace()->id, workspace.id);
    ASSERT_EQ(model->pendingWorkspace()->windows.size(), 1);
    EXPECT_EQ(model->pendingWorkspace()->windows[0].bundleID, QStringLiteral("org.example.Missing"));
}

// The viewer the restore opened names its new window anew: it is still put where the saved one was.
// The editor was running all along: its window under another title stays where the user has it.
TEST_F(AppModelWorkspacesTest, AReopenedApplicationsRenamedWindowIsPlacedAndAnOpenOneIsLeftAlone) {
    const auto model = build();
    desktop->setDisplays({platform::DisplayArea{1, QRect(0, 0, 1440, 900), QRect(0, 25, 1440, 875)}});
    addWindow(3, 300, viewer, QStringLiteral("Photo"), QRect(0, 25, 720, 875));
    WindowWorkspace workspace = WindowWorkspaceStore::makeWorkspace({2, 3}, QStringLiteral("Desk"),
                                                                    model->workspaceDisplays(),
                                                                    model->workspaceCandidates());
    ASSERT_EQ(workspace.windows.size(), 2);
    workspace.launchMissingApps = true;
    desktop->removeWindow(2);
    desktop->removeWindow(3);
    // Same application as the saved "Plans" window, but another title, so it must not be taken as
    // its replacement.
    addWindow(5, 500, editor, QStringLiteral("Scratch"), QRect(900, 500, 300, 200));
    identity->setLaunchCommand(viewer, {QStringLiteral("/usr/bin/viewer")});
    platform::RunningApplication running;
    running.pid = 100;
    running.identifier = editor;
    applications->setOthers({running});

    waitFor(model->restoreWorkspace(workspace, false), [this] {
        // The title differs from the saved "Photo", so a match on title alone would miss this
        // window.
        if (!launcher->spawns().isEmpty() && !desktop->window(30))
            addWindow(30, 301, viewer, QStringLiteral("viewer"), QRect(600, 300, 300, 300));
    });

    EXPECT_EQ(launcher->spawns().size(), 1) << "only the viewer is opened";
    EXPECT_EQ(desktop->window(30)->frame, QRect(0, 25, 720, 875));
    EXPECT_EQ(desktop->window(5)->frame, QRect(900, 500, 300, 200)) << "the user's own editor window was moved";
    ASSERT_TRUE(model->pendingWorkspace());
    ASSERT_EQ(model->pendingWorkspace()->windows.size(), 1);
    EXPECT_EQ(model->pendingWorkspace()->windows[0].title, QStringLiteral("Plans"));
}

// Starting the program is not the same as opening the application: one that never shows a window is
// reported as not opened, its window left pending.
TEST_F(AppModelWorkspacesTest, AnApplicationStartedThatNeverShowsAWindowCountsAsNotOpened) {
    const auto model = build();
    addWindow(3, 300, viewer, QStringLiteral("Photo"), QRect(0, 25, 720, 875));
    WindowWorkspace workspace = WindowWorkspaceStore::makeWorkspace({1, 3}, QStringLiteral("Desk"),
                                                                    model->workspaceDisplays(),
                                                                    model->workspaceCandidates());
    ASSERT_EQ(workspace.windows.size(), 2);
    workspace.launchMissingApps = true;
    desktop->removeWindow(3);
    identity->setLaunchCommand(viewer, {QStringLiteral("/usr/bin/viewer")});

    // No callback is passed, so no viewer window turns up and the restore has to give up waiting
    // by itself, within waitFor's limit.
    waitFor(model->restoreWorkspace(workspace, false));

    EXPECT_EQ(launcher->spawns().size(), 1);
    ASSERT_TRUE(model->workspaceMessage());
    // Only the last count is compared; the numbers before it are not part of this test.
    EXPECT_TRUE(model->workspaceMessage()->endsWith(QStringLiteral(" 1 apps could not be opened.")))
        << model->workspaceMessage()->toStdString();
    ASSERT_TRUE(model->pendingWorkspace());
    ASSERT_EQ(model->pendingWorkspace()->windows.size(), 1);
    EXPECT_EQ(model->pendingWorkspace()->windows[0].bundleID, viewer);
}

TEST_F(AppModelWorkspacesTest, ARetryAddsToTheSameUndoGroup) {
    const auto model = build();
    WindowWorkspace workspace = capture(*model);
    // With window 2 gone, the first restore can place only window 1 and leaves the other pending.
    desktop->removeWindow(2);
    desktop->setFrame(1, QRect(700, 500, 300, 200));
    waitFor(model->restoreWorkspace(workspace, false));
    ASSERT_TRUE(model->pendingWorkspace());
    EXPECT_EQ(model->pendingWorkspace()->windows.size(), 1);

    // The editor opens the missing window again (same process run, same number).
    addWindow(2, 100, editor, QStringLiteral("Plans"), QRect(900, 500, 300, 200));
    // Passing true marks this as a retry of the pending part, so its moves join the first
    // restore's undo group.
    waitFor(model->restoreWorkspace(*model->pendingWorkspace(), true));
    EXPECT_FALSE(model->pendingWorkspace());
    EXPECT_EQ(desktop->window(2)->frame, QRect(150, 150, 400, 300));

    // One undo reverts both runs: window 1 to its frame before the first restore, window 2 to the
    // place where it reopened before the retry.
    waitFor(model->restoreLastBatch());
    EXPECT_EQ(desktop->window(1)->frame, QRect(700, 500, 300, 200));
    EXPECT_EQ(desktop->window(2)->frame, QRect(900, 500, 300, 200));
}

TEST_F(AppModelWorkspacesTest, StoppingWhileWaitingForWindowsMovesNothing) {
    const auto model = build();
    WindowWorkspace workspace = capture(*model);
    workspace.launchMissingApps = true;
    // No window or launch command exists for this id, which keeps the restore waiting long enough
    // to be stopped.
    workspace.windows[1].bundleID = QStringLiteral("org.example.Missing");
    desktop->setFrame(1, QRect(700, 500, 300, 200));

    QFuture<void> restoring = model->restoreWorkspace(workspace, false);
    // Runs the event loop without advancing the fake desktop, so the restore has begun but is
    // still unfinished when it is cancelled.
    QTest::qWait(250);
    restoring.cancel();
    // Cancelling is only a request; the model still has to wind up before its message and state
    // can be checked.
    waitFor(restoring);
    EXPECT_EQ(model->workspaceMessage(), QStringLiteral("Workspace restore stopped."));
    EXPECT_FALSE(model->isRestoringWorkspace());
    EXPECT_FALSE(model->pendingWorkspace());
    // Window 1 was there to be matched from the start, yet it stays put: frames change only once
    // the wait for windows is over.
    EXPECT_EQ(desktop->window(1)->frame, QRect(700, 500, 300, 200));
}

TEST_F(AppModelWorkspacesTest, RefusesSilentlyWhenNotReadyOrInvalid) {
    const auto model = build();
    WindowWorkspace workspace = capture(*model);
    WindowWorkspace invalid = workspace;
    // A name of nothing but spaces makes the workspace invalid.
    invalid.name = QStringLiteral(" ");
    EXPECT_TRUE(model->restoreWorkspace(invalid, false).isFinished());
    trust->setTrusted(false);
    EXPECT_TRUE(model->restoreWorkspace(workspace, false).isFinished());
    // Trust is given back first, so that the switched-off module is the only reason left for the
    // third refusal.
    trust->setTrusted(true);
    model->setModuleEnabled(TalvornModule::windows, false);
    EXPECT_TRUE(model->restoreWorkspace(workspace, false).isFinished());
    // A refusal leaves no message behind, unlike a stopped restore, which reports itself.
    EXPECT_FALSE(model->workspaceMessage());
    EXPECT_FALSE(model->isRestoringWorkspace());
}

TEST_F(AppModelWorkspacesTest, TheModelOwnsOneStoreOverItsDefaults) {
    const auto model = build();
    ASSERT_TRUE(model->workspaces().save(capture(*model)));
    // Looks in the fixture's own defaults to show that the model's store writes there and not to a
    // separate place.
    EXPECT_TRUE(defaults->data(QString(WindowWorkspaceStore::storageKey)));
}

} // namespace
} // namespace talvorn::testing
