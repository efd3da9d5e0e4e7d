#include "TALVORN/shell/panel/NowList.h"

#include "TALVORN/apps/uninstaller/UninstallController.h"
#include "TALVORN/apps/uninstaller/UninstallJournal.h"
#include "TALVORN/automation/agents/AgentActivityController.h"
#include "TALVORN/clipboard/controller/ClipboardController.h"
#include "TALVORN/files/archives/ArchiveController.h"
#include "TALVORN/output/ArchiveWorkingNames.h"
#include "TALVORN/files/rename/BatchRenameController.h"
#include "TALVORN/files/rename/RenameRecordStore.h"
#include "TALVORN/files/rules/FileRuleController.h"
#include "TALVORN/files/rules/FileRuleStore.h"
#include "TALVORN/files/video/VideoToolController.h"
#include "TALVORN/automation/tasks/TaskMonitorController.h"
#include "TALVORN/automation/profiles/TalvornProfileController.h"
#include "TALVORN/kit/DSNowRow.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/power/keepawake/KeepAwakeController.h"
#include "TALVORN/shell/mainwindow/NavigationRouter.h"
#include "TALVORN/vocabulary/Navigation.h"
#include "platform/power/Power.h"
#include "platform/testing/FakeAudioSystem.h"
#include "platform/testing/FakeTrash.h"
#include "platform/testing/FakeSystemReadings.h"
#include "tests/power/keepawake/PowerTestFixture.h"
#include "tests/shell/model/AppModelTestSupport.h"

#include <QDir>
#include <QFile>
#include <QPromise>
#include <QPushButton>

namespace talvorn::testing {
namespace {

class NowListTest : public AppModelTest {
protected:
    NowListTest() {
        power.power.readings = std::make_shared<platform::FakeSystemReadings>();
        platform.power = std::make_unique<platform::Power>(std::move(power.power));
        saveEnabled({QStringLiteral("AWAKE")});
    }

    static QPushButton* button(QWidget* row, const QString& title) {
        for (QPushButton* each : row->findChildren<QPushButton*>())
            if (each->text() == title)
                return each;
        return nullptr;
    }

    PowerFakes power;
};

TEST_F(NowListTest, ListsWhatRunsWithTheButtonThatEndsItAndIsQuietOtherwise) {
    auto model = makeModel();
    model->switchOnModules();
    settle();
    KeepAwakeController* awake = model->keepAwakeController();
    ASSERT_TRUE(awake);
    int navigated = 0;
    NowList list(*model, model->router(), false, 3, [&] { ++navigated; });
    list.resize(360, 200);
    list.show();
    const bool quiet = list.effects().isEmpty();
    if (quiet) {
        EXPECT_TRUE(list.showsEmptyState());
        writeShot(list, QStringLiteral("now-list-empty"));
    }

    ASSERT_TRUE(awake->startSession(KeepAwakeLength{KeepAwakeLength::Duration{600}}, {}, true));
    // Redrawn at once, before any event loop turn runs the old rows' deferred deletes: the list is
    // never empty and full at the same time.
    list.redraw();
    ASSERT_TRUE(list.row(QStringLiteral("awake")));
    EXPECT_FALSE(list.showsEmptyState());
    ASSERT_TRUE(waitUntil([&] { return list.row(QStringLiteral("awake")); }));
    EXPECT_FALSE(list.showsEmptyState());
    auto* row = static_cast<DSNowRow*>(list.row(QStringLiteral("awake")));
    EXPECT_EQ(list.effects().value(0).title, QStringLiteral("Keeping this computer awake"));
    EXPECT_EQ(list.effects().value(0).detail, QStringLiteral("1 active session. The display also stays on."));
    ASSERT_TRUE(button(row, QStringLiteral("End")));
    writeShot(list, QStringLiteral("now-list-full"));

    NowList compact(*model, model->router(), true, 1, {});
    compact.resize(360, 80);
    compact.show();
    ASSERT_EQ(compact.effects().size(), 1);
    EXPECT_EQ(compact.effects()[0].kind, TalvornEffect::Kind::changing);
    // Its detail is short: the time left, rounded up to whole minutes.
    auto* compactRow = static_cast<DSNowRow*>(compact.row(QStringLiteral("awake")));
    ASSERT_TRUE(compactRow && compactRow->detailView());
    EXPECT_EQ(compactRow->detailView()->text(), QStringLiteral("10m left"));
    writeShot(compact, QStringLiteral("now-list-compact"));

    button(row, QStringLiteral("End"))->click();
    EXPECT_TRUE(awake->sessions().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !list.row(QStringLiteral("awake")); }));
    EXPECT_EQ(list.showsEmptyState(), quiet);
    EXPECT_TRUE(compact.effects().isEmpty() || compact.effects()[0].id != QStringLiteral("awake"));
    EXPECT_EQ(navigated, 0);

