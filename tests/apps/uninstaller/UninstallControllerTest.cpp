/*
 * Tests the uninstaller from its controller up to its page. Most tests run the controller on an
 * in-memory journal and an engine with scripted answers, and follow the order a user does: read
 * the removal record, scan, select, review, move, then save or clear the result. They check which
 * steps are refused in between, and that a result is not lost when the journal fails. The last
 * test swaps in the real engine on a temporary home to show that removing one app spares its
 * neighbours in a shared folder.
 */
#include "TALVORN/apps/uninstaller/UninstallCandidateRow.h"
#include "TALVORN/apps/uninstaller/UninstallController.h"
#include "TALVORN/apps/uninstaller/UninstallPickTile.h"
#include "TALVORN/apps/uninstaller/UninstallReviewView.h"
#include "TALVORN/apps/uninstaller/UninstallView.h"
#include "TALVORN/kit/V2Empty.h"
#include "tests/apps/uninstaller/UninstallFixture.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSemaphore>
#include <QtConcurrent/QtConcurrentRun>

namespace talvorn {
namespace {
using namespace talvorn::testing;
using Code = UninstallError::Code;
using Phase = UninstallController::Phase;

// Holds the removal record in memory. Setting one of the errors makes the matching call fail until
// it is reset, so a test can break the journal and mend it again.
struct MemoryJournal final : UninstallJournaling {
    std::optional<UninstallReport> stored;
    std::optional<UninstallError> loadError;
    std::optional<UninstallError> saveError;
    // When held, a load waits for a release: a load that ends before the caller looks is never taken
    // for one that did not start.
    bool held = false;
    QSemaphore released;
    // The wait comes before the results are looked at, so whatever a test sets before the release
    // is what the load returns. It must run off the test's thread, or the release would never be
    // reached.
    std::expected<std::optional<UninstallReport>, UninstallError> load() override {
        if (held)
            released.acquire();
        if (loadError)
            return std::unexpected(*loadError);
        return stored;
    }
    // Saving an empty optional is how the record is cleared. On a scripted error the stored report
    // stays as it was.
    std::expected<void, UninstallError> save(const std::optional<UninstallReport>& report) override {
        if (saveError)
            return std::unexpected(*saveError);
        stored = report;
        return {};
    }
};

// Answers scans with a scripted snapshot and moves with a scripted report, handing over `handOver`
// reports first.
struct ScriptedEngine final : UninstallServicing {
    UninstallSnapshot snapshot;
    // Unless a test sets another result, a move ends in a journal failure, and `handOver` alone
    // then decides whether that failure came before or after some progress.
    std::expected<UninstallReport, UninstallError> moved = std::unexpected(UninstallError{Code::journal});
    int handOver = 0;
    QFuture<std::expected<UninstallSnapshot, UninstallError>> scan(QString, Cancel) override {
        return QtFuture::makeReadyFuture(std::expected<UninstallSnapshot, UninstallError>(snapshot));
    }
    // Runs on the global pool and calls the reporter from there, as opposed to the scan, whose
    // future is ready at once. The script is read on that worker, so a test must set `handOver`
    // and `moved` before it starts the move.
    QFuture<std::expected<UninstallReport, UninstallError>> move(UninstallReview review, Cancel, Reporter reporter) override {
        return QtConcurrent::run([this, review, reporter] {
            for (int i = 0; i < handOver; ++i)
                reporter(UninstallReport{review.snapshot.application.name, QDateTime::currentDateTimeUtc(), {}});
            return moved;
        });
    }
};

// Each candidate gets a fresh id, and six characters of it go into the path, so that candidates of
// one category can be told apart. Passing false leaves the tree unset, for an item that was not
// measured.
UninstallCandidate candidate(UninstallCategory category, bool measured = true) {
    UninstallCandidate made;
    made.id = QUuid::createUuid();
    made.url = QStringLiteral("/home/u/.config/x-%1").arg(made.id.toString(QUuid::Id128).left(6));
    made.category = category;
    made.evidence = "Exact identifier in your settings folder.";
    if (measured)
        made.tree = UninstallTree{{}, QByteArray(32, 'd'), 1, 4096, false};
    return made;
}

struct ControllerTest : ::testing::Test {
    // A move runs on the global pool inside `engine` (which only the fixture and the controller
    // hold) and calls the controller's reporter: it ends before either goes.
    ~ControllerTest() override { talvorn::testing::waitForPooledWork(); }

