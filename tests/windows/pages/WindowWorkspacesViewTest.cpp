/*
 * Drives the page of saved workspaces and its capture and details editors over the fake desktop,
 * from picking windows to restoring, retrying and removing them. Most tests put workspaces
 * straight into the model's store and expect the page to follow both the store and a restore under
 * way. Where a restore or an arrangement has to finish, the test moves fake time and runs the
 * event loop up to a limit before it looks. Questions to the user reach a lambda that records them
 * and returns the fixture's `answer`.
 */
#include "TALVORN/windows/pages/WindowWorkspacesView.h"
#include "TALVORN/windows/pages/WorkspaceCaptureEditor.h"
#include "TALVORN/windows/pages/WorkspaceDetailsEditor.h"
#include "TALVORN/windows/workspaces/WindowWorkspaceStore.h"
#include "tests/windows/pages/WindowPagesTestSupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace talvorn::testing {
namespace {

class WindowWorkspacesViewTest : public WindowPagesTest {
protected:
    // `answer` is read when a question comes up, so a test can change it between two clicks on the
    // same view.
    std::unique_ptr<WindowWorkspacesView> makeView(AppModel& model) {
        auto view = std::make_unique<WindowWorkspacesView>(
            model, model.workspaces(),
            [this](QWidget*, const QString& title, const QString&, const QString& action, bool) {
                // Title and button label in one string, so a single comparison checks both.
                asked.append(title + QStringLiteral(" / ") + action);
                return answer;
            });
        view->resize(640, 480);
        // Shown because the tests ask `isVisible()`, which is false for anything inside a hidden
        // window.
        view->show();
        return view;
    }

    // Builds the workspace from the windows on the desktop at the time of the call, so they must
    // be there already. The returned copy keeps the id it was stored under, so a test can edit it
    // and save it again to replace the stored one.
    WindowWorkspace saved(AppModel& model, const QString& name, QSet<quint32> windows = {1, 2}) {
        WindowWorkspace workspace =
            WindowWorkspaceStore::makeWorkspace(windows, name, model.workspaceDisplays(), model.workspaceCandidates());
        EXPECT_TRUE(model.workspaces().save(workspace));
        return workspace;
    }