    // A session with no end reads as such in the compact form.
    ASSERT_TRUE(awake->startSession(KeepAwakeLength{KeepAwakeLength::Indefinitely{}}));
    EXPECT_EQ(NowList::compactAwakeDetail(*awake), QStringLiteral("Until you end it"));
    awake->endAllSessions();

    // Keep Awake switched off: its sessions are no effect, whatever its controller lists.
    ASSERT_TRUE(awake->startSession(KeepAwakeLength{KeepAwakeLength::Duration{600}}));
    model->setModuleEnabled(TalvornModule::awake, false);
    list.redraw();
    EXPECT_FALSE(list.row(QStringLiteral("awake")));
}

// The running profile and the agent follower reach the list through the model's own controllers.
TEST_F(NowListTest, ListsTheRunningProfileAndAgentFollowingReadFromTheModel) {
    platform.audio = std::make_shared<platform::FakeAudioSystem>();
    agentHome = temporaryFolder();
    ASSERT_TRUE(QDir().mkpath(agentHome + "/.codex/sessions"));
    auto model = makeModel();
    model->switchOnModules();
    model->setModuleEnabled(TalvornModule::tasks, true);
    settle();
    NowList list(*model, model->router(), false, 3, {});
    list.resize(360, 300);
    list.show();
    ASSERT_FALSE(list.row(QStringLiteral("profile")));
    ASSERT_FALSE(list.row(QStringLiteral("agents")));

    TalvornProfileController* profiles = model->profiles();
    ASSERT_TRUE(profiles);
    TalvornProfile calls;
    calls.name = QStringLiteral("Calls");
    calls.maximumMinutes = 30;
    calls.keepAwake = true;
    profiles->beginDraft(calls);
    profiles->saveDraft();
    profiles->previewProfile(calls.id);
    ASSERT_TRUE(waitUntil([&] { return !profiles->isBusy(); })) << "waited for the preview";
    ASSERT_TRUE(profiles->canStart()) << profiles->startBlocker().value_or(QString()).toStdString();
    profiles->start();
    ASSERT_TRUE(waitUntil([&] { return list.row(QStringLiteral("profile")); })) << "waited for the profile's row";
    EXPECT_EQ(readEffectInputs(*model).profileName, QStringLiteral("Calls"));

    AgentActivityController* agents = model->agentActivity();
    ASSERT_TRUE(agents);
    AgentActivityController::Preferences follow;
    follow.follows = true;
    // As the Tasks page's switch does it.
    ASSERT_TRUE(agents->savePreferences(follow));
    agents->updateFollowing();
    ASSERT_TRUE(agents->isFollowing()) << agents->issue().value_or(QString()).toStdString();
    ASSERT_TRUE(readEffectInputs(*model).followsAgents)
        << "tasks on: " << (model->moduleState(TalvornModule::tasks) && model->moduleState(TalvornModule::tasks)->isEnabled);
    ASSERT_TRUE(waitUntil([&] { return list.row(QStringLiteral("agents")); })) << "waited for the agents' row";
    writeShot(list, QStringLiteral("now-list-profile-agents"));

    // Its End button ends the run; switching the Task Monitor off drops the follower's row.
    QPushButton* end = button(list.row(QStringLiteral("profile")), QStringLiteral("End"));
    ASSERT_TRUE(end);
    end->click();
    ASSERT_TRUE(waitUntil([&] { return !list.row(QStringLiteral("profile")); })) << "waited for the run to end";
    EXPECT_FALSE(profiles->active());
    model->setModuleEnabled(TalvornModule::tasks, false);
    ASSERT_TRUE(waitUntil([&] { return !list.row(QStringLiteral("agents")); })) << "waited for following to stop";
}