    // The engine, journal and copied text are declared before the controller that uses them, so
    // they are destroyed after it. Keep that order.
    std::shared_ptr<ScriptedEngine> engine = std::make_shared<ScriptedEngine>();
    std::shared_ptr<MemoryJournal> journal = std::make_shared<MemoryJournal>();
    QString copied;
    // Takes the place of the clipboard: it keeps the text for the test and reports success.
    UninstallController controller{{engine, journal, [this](const QString& text) {
                                        copied = text;
                                        return true;
                                    }}};

    void SetUp() override {
        engine->snapshot.id = QUuid::createUuid();
        engine->snapshot.application.name = "Editor";
        engine->snapshot.application.version = "2.1";
        engine->snapshot.application.bundleID = "org.example.Editor";
        // The tests address these by position: 0 is the application, 1 the cache, 2 the
        // preferences and 3 a helper that was not measured. Reordering them would quietly change
        // what each test selects.
        engine->snapshot.candidates = {candidate(UninstallCategory::application), candidate(UninstallCategory::cache),
                                       candidate(UninstallCategory::preferences), candidate(UninstallCategory::helper, false)};
        engine->snapshot.candidates[3].issue = "Manual review only. This item is never moved by TALVORN.";
        engine->snapshot.notes = {"This scan checks known app-data places in your home folder."};
    }
    // Returns at once if the controller is already idle, so it is only meaningful after a call
    // that has moved the phase on.
    bool idle() { return waitUntil([this] { return controller.phase() == Phase::idle; }, 5000); }
    // The record has to be read before a scan is accepted, hence the first wait. An assertion that
    // fails in here leaves only this helper; the calling test carries on.
    void enableAndScan() {
        controller.setEnabled(true);
        ASSERT_TRUE(idle());
        ASSERT_TRUE(controller.scan("/home/u/.local/share/applications/org.example.Editor.desktop"));
        ASSERT_TRUE(idle());
    }
};

TEST_F(ControllerTest, SwitchingOnReadsTheRecordAndAScanPreselectsOnlyTheApplication) {
    // Holding the load keeps the loading phase in place long enough to be seen.
    journal->held = true;
    controller.setEnabled(true);
    EXPECT_EQ(controller.phase(), Phase::loading);
    journal->released.release();
    ASSERT_TRUE(idle());
    EXPECT_TRUE(controller.journalReady());
    EXPECT_FALSE(controller.message());
    EXPECT_EQ(controller.runtimeState(), ModuleRuntimeState::ready);
    // The scripted scan has ended before the controller is handed it: the scan still shows as running
    // until the event loop turns.
    ASSERT_TRUE(controller.scan("/x.desktop"));
    EXPECT_EQ(controller.phase(), Phase::scanning);
    EXPECT_EQ(controller.message(), "Inspecting the selected application and known related locations…");
    ASSERT_TRUE(idle());
    // Of the four candidates only the application itself starts selected; the related data waits
    // for the user.
    EXPECT_EQ(controller.selectedIDs(), QSet<QUuid>({engine->snapshot.candidates[0].id}));
    EXPECT_EQ(controller.message(), "Scan finished. Review each location before selecting related data.");
    // A helper is never chosen; a change of selection drops the review.
    controller.setSelected(engine->snapshot.candidates[3].id, true);
    EXPECT_EQ(controller.selectedIDs().size(), 1);
    // Made only to be dropped: the next change of selection must invalidate it, or a move could
    // act on a list that the user has since altered.
    ASSERT_TRUE(controller.makeReview());
    controller.setSelected(engine->snapshot.candidates[2].id, true);
    EXPECT_FALSE(controller.review());
    const auto review = controller.makeReview();
    ASSERT_TRUE(review);
    // Preferences are now selected next to the application, so the user must confirm having looked
    // at the data.
    EXPECT_TRUE(review->requiresDataReview());
    // The second argument is that confirmation. Without it the move is refused and the phase does
    // not leave idle.
    EXPECT_FALSE(controller.move(*review, false));
    EXPECT_EQ(controller.phase(), Phase::idle);
}

TEST_F(ControllerTest, AJournalFailureBeforeAnyMoveLeavesTheSavedReportSaved) {
    journal->stored = UninstallReport{"Earlier", QDateTime::currentDateTimeUtc(), {}};
    enableAndScan();
    // No report is handed over, so the failure falls before anything was moved. The earlier report
    // is then still the true one, and there is nothing new to save.
    engine->handOver = 0;
    const auto review = controller.makeReview();
    ASSERT_TRUE(review && controller.move(*review, true));
    ASSERT_TRUE(idle());
    EXPECT_FALSE(controller.unsavedReport());
    EXPECT_EQ(controller.report()->application, "Earlier");
    EXPECT_EQ(controller.message(), UninstallError{Code::journal}.message());
    // With no unsaved result, the failure does not block further work.
    EXPECT_TRUE(controller.scan("/x.desktop"));
}

TEST_F(ControllerTest, AJournalFailureAfterAHandOverKeepsTheResultUnsavedUntilSaved) {
    enableAndScan();
    // Two progress reports arrive before the failure, so the controller holds a result that the
    // journal does not have.
    engine->handOver = 2;
    const auto review = controller.makeReview();
    ASSERT_TRUE(review && controller.move(*review, true));
    ASSERT_TRUE(idle());
    EXPECT_TRUE(controller.unsavedReport());
    // A new scan or a reload could replace the unsaved result, so both are refused until it is
    // saved.
    EXPECT_FALSE(controller.scan("/x.desktop"));
    EXPECT_FALSE(controller.loadRecord());
    // Copying stays possible while saving is still due, and it does not count as saving: the save
    // below is still needed.
    controller.copyResult();
    EXPECT_TRUE(copied.startsWith("Application: Editor\nLast Update: "));
    EXPECT_EQ(controller.message(), "Removal result copied.");
    ASSERT_TRUE(controller.saveReport());
    ASSERT_TRUE(idle());
    EXPECT_FALSE(controller.unsavedReport());
    EXPECT_EQ(controller.message(), "Removal record saved.");
}

TEST_F(ControllerTest, AStoredReportNeedingAttentionBlocksReviewsUntilCleared) {
    // An uncertain outcome means the move was begun but its end is not known, so the user has to
    // look before anything else is removed.
    UninstallResult uncertain{QUuid::createUuid(), "/home/u/x", UninstallOutcome::uncertain, {}, "A move was started."};
    journal->stored = UninstallReport{"Earlier", QDateTime::currentDateTimeUtc(), {uncertain}};
    enableAndScan();
    // The scan itself went through; it is the review, and with it any new move, that the old
    // report holds back.
    EXPECT_FALSE(controller.canReview());
    // Clearing needs an explicit confirmation. With false the record stays, which is why the next
    // call still has something to clear.
    EXPECT_FALSE(controller.clearRecord(false));
    ASSERT_TRUE(controller.clearRecord(true));
    ASSERT_TRUE(idle());
    EXPECT_FALSE(controller.report());
    EXPECT_EQ(controller.message(), "Removal record cleared. Items in Trash are unchanged.");
}

TEST_F(ControllerTest, AnUnreadableRecordGatesEverythingButReloading) {
    // The journal fails to load, which is not the same as loading with no report: the controller
    // must not go on as if there had been no earlier removal.
    journal->loadError = UninstallError{Code::journal};
    controller.setEnabled(true);
    ASSERT_TRUE(idle());
    EXPECT_FALSE(controller.journalReady());
    EXPECT_EQ(controller.message(), UninstallController::unreadableRecordMessage());
    EXPECT_FALSE(controller.scan("/x.desktop"));
    // Once the cause is gone, reloading is enough; the module does not have to be switched off and
    // on.
    journal->loadError.reset();
    ASSERT_TRUE(controller.loadRecord());
    ASSERT_TRUE(idle());
    EXPECT_TRUE(controller.journalReady());
}

// Lets new rows show and replaced ones go.
void settle() { waitUntil([] { return false; }, 30); }

// The page on the same scripted controller, one shot per state.
TEST_F(ControllerTest, UninstallerPageShowsEachStateAndTheReviewSheet) {
    // Editor's menu entry is there; Gone's went after the list was made, so it is not offered.
    const QString entries = temporaryFolder();
    InstalledApplication app;
    app.url = QUrl::fromLocalFile(entries + "/org.example.Editor.desktop");
    app.name = "Editor";
    app.bundleID = "org.example.Editor";
    {
        // The file closes at the end of this block, so the menu entry is complete before the view
        // checks for it.
        QFile entry(app.url.toLocalFile());
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=Editor\n");
    }
    // A copy of the first app with a url that has no file behind it, which is the only reason it
    // is left out.
    InstalledApplication gone = app;
    gone.url = QUrl::fromLocalFile(entries + "/org.example.Gone.desktop");
    gone.name = "Gone";
    gone.bundleID = "org.example.Gone";
    // Left out because its updater is the system, whether or not the machine running the test has
    // such an entry.
    InstalledApplication system = app;
    system.url = QUrl::fromLocalFile("/usr/share/applications/org.gnome.Nautilus.desktop");
    system.name = "Files";
    system.updater = AppUpdater::system;
    bool confirmed = false;
    // The confirmation is replaced by a function that says yes at once, so no dialog blocks the
    // test, and the flag shows that the question was put.
    UninstallView view(UninstallView::Dependencies{controller, {app, gone, system}, {}, {},
                                                   [&confirmed](QWidget*, std::function<void(bool)> answer) {
                                                       confirmed = true;
                                                       answer(true);
                                                   },
                                                   "app.talvorn.mac"});
    view.resize(760, 900);
    view.show();
    settle();
    EXPECT_TRUE(view.visibleTexts().contains("Uninstall is off. Turn it on to remove apps with what they leave behind."));
    settle();
    writeShot(view, "uninstaller-off");
    controller.setEnabled(true);
    ASSERT_TRUE(idle());
    // The same filter without the widgets: two apps go in, and the system app is dropped.
    EXPECT_EQ(UninstallView::pickableApps({app, system}, {}, "app.talvorn.mac").size(), 1);
    settle();
    QStringList offered;
    // Only tiles visible within the view count, so ones that are hidden do not show up as offered.
    for (const UninstallPickTile* tile : view.findChildren<UninstallPickTile*>())
        if (tile->isVisibleTo(&view))
            offered << tile->app().name;
    EXPECT_EQ(offered, QStringList{"Editor"});
    view.searchField()->setText("zzz");
    settle();
    EXPECT_TRUE(view.visibleTexts().contains(QString("No app matches \u201Czzz\u201D. System apps can't be removed here.")));
    // Capitals find "Editor", so the picker's search ignores case.
    view.searchField()->setText("EDI");
    settle();
    writeShot(view, "uninstaller-picker");
    ASSERT_TRUE(controller.scan(app.id()));
    settle();
    writeShot(view, "uninstaller-scanning");
    ASSERT_TRUE(idle());
    settle();
    // The application is preselected after a scan, so the page must not claim an empty selection.
    EXPECT_TRUE(view.visibleTexts().contains("Nothing chosen") == false);
    settle();
    const auto rows = view.findChildren<UninstallCandidateRow*>();
    // The rows follow the order of the snapshot's candidates, so the positions used below match
    // those in the fixture.
    ASSERT_EQ(rows.size(), 4);
    // The helper is shown with the reason it cannot be chosen, and its box stays disabled.
    EXPECT_FALSE(rows[3]->checkbox()->isEnabled());
    EXPECT_TRUE(rows[3]->texts().contains("Manual review only. This item is never moved by TALVORN."));
    settle();
    writeShot(view, "uninstaller-review");
    // Adds the preferences to the preselected application, which makes two items and brings in the
    // confirmation for data.
    rows[2]->checkbox()->click();
    settle();
    view.button("Move to Trash…")->click();
    settle();
    ASSERT_TRUE(waitUntil([&view] { return view.reviewSheet() && view.reviewSheet()->isVisible(); }, 3000));
    UninstallReviewView* sheet = view.reviewSheet();
    EXPECT_EQ(sheet->title(), "Move 2 items to the Trash?");
    // Listed in the order they move, which the note above the list promises: the app's own items last.
    ASSERT_EQ(sheet->itemLines().size(), 2);
    EXPECT_TRUE(sheet->itemLines().last().startsWith(uninstallCategoryRawValue(UninstallCategory::application)))
        << sheet->itemLines().join(" | ").toStdString();
    // Both lines in view, with nothing to scroll.
    const QScrollArea* lines = sheet->findChild<QScrollArea*>();
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->verticalScrollBar()->maximum(), 0);
    // Preferences are among the items, so the move button waits for the box that says the data was
    // looked at.
    EXPECT_FALSE(sheet->moveButton()->isEnabled());
    sheet->dataReviewedBox()->click();
    EXPECT_TRUE(sheet->moveButton()->isEnabled());
    writeShot(*sheet, "uninstall-confirm");
    // Set before the button is pressed, because the worker reads the script as soon as the move
    // starts.
    engine->handOver = 1;
    // A mixed result: the preferences reach the Trash while the application fails, which gives the
    // "1 of 2" in the message and a line with the failure's reason.
    engine->moved = UninstallReport{"Editor", QDateTime::currentDateTimeUtc(),
                                    {{engine->snapshot.candidates[2].id, "/home/u/.config/x", UninstallOutcome::moved,
                                      "/home/u/.local/share/Trash/files/x", {}},
                                     {engine->snapshot.candidates[0].id, "/home/u/.local/share/applications/e.desktop",
                                      UninstallOutcome::failed, {}, "The application or its related files changed."}}};
    sheet->moveButton()->click();
    settle();
    writeShot(view, "uninstaller-moving");
    ASSERT_TRUE(idle());
    EXPECT_EQ(controller.message(), "Moved 1 of 2 reviewed items to Trash. See the result below.");
    settle();
    EXPECT_TRUE(view.visibleTexts().contains("Failed \u00B7 The application or its related files changed."))
        << view.visibleTexts().join(" | ").toStdString();
    settle();
    EXPECT_TRUE(view.visibleTexts().contains("To bring something back, restore it from the Trash."));
    settle();
    writeShot(view, "uninstaller-result");
    settle();
    view.button("Clear Record…")->click();
    // The answer comes back within the click, so the flag is already set here; the clearing itself
    // takes until the controller is idle again.
    EXPECT_TRUE(confirmed);
    ASSERT_TRUE(idle());
    EXPECT_FALSE(controller.report());
}

// A shared folder under ~/Applications: the entry starts Tools/demo, and Tools also holds another
// app. Only the program is offered, nothing uncertain starts ticked, and the other app survives
// moving everything that can be chosen.
TEST(UninstallSharedFolderTest, UninstallingOneAppLeavesTheOtherAppInTheSharedFolder) {
    // The files and the menu entry below are real, inside the fixture's home, and the real engine
    // scans and moves them, unlike the scripted one above.
    UninstallHome fixture;
    fixture.write("Applications/Tools/demo", "#!/bin/sh\n");
    fixture.write("Applications/Tools/other-app/other-app", "#!/bin/sh\necho other\n");
    fixture.write("Applications/Tools/other-app/settings.json", "{\"keep\":true}\n");
    fixture.write("Applications/Tools/README.txt", "shared\n");
    // Found by the app's name only: uncertain, so never ticked for the user.
    fixture.write(".config/Demo/recent.txt", "a\n");
    // The entry is written last, once the program it starts exists. Its %U is a placeholder for
    // urls and not part of the program's path.
    fixture.writeEntry("Name=Demo\nExec=" + fixture.home.toUtf8() + "/Applications/Tools/demo %U\n");
    auto journal = fixture.journal();
    auto engine = std::make_shared<UninstallEngine>(
        engineDependencies(fixture.locations(), std::make_shared<FakeUninstallRunning>(), journal));
    UninstallController controller{{engine, journal, [](const QString&) { return true; }}};
    InstalledApplication demo;
    demo.url = QUrl::fromLocalFile(fixture.entry());
    demo.name = "Demo";
    demo.bundleID = fixture.id;
    UninstallView view(UninstallView::Dependencies{controller, {demo}, {}, {}, {}, "app.talvorn.mac"});
    view.resize(760, 900);
    view.show();
    controller.setEnabled(true);
    // Allows more time than the scripted tests, since real files are read and moved.
    auto idle = [&controller] { return waitUntil([&controller] { return controller.phase() == Phase::idle; }, 10000); };
    ASSERT_TRUE(idle()) << "the removal record did not load";
    // A replaced tile stays a child of the view until its deferred deletion is handled. Delivering
    // those events first keeps old tiles out of the count.
    const auto offered = [&view] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        int tiles = 0;
        for (UninstallPickTile* tile : view.findChildren<UninstallPickTile*>())
            tiles += tile->app().name == "Demo" ? 1 : 0;
        return tiles;
    };
    EXPECT_EQ(offered(), 1);
    ASSERT_TRUE(controller.scan(fixture.entry()));
    ASSERT_TRUE(idle()) << "the scan did not finish";
    ASSERT_TRUE(controller.snapshot());
    // A reference into the controller's own snapshot, and `program` points into it too. Neither is
    // used after the move starts; the later checks work from paths gathered before it.
    const UninstallSnapshot& snapshot = *controller.snapshot();
    // The folder is shared, so it must not be a candidate itself: moving it would take the other
    // app along.
    EXPECT_FALSE(candidateAt(snapshot, fixture.path("Applications/Tools")));
    const UninstallCandidate* program = candidateAt(snapshot, fixture.path("Applications/Tools/demo"));
    ASSERT_TRUE(program);
    EXPECT_TRUE(controller.selectedIDs().contains(program->id));
    int uncertain = 0;
    for (const UninstallCandidate& candidate : snapshot.candidates)
        if (candidate.uncertain) {
            ++uncertain;
            EXPECT_FALSE(controller.selectedIDs().contains(candidate.id)) << candidate.url.toStdString();
        }
    // Without this, the loop could pass by finding no uncertain candidate at all and so prove
    // nothing.
    EXPECT_GE(uncertain, 1) << "the fixture has a place found by name only";
    settle();
    writeShot(view, "uninstall-shared-folder");