    QStringList asked;
    bool answer = true;
};

TEST_F(WindowWorkspacesViewTest, ListsWorkspacesWithTheirCountLinesAndLabels) {
    const auto model = build();
    WindowWorkspace first = saved(*model, QStringLiteral("Morning"));
    const auto view = makeView(*model);
    ASSERT_EQ(view->rows().size(), 1);
    EXPECT_TRUE(view->rows()[0]->findChildren<QLabel*>().size() >= 2);
    EXPECT_EQ(WindowWorkspacesView::countLine(first), QStringLiteral("Windows: 2 · Existing apps only"));
    // Only the local copy changes: `countLine` works from the value it is given, so nothing has to
    // be saved.
    first.launchMissingApps = true;
    EXPECT_EQ(WindowWorkspacesView::countLine(first), QStringLiteral("Windows: 2 · Open missing apps"));
    EXPECT_EQ(view->restoreButton(0)->accessibleName(), QStringLiteral("Restore workspace Morning"));
    EXPECT_EQ(view->optionsButton(0)->accessibleName(), QStringLiteral("Options for workspace Morning"));
    EXPECT_TRUE(view->saveButton()->isEnabled());
    EXPECT_FALSE(view->retryButton()->isVisible());
    EXPECT_FALSE(view->recoverButton()->isVisible());
    EXPECT_FALSE(view->progressRow()->isVisible());
    writeShot(*view, QStringLiteral("windows-workspaces"));
}

TEST_F(WindowWorkspacesViewTest, SaveIsDisabledAtThirtyTwoAndWhileAnotherActionRuns) {
    const auto model = build();
    // W0 to W30 leave one place free, so Save is still on. W31 is the 32nd and has to switch it
    // off in a view that is already open.
    for (int i = 0; i < 31; ++i)
        saved(*model, QStringLiteral("W%1").arg(i));
    const auto view = makeView(*model);
    EXPECT_TRUE(view->saveButton()->isEnabled());
    saved(*model, QStringLiteral("W31"));
    EXPECT_FALSE(view->saveButton()->isEnabled());

    // Back to 31 workspaces, so the limit no longer disables Save and the checks below can only be
    // seeing the running action.
    model->workspaces().remove(model->workspaces().workspaces().first().id);
    // The page is checked before fake time moves on, while the work started here is still pending;
    // `waitFor` then brings this batch to its end.
    const QFuture<void> batch = model->restoreLastBatch();
    model->arrange(WindowArrangement::leftHalf, model->visibleWindows().first());
    EXPECT_FALSE(view->saveButton()->isEnabled());
    EXPECT_FALSE(view->restoreButton(0)->isEnabled());
    EXPECT_FALSE(view->optionsButton(0)->isEnabled());
    waitFor(batch);
    // The future was returned before `arrange` was called and does not stand for it, so another 3
    // s of fake time pass and the event loop runs once more before the buttons are expected back.
    desktop->advance(std::chrono::seconds(3));
    QTest::qWait(20);
    EXPECT_TRUE(view->restoreButton(0)->isEnabled());
}

TEST_F(WindowWorkspacesViewTest, RestoresShowsProgressAndTheSummaryAndRetriesWhatWasLeft) {
    const auto model = build();
    const WindowWorkspace workspace = saved(*model, QStringLiteral("Desk"), {1, 2, 3});
    // All three windows were saved; now 3 is gone, 1 is moved and resized, and 2 stands where it
    // was. Windows 1 and 2 count as arranged, which makes "2 of 3", and 3 is the one left for the
    // retry button's "(1)".
    desktop->removeWindow(3);
    desktop->setFrame(1, QRect(600, 500, 300, 200));
    const auto view = makeView(*model);

    view->restoreButton(0)->click();
    // The progress row and the first message must be there as soon as the click returns, before
    // the event loop runs or fake time moves.
    EXPECT_TRUE(view->progressRow()->isVisible());
    EXPECT_EQ(view->modelMessage()->text(), QStringLiteral("Finding existing windows…"));
    EXPECT_FALSE(view->saveButton()->isEnabled());
    // The click gives no future to wait for, so the model's own flag is watched instead, for at
    // most 100 rounds of 50 ms, or 5 s of fake time.
    for (int i = 0; i < 100 && model->isRestoringWorkspace(); ++i) {
        desktop->advance(std::chrono::milliseconds(50));
        QTest::qWait(5);
    }
    EXPECT_FALSE(view->progressRow()->isVisible());
    EXPECT_TRUE(view->modelMessage()->text().startsWith(QStringLiteral("Arranged 2 of 3 windows.")));
    // The frame the fixture gave window 1, and so the one that was saved, with its size restored
    // along with its place.
    EXPECT_EQ(desktop->window(1)->frame, QRect(100, 100, 400, 300));
    ASSERT_TRUE(view->retryButton()->isVisible());
    EXPECT_EQ(view->retryButton()->text(), QStringLiteral("Retry Remaining Windows (1)"));
    // The window left unplaced is named, with why.
    EXPECT_TRUE(view->problemsMessage()->isVisible());
    // Window 3 has left the desktop, so its title and application have to be known without it.
    EXPECT_EQ(view->problemsMessage()->text(),
              QStringLiteral("\u201cShell\u201d (Term) was not placed: no window of Term is open."));
    writeShot(*view, QStringLiteral("windows-workspaces-pending"));
}

TEST_F(WindowWorkspacesViewTest, StoppingOrLeavingEndsTheRestoreStartedHere) {
    const auto model = build();
    WindowWorkspace workspace = saved(*model, QStringLiteral("Desk"));
    workspace.launchMissingApps = true;
    // No window on the desktop has this identifier, and missing applications are to be opened.
    // This gives the restore something to wait for, so that it is still running when it is
    // stopped; with both windows open it could finish first.
    workspace.windows[1].bundleID = QStringLiteral("org.example.Gone");
    ASSERT_TRUE(model->workspaces().save(workspace));
    const auto view = makeView(*model);

    view->restore(workspace);
    // Gives the restore some turns of the event loop, so that Stop meets one under way.
    QTest::qWait(50);
    view->stopButton()->click();
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return !model->isRestoringWorkspace(); }, 5000)) << "waited 5000 ms for !model->isRestoringWorkspace()";
    EXPECT_EQ(view->modelMessage()->text(), QStringLiteral("Workspace restore stopped."));

    // Starts the same workspace again: a stopped restore must not keep the next one from running.
    view->restore(workspace);
    QTest::qWait(50);
    // Leaving the page has to end the restore just as Stop does. The sentence is read from the
    // model this time, as the page is no longer shown.
    view->hide();
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return !model->isRestoringWorkspace(); }, 5000)) << "waited 5000 ms for !model->isRestoringWorkspace()";
    EXPECT_EQ(model->workspaceMessage(), QStringLiteral("Workspace restore stopped."));
}