// A start after a kill: a job's hidden output, a batch rename stopped part-way, a File Rules run and a
// removal stopped between their steps. Home lists each where "All quiet" would stand, until the user
// resolves it; the panel's compact list stays about what runs. As the application starts, none of it is
// read (nor the clipboard's history) until the first frame, which shows none of it, is drawn.
TEST_F(NowListTest, ListsWhatAKillLeftInsteadOfAllQuietUntilItIsResolved) {
    const QString root = temporaryFolder();
    platform.paths = platform::Paths::under(root);
    auto trash = std::make_unique<platform::FakeTrash>();
    platform::FakeTrash* trashed = trash.get();
    platform.trash = std::move(trash);
    const QString& support = platform.paths.applicationSupport;

    // A converter's hidden output and its note, as a killed process leaves them.
    const QString working = root + "/" + ArchiveWorkingNames::workingName("Clip (converted).mp4");
    const QString notes = QDir(support).filePath(QLatin1String(ArchiveWorkingNames::notesFolderName));
    ASSERT_TRUE(QDir().mkpath(notes));
    for (const auto& [path, bytes] : {std::pair{working, QByteArray("half a video")}, {notes + "/k1.partial", working.toUtf8()}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()) << path.toStdString();
    }
    // Two of three files renamed when the batch was killed: no closing message.
    files::RenameReceipt receipt;
    for (int i = 0; i < 3; ++i) {
        const files::RenameIdentity identity{"f3c1-ext4", quint64(42 + i), 1, 2, 10, 3, 4};
        receipt.items.append({files::RenameEntry{QUuid::createUuid(), root, "ref", identity, identity,
                                                 QStringLiteral("Shot %1.png").arg(i), QStringLiteral("Trip %1.png").arg(i), {}},
                              i < 2 ? files::RenameOutcome::renamed : files::RenameOutcome::pending, std::nullopt});
    }
    ASSERT_TRUE(QDir().mkpath(support + "/BatchRename"));
    ASSERT_OK(files::RenameRecordStore(support + "/BatchRename/LastRename.json").save(receipt));
    // A rule run stopped before it confirmed its one file.
    files::FileRuleStore rules(support + "/FileRules");
    ASSERT_OK(rules.load());
    files::FileRuleBook book;
    files::FileRuleReport report;
    report.rule = QStringLiteral("Inbox");
    report.items = {{root + "/a.pdf", root + "/out/a.pdf", files::FileRuleResultState::pending, std::nullopt}};
    book.report = report;
    ASSERT_OK(rules.save(book));
    // A removal that had written its intent for an item but not the outcome.
    UninstallReport removal{QStringLiteral("Demo"), QDateTime::currentDateTimeUtc(),
                            {{QUuid::createUuid(), root + "/.config/demo", UninstallOutcome::uncertain, std::nullopt,
                              std::nullopt}}};
    const std::unique_ptr<UninstallJournal> journal = UninstallJournal::makeDefault(support);
    ASSERT_TRUE(journal->load());
    const auto saved = journal->save(removal);
    ASSERT_TRUE(saved) << saved.error().message().toStdString();

    saveEnabled({QStringLiteral("RENAME"), QStringLiteral("FILERULES"), QStringLiteral("UNINSTALL"), QStringLiteral("CLIP")});
    firstFrameFirst = true;
    auto model = makeModel();
    model->switchOnModules();
    NowList list(*model, model->router(), false, 3, {});
    list.resize(720, 420);
    list.show();
    const QStringList notices{"unfinished-outputs", "interrupted-rename", "file-rule-result", "removal-record"};
    settle();
    EXPECT_TRUE(trashed->trashed().isEmpty()) << "swept before the first frame";
    for (const QString& id : notices)
        EXPECT_FALSE(list.row(id)) << id.toStdString() << " read before the first frame";
    ASSERT_TRUE(model->rename() && model->fileRules() && model->uninstaller() && model->clipboard());
    EXPECT_FALSE(model->rename()->isEnabled() || model->fileRules()->isEnabled() || model->uninstaller()->isEnabled() ||
                 model->clipboard()->isEnabled());
    EXPECT_TRUE(model->moduleState(TalvornModule::rename)->isEnabled) << "the module is on; only its controller waits";

    model->runDeferredStart();
    EXPECT_TRUE(model->rename()->isEnabled() && model->fileRules()->isEnabled() && model->uninstaller()->isEnabled() &&
                model->clipboard()->isEnabled());
    ASSERT_TRUE(waitUntil([&] {
        return std::ranges::all_of(notices, [&](const QString& id) { return list.row(id) != nullptr; });
    })) << "waited for the four notices";
    EXPECT_FALSE(list.showsEmptyState());
    EXPECT_EQ(trashed->trashed(), QStringList{working});
    const TalvornEffectInputs in = readEffectInputs(*model);
    EXPECT_EQ(in.movedUnfinishedOutputs, QStringList{"Clip (converted).mp4"});
    EXPECT_EQ(in.interruptedRename, QStringLiteral("2 of 3 files renamed, 1 not renamed"));
    EXPECT_EQ(in.fileRuleToReview, QStringLiteral("Inbox"));
    EXPECT_EQ(in.removalToReview, QStringLiteral("Demo"));
    writeShot(list, QStringLiteral("now-list-left-from-before"));
    NowList compact(*model, model->router(), true, 3, {});
    for (const QString& id : notices)
        EXPECT_FALSE(compact.row(id)) << id.toStdString();

    // Dismissed, the moved outputs go; Open leads to the page that resolves a record.
    QPushButton* dismiss = button(list.row("unfinished-outputs"), QStringLiteral("Dismiss"));
    ASSERT_TRUE(dismiss);
    dismiss->click();
    ASSERT_TRUE(waitUntil([&] { return !list.row("unfinished-outputs"); })) << "waited for the dismissed row to go";
    QPushButton* open = button(list.row("interrupted-rename"), QStringLiteral("Open"));
    ASSERT_TRUE(open);
    open->click();
    EXPECT_EQ(model->router().module(), TalvornModule::rename);

    // Each record resolved where it is kept takes its row with it; nothing left, Home is quiet again.
    ASSERT_TRUE(model->rename()->clearRecord());
    ASSERT_TRUE(model->fileRules()->acknowledgeResult(true));
    ASSERT_TRUE(model->uninstaller()->clearRecord(true));
    ASSERT_TRUE(waitUntil([&] {
        return std::ranges::none_of(notices, [&](const QString& id) { return list.row(id) != nullptr; });
    })) << "waited for the resolved records' rows to go";
    EXPECT_EQ(list.showsEmptyState(), list.effects().isEmpty());
}