    const QString tools = fixture.path("Applications/Tools");
    QStringList before;
    for (const char* name : {"other-app/other-app", "other-app/settings.json", "README.txt"})
        before << tools + "/" + name;
    // The widest choice a user can make, uncertain places included, so the files checked
    // afterwards survive because they are not candidates and not because they were left unticked.
    for (const UninstallCandidate& candidate : snapshot.candidates)
        if (candidate.isSelectable())
            controller.setSelected(candidate.id, true);
    const auto review = controller.makeReview();
    ASSERT_TRUE(review);
    ASSERT_TRUE(controller.move(*review, true));
    ASSERT_TRUE(idle()) << "the move did not finish";
    ASSERT_TRUE(controller.report());
    // The chosen program is gone, which shows that the move really ran and the survivors below are
    // not just the result of nothing happening.
    EXPECT_FALSE(QFileInfo::exists(fixture.path("Applications/Tools/demo")));
    for (const QString& sentinel : before)
        EXPECT_TRUE(QFileInfo::exists(sentinel)) << sentinel.toStdString();
    // The app just removed is no longer offered for picking.
    for (QPushButton* button : view.findChildren<QPushButton*>())
        if (button->text() == "Pick Another App" && button->isVisible())
            button->click();
    settle();
    EXPECT_EQ(offered(), 0);
    // Existing is not enough for the neighbour: its settings must still hold the same bytes.
    QFile settings(tools + "/other-app/settings.json");
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_EQ(settings.readAll(), "{\"keep\":true}\n");
}

} // namespace
} // namespace talvorn