TEST_F(WindowWorkspacesViewTest, RecoveryAndRemovalAskFirst) {
    // Stored before `build()`, so that the model starts out with data it cannot read.
    defaults->setValue(QString(WindowWorkspaceStore::storageKey), QByteArray("not json"));
    const auto model = build();
    const auto view = makeView(*model);
    EXPECT_TRUE(view->recoverButton()->isVisible());
    EXPECT_EQ(view->storeMessage()->text(),
              QStringLiteral("Saved workspaces could not be read. The original data has been kept."));
    EXPECT_TRUE(view->saveButton()->isEnabled());

    // Declining must leave the unreadable data as it is, so the store still needs recovery and the
    // same button can be used again.
    answer = false;
    view->recoverButton()->click();
    EXPECT_TRUE(model->workspaces().needsRecovery());
    answer = true;
    view->recoverButton()->click();
    EXPECT_EQ(asked.last(), QStringLiteral("Start a new workspace list? / Keep Backup and Start New List"));
    EXPECT_FALSE(view->recoverButton()->isVisible());
    EXPECT_FALSE(view->storeMessage()->isVisible());

    const WindowWorkspace a = saved(*model, QStringLiteral("A"));
    const WindowWorkspace b = saved(*model, QStringLiteral("B"));
    answer = false;
    view->askToRemove(a);
    EXPECT_EQ(model->workspaces().workspaces().size(), 2);
    answer = true;
    view->askToRemove(a);
    EXPECT_EQ(asked.last(), QStringLiteral("Remove saved workspace? / Remove Workspace"));
    // Compares the whole list, so `a` must be gone and `b` unchanged.
    EXPECT_EQ(model->workspaces().workspaces(), QList<WindowWorkspace>{b});
}