// A video preparation the user asked to track reaches the Task Monitor through the model's wiring, and
// so Home, while it runs; its end is reported back as the task's outcome.
TEST_F(NowListTest, ATrackedVideoPreparationIsATaskOnHomeUntilItEnds) {
    platform.paths = platform::Paths::under(temporaryFolder());
    saveEnabled({QStringLiteral("TASKS"), QStringLiteral("VIDEOS")});
    auto model = makeModel();
    model->switchOnModules();
    settle();
    VideoToolController* videos = model->videos();
    TaskMonitorController* monitor = model->taskMonitor();
    ASSERT_TRUE(videos && monitor && monitor->isEnabled());
    NowList list(*model, model->router(), false, 3, {});
    list.show();
    videos->setTaskTracking(true, false);
    QPromise<VideoToolController::Outcome> preparing;
    QFuture<VideoToolController::Outcome> work = preparing.future();
    ASSERT_TRUE(videos->runJob(QStringLiteral("Preparing"), true,
                               [work](const ArchiveCancellation&, const FileJob<VideoToolController::Outcome>::Progress&) { return work; }));
    ASSERT_EQ(monitor->tasks().size(), 1);
    EXPECT_EQ(monitor->tasks()[0].title, QStringLiteral("Video Preparation"));
    EXPECT_EQ(monitor->tasks()[0].reporter, TrackedTask::Reporter::videoPreparation);
    ASSERT_TRUE(waitUntil([&] { return list.row(QStringLiteral("tasks")); })) << "waited for the task's row on Home";

    preparing.start();
    // A preparation ends with its preview; this one met no target, which is still an end.
    preparing.addResult(VideoToolController::Outcome(VideoToolPreview{}));
    preparing.finish();
    ASSERT_TRUE(waitUntil([&] { return !videos->isBusy() && !list.row(QStringLiteral("tasks")); }))
        << "waited for the preparation to end and its row to go";
    ASSERT_EQ(monitor->tasks().size(), 1);
    EXPECT_EQ(monitor->tasks()[0].state, TrackedTaskState::completed);
}

TEST(NowListButtonsTest, GivesEachEffectItsOwnButtons) {
    EXPECT_EQ(NowList::buttonTitles(QStringLiteral("awake")), QStringList{QStringLiteral("End")});
    EXPECT_EQ(NowList::buttonTitles(QStringLiteral("paste-sequence")),
              (QStringList{QStringLiteral("Skip"), QStringLiteral("Stop")}));
    EXPECT_EQ(NowList::buttonTitles(QStringLiteral("clipboard-history")), QStringList{QStringLiteral("Turn Off")});
    EXPECT_EQ(NowList::buttonTitles(QStringLiteral("recording")), QStringList{QStringLiteral("Stop")});
    EXPECT_EQ(NowList::buttonTitles(QStringLiteral("battery-history")), QStringList{QStringLiteral("Open")});
    EXPECT_EQ(NowList::buttonTitles(QStringLiteral("unfinished-outputs")), QStringList{QStringLiteral("Dismiss")});
    EXPECT_EQ(NowList::buttonTitles(QStringLiteral("removal-record")), QStringList{QStringLiteral("Open")});
}

} // namespace
} // namespace talvorn::testing