TEST_F(WindowWorkspacesViewTest, TheCaptureEditorSavesPickedWindowsWithinTheLimits) {
    const auto model = build();
    const auto view = makeView(*model);
    view->saveButton()->click();
    WorkspaceCaptureEditor* editor = view->captureEditor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->nameField()->text(), QStringLiteral("My Workspace"));
    EXPECT_EQ(editor->countLabel()->text(), QStringLiteral("0 selected"));
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    // Switches are looked up by window id, not by row.
    ASSERT_TRUE(editor->windowSwitch(3));
    EXPECT_EQ(editor->windowSwitch(3)->text(), QStringLiteral("Term · Shell"));

    editor->windowSwitch(1)->click();
    editor->windowSwitch(3)->click();
    EXPECT_EQ(editor->countLabel()->text(), QStringLiteral("2 selected"));
    EXPECT_TRUE(editor->saveButton()->isEnabled());
    // Two windows are picked by now, so the name alone decides: one of spaces only is refused, and
    // so is one of 81 characters.
    for (const QString& name : {QStringLiteral("   "), QString(81, QLatin1Char('n'))}) {
        editor->nameField()->setText(name);
        EXPECT_FALSE(editor->saveButton()->isEnabled()) << name.size();
    }
    // One space and 79 letters make 80 characters, which is accepted.
    editor->nameField()->setText(QLatin1Char(' ') + QString(79, QLatin1Char('n')));
    EXPECT_TRUE(editor->saveButton()->isEnabled());
    writeShot(*editor, QStringLiteral("windows-workspace-capture"));

    // A picked window that closed: nothing saved, the sentence shown, and Refresh drops the pick.
    desktop->removeWindow(3);
    // Saving looks at the desktop again instead of relying on the list shown. Window 1 is still
    // there, but it is not saved alone: one missing window stops the whole workspace.
    editor->saveButton()->click();
    EXPECT_EQ(editor->message(),
              QStringLiteral("Some selected windows are unavailable or too small to save. Refresh the list and select "
                             "them again."));
    EXPECT_TRUE(model->workspaces().workspaces().isEmpty());
    editor->refreshWindows();
    // The pick of window 1 outlasts the refresh, so the count goes from 2 to 1 and not to 0.
    EXPECT_EQ(editor->countLabel()->text(), QStringLiteral("1 selected"));
    editor->saveButton()->click();
    // The sheet closes; its deletion is left to the event loop.
    ASSERT_TRUE(waitUntil([&] { return !view->captureEditor() || !view->captureEditor()->isVisible(); }));
    ASSERT_EQ(model->workspaces().workspaces().size(), 1);
    // The leading space typed above is trimmed, which leaves 79 of the 80 characters.
    EXPECT_EQ(model->workspaces().workspaces()[0].name, QString(79, QLatin1Char('n')));
}

// Every window that can be picked is saved, and every other one says why it cannot be.
TEST_F(WindowWorkspacesViewTest, TheCaptureEditorOffersWhatItCanSaveAndSaysWhyOfTheRest) {
    // A program started without a desktop entry: the window system knows its name, not its entry.
    platform::WindowDescription scratch;
    // `applicationId` is left unset on purpose, which is why this window is built by hand:
    // `addWindow` would fill it in.
    scratch.id = 4;
    scratch.pid = 300;
    scratch.title = QStringLiteral("Scratch");
    scratch.ownerName = QStringLiteral("scratchpad");
    scratch.frame = QRect(200, 200, 300, 200);
    desktop->addWindow(scratch);
    // The frame runs from x = 1430 to 1830, which leaves too little of it on the fake screen. It
    // has an application identifier, so only its place stands in the way.
    addWindow(5, otherProcessPid(400), QStringLiteral("org.example.Viewer"), QStringLiteral("Sliver"), QRect(1430, 300, 400, 300));
    const auto model = build();
    const auto view = makeView(*model);
    view->saveButton()->click();
    WorkspaceCaptureEditor* editor = view->captureEditor();
    ASSERT_TRUE(editor);
    const struct {
        quint32 id;
        // Empty when the window can be picked; otherwise the exact sentence its row must show.
        std::optional<QString> refusal;
    } rows[] = {
        {1, std::nullopt},
        {2, std::nullopt},
        {3, std::nullopt},
        {4, QStringLiteral("no desktop entry: it can't be reopened")},
        {5, QStringLiteral("too little of it is on screen: its place can't be saved")},
    };
    int offered = 0;
    for (const auto& row : rows) {
        QCheckBox* toggle = editor->windowSwitch(row.id);
        // A window that is refused must still be listed, with its switch disabled.
        ASSERT_TRUE(toggle) << row.id;
        EXPECT_EQ(toggle->isEnabled(), !row.refusal) << row.id;
        QLabel* refusal = editor->windowRefusal(row.id);
        // A missing label counts as no refusal, so this fails both when a refused window gives no
        // reason and when one that can be picked shows one.
        EXPECT_EQ(refusal ? std::optional<QString>(refusal->text()) : std::nullopt, row.refusal) << row.id;
        if (toggle->isEnabled()) {
            toggle->click();
            // Counts the windows actually picked, 3 with the rows above, for comparison with what
            // is saved.
            ++offered;
        }
    }
    writeShot(*editor, QStringLiteral("windows-workspace-capture-refusals"));
    editor->saveButton()->click();
    EXPECT_EQ(editor->message(), std::nullopt);
    // The sheet closes; its deletion is left to the event loop.
    ASSERT_TRUE(waitUntil([&] { return !view->captureEditor() || !view->captureEditor()->isVisible(); }));
    ASSERT_EQ(model->workspaces().workspaces().size(), 1);
    EXPECT_EQ(model->workspaces().workspaces()[0].windows.size(), offered);
}

TEST_F(WindowWorkspacesViewTest, AnExcludedApplicationsWindowIsListedButCannotBePicked) {
    const auto model = build();
    WindowManagementPreferences behavior = model->windowBehavior();
    behavior.excludedBundleIDs = {QStringLiteral("org.example.Term")};
    ASSERT_TRUE(model->updateWindowBehavior(behavior));
    // Made once the exclusion is in the model, and directly, since this test needs no page around
    // it.
    WorkspaceCaptureEditor editor(*model, model->workspaces());
    EXPECT_FALSE(editor.windowSwitch(3)->isEnabled());
    EXPECT_TRUE(editor.windowSwitch(1)->isEnabled());
}

TEST_F(WindowWorkspacesViewTest, TheDetailsEditorChangesOnlyNameAndOptions) {
    const auto model = build();
    WindowWorkspace workspace = saved(*model, QStringLiteral("Desk"));
    // Saved with an empty title, so the line shows "Untitled window" in its place, and `workspace`
    // equals the stored copy for the comparison at the end.
    workspace.windows[0].title.clear();
    ASSERT_TRUE(model->workspaces().save(workspace));
    EXPECT_EQ(WorkspaceDetailsEditor::windowLine(workspace.windows[0]), QStringLiteral("Editor · Untitled window"));

    WorkspaceDetailsEditor untouched(workspace, model->workspaces());
    EXPECT_FALSE(untouched.offerSwitch()->isChecked());
    untouched.save();
    // The offer can be absent, and `EXPECT_FALSE` here tests for that: a stored "off" would fail.
    EXPECT_FALSE(model->workspaces().workspaces()[0].offerOnDisplayReconnect) << "an offer never touched stays absent";

    WorkspaceDetailsEditor editor(workspace, model->workspaces());
    editor.show();
    editor.nameField()->clear();
    EXPECT_FALSE(editor.saveButton()->isEnabled());
    editor.nameField()->setText(QStringLiteral("Evening"));
    // On and off again: the switch ends where it began but has been touched, so an explicit false
    // is stored instead of nothing, as the comparison with `false` below checks.
    editor.offerSwitch()->click();
    editor.offerSwitch()->click();
    editor.launchSwitch()->click();
    writeShot(editor, QStringLiteral("windows-workspace-details"));
    editor.saveButton()->click();
    const WindowWorkspace stored = model->workspaces().workspaces()[0];
    EXPECT_EQ(stored.name, QStringLiteral("Evening"));
    EXPECT_EQ(stored.offerOnDisplayReconnect, false);
    EXPECT_TRUE(stored.launchMissingApps);
    // The editor must hand the windows back as they were, including the title cleared above.
    EXPECT_EQ(stored.windows, workspace.windows);
}

} // namespace
} // namespace talvorn::testing
