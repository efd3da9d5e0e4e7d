/*
 * Checks the quick actions palette: which actions the model offers, why one is unavailable, and
 * what running one does. The path is the same in nearly all tests: quickActionCatalogue builds a
 * list from the model's modules and controllers, quickActionSource joins the model to a
 * SceneBridge, and run returns an outcome that can close the palette, carry words at once or hand
 * back a task to wait for. A list is a snapshot and has to be built again after a module changes.
 * A source can be kept, since it answers from the state the model has when asked.
 */
#include "TALVORN/automation/modeldata/ModelDataController.h"
#include "TALVORN/clipboard/snippets/SnippetLibrary.h"
#include "TALVORN/files/diskactivity/DiskSpaceController.h"
#include "TALVORN/files/duplicates/DuplicateController.h"
#include "TALVORN/shell/mainwindow/NavigationRouter.h"
#include "TALVORN/devices/displays/DisplayInventoryController.h"
#include "TALVORN/devices/media/MediaControlsController.h"
#include "TALVORN/statistics/core/StatisticsController.h"
#include "TALVORN/launcher/panel/QuickActionsPanel.h"
#include "TALVORN/shell/entry/scenes/SceneBridge.h"
#include "TALVORN/shell/tools/ToolRegistration.h"
#include "TALVORN/power/keepawake/KeepAwakeController.h"
#include "TALVORN/power/rules/KeepAwakeTriggerController.h"
#include "platform/power/Power.h"
#include "platform/testing/FakeSystemReadings.h"
#include "tests/power/keepawake/PowerTestFixture.h"
#include "tests/shell/model/AppModelTestSupport.h"

#include <QFile>
#include <QLineEdit>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace talvorn::testing {
namespace {

using QuickActionsToolTest = AppModelTest;
using Kind = QuickAction::Kind;

// Counts by kind and not by whole action, because one kind can have many rows, such as one for
// each window arrangement.
qsizetype countOf(const QList<QuickAction>& actions, Kind kind) {
    return std::count_if(actions.begin(), actions.end(), [kind](const QuickAction& action) { return action.kind == kind; });
}

TEST_F(QuickActionsToolTest, TheCatalogueFollowsTheModules) {
    const auto model = makeModel();
    // Both modules are set by hand, so the result doesn't hang on which modules a new model has
    // on.
    model->setModuleEnabled(TalvornModule::windows, false);
    model->setModuleEnabled(TalvornModule::ocr, true);
    QList<QuickAction> actions = quickActionCatalogue(*model);
    ASSERT_FALSE(actions.isEmpty());
    // The overview opens the list and the welcome action closes it; the rows that depend on
    // modules lie in between.
    EXPECT_EQ(actions.first(), QuickAction::of(Kind::overview));
    EXPECT_EQ(countOf(actions, Kind::arrange), 0) << "arrangements offered with the window module off";
    EXPECT_TRUE(actions.contains(QuickAction::navigateTo(TalvornModule::ocr)));
    EXPECT_EQ(actions.last(), QuickAction::of(Kind::welcome));
    for (const QuickAction& action : actions) {
        if (action.kind == Kind::page) {
            // A page row is for a destination that belongs to no module. Pages of modules come as
            // navigate rows instead, and home is left to the overview row, so no page is offered
            // under two kinds.
            EXPECT_TRUE(destinationModules(*action.destination).empty());
            EXPECT_NE(*action.destination, TalvornDestination::home);
        }
    }
    model->setModuleEnabled(TalvornModule::windows, true);
    // The first list doesn't follow the module, so it is built again before the arrangements are
    // counted.
    actions = quickActionCatalogue(*model);
    EXPECT_EQ(countOf(actions, Kind::arrange), static_cast<qsizetype>(allWindowArrangements().size()));
    EXPECT_TRUE(actions.contains(QuickAction::of(Kind::refreshWindows)));
    // Without a target window an arrangement is refused with the window tools' own sentence.
    SceneBridge bridge;
    // This one source is used across several module switches below, so its answers must come from
    // the model as it is at each call.
    const auto source = quickActionSource(*model, bridge);
    EXPECT_TRUE(source.unavailableReason(QuickAction::arranging(WindowArrangement::leftHalf), std::nullopt).has_value());
    EXPECT_FALSE(source.unavailableReason(QuickAction::of(Kind::settings), std::nullopt).has_value());
    // The display inventory is listed with its module, and unavailable while it cannot read.
    model->setModuleEnabled(TalvornModule::displays, true);
    EXPECT_TRUE(quickActionCatalogue(*model).contains(QuickAction::of(Kind::refreshDisplays)));
    // Whether displays can be read depends on the machine and the moment, so the expected answer
    // is taken from the controller. No controller, one that is off, or one in the middle of a read
    // must each give a reason.
    const bool canRead = model->displays() && model->displays()->isEnabled() && !model->displays()->isReading();
    EXPECT_EQ(source.unavailableReason(QuickAction::of(Kind::refreshDisplays), std::nullopt).has_value(), !canRead);
    model->setModuleEnabled(TalvornModule::displays, false);
    EXPECT_FALSE(quickActionCatalogue(*model).contains(QuickAction::of(Kind::refreshDisplays)));
    const auto withoutTarget = source.run(QuickAction::arranging(WindowArrangement::leftHalf), std::nullopt);
    // Without a target the arrangement does nothing at all: no task, no closing and no words.
    EXPECT_FALSE(withoutTarget.task.has_value() || withoutTarget.closes || withoutTarget.feedback.has_value());
}

TEST_F(QuickActionsToolTest, InstalledAppsOfferTheirRefreshAndEveryAppOfTheScan) {
    const auto model = makeModel();
    model->setModuleEnabled(TalvornModule::apps, false);
    EXPECT_EQ(countOf(quickActionCatalogue(*model), Kind::refreshApps), 0);
    model->setModuleEnabled(TalvornModule::apps, true);
    // Switching the module on has to create the inventory, because the refresh row and the app
    // lookup below depend on it.
    ASSERT_TRUE(model->appInventory());
    const QList<QuickAction> actions = quickActionCatalogue(*model);
    EXPECT_EQ(countOf(actions, Kind::refreshApps), 1);
    EXPECT_EQ(actions.last(), QuickAction::of(Kind::welcome));
    SceneBridge bridge;
    const auto source = quickActionSource(*model, bridge);
    // Stands for an app that was removed after the list was built: the action still has a title
    // and can be searched, but its path leads to no installed app.
    const QuickAction gone = QuickAction::appOf("/nowhere/gone.desktop", "Gone");
    EXPECT_EQ(gone.title(), "Open App: Gone");
    // The title is "Open App: Gone", so "launch" can only match through search words kept besides
    // the title.
    EXPECT_TRUE(gone.matches("launch gone"));
    EXPECT_EQ(source.unavailableReason(gone, std::nullopt), "This app is no longer installed.");
    model->setModuleEnabled(TalvornModule::apps, false);
    // Asked through the source made while the module was on, which shows that the reason is worked
    // out anew.
    EXPECT_EQ(source.unavailableReason(QuickAction::of(Kind::refreshApps), std::nullopt), "Installed Apps is off.");
}

TEST_F(QuickActionsToolTest, SavedTextsAreListedWithTheirModuleAndRunOnTheTextPage) {
    const auto model = makeModel();
    model->setModuleEnabled(TalvornModule::snippets, true);
    const TextSnippet snippet{QUuid::createUuid(), QStringLiteral("Signature"), QString(), QStringLiteral("Best, A"),
                              std::nullopt};
    ASSERT_TRUE(model->snippetLibrary().save(snippet, std::nullopt).has_value());
    // Built from the same id and title as the saved text, so it equals the catalogue's own entry
    // and can be used to look it up.
    const QuickAction use = QuickAction::snippetOf(snippet.id, snippet.title);
    QList<QuickAction> actions = quickActionCatalogue(*model);
    ASSERT_TRUE(actions.contains(use));
    EXPECT_EQ(use.title(), QStringLiteral("Use Snippet: Signature"));
    EXPECT_EQ(use.section(), QStringLiteral("Text Snippets"));
    // The title has only the singular "Snippet"; the plural is in the section name. "sign" is just
    // the start of "Signature", so part of a word is enough.
    EXPECT_TRUE(use.matches(QStringLiteral("snippets sign")));
    // Before the actions that are always offered, which end the list.
    EXPECT_LT(actions.indexOf(use), actions.indexOf(QuickAction::of(Kind::sleepDiagnostics)));

    SceneBridge bridge;
    const auto outcome = quickActionSource(*model, bridge).run(use, std::nullopt);
    EXPECT_TRUE(outcome.closes);
    // Running the action leaves the id with the library as a request, so the text page can tell
    // which entry was meant.
    EXPECT_EQ(model->snippetLibrary().requestedSnippetID(), snippet.id);

    model->setModuleEnabled(TalvornModule::snippets, false);
    EXPECT_FALSE(quickActionCatalogue(*model).contains(use));
}

TEST_F(QuickActionsToolTest, SavedRegionsAreArrangementsThatSayWhenTheyAreGone) {
    const auto model = makeModel();
    model->setModuleEnabled(TalvornModule::windows, true);
    // This is a copy. The new region counts only once updateWindowBehavior has accepted the whole
    // set, so that call is asserted before the list is built.
    WindowManagementPreferences behavior = model->windowBehavior();
    SavedWindowRegion region;
    region.id = QUuid::createUuid();
    region.name = QStringLiteral("Reading column");
    region.region = NormalizedWindowRegion{0.25, 0.0, 0.5, 1.0};
    behavior.regions.append(region);
    ASSERT_TRUE(model->updateWindowBehavior(behavior));

    const QuickAction apply = QuickAction::regionOf(region.id, region.name);
    const QList<QuickAction> actions = quickActionCatalogue(*model);
    ASSERT_TRUE(actions.contains(apply));
    // After every arrangement, in the arrangements' section, under the region's own name.
    EXPECT_GT(actions.indexOf(apply), actions.indexOf(QuickAction::arranging(allWindowArrangements().back())));
    EXPECT_EQ(apply.title(), QStringLiteral("Reading column"));
    EXPECT_EQ(apply.section(), QStringLiteral("Arrange Window"));
    // "snap" is neither in the region's name nor in its section, so saved regions must carry extra
    // search words of their own.
    EXPECT_TRUE(apply.matches(QStringLiteral("snap reading")));

    SceneBridge bridge;
    const auto source = quickActionSource(*model, bridge);
    // With no window chosen the window tools' sentence stands; a deleted region says so first.
    EXPECT_EQ(source.unavailableReason(apply, std::nullopt),
              model->windowActionBlocker(WindowArrangement::maximize, std::nullopt));
    // The comparison above would also hold if both sides were empty, so this makes sure there
    // really is a reason.
    EXPECT_TRUE(source.unavailableReason(apply, std::nullopt).has_value());
    // A new id under the name of the saved region: the lookup goes by id, so the name alone
    // doesn't find it.
    EXPECT_EQ(source.unavailableReason(QuickAction::regionOf(QUuid::createUuid(), region.name), std::nullopt),
              QStringLiteral("This region no longer exists."));
    const auto withoutTarget = source.run(apply, std::nullopt);
    EXPECT_FALSE(withoutTarget.task.has_value() || withoutTarget.closes || withoutTarget.feedback.has_value());

    model->setModuleEnabled(TalvornModule::windows, false);
    EXPECT_FALSE(quickActionCatalogue(*model).contains(apply));
}

TEST_F(QuickActionsToolTest, MediaMetricsAndFanRowsFollowTheirControllers) {
    const auto model = makeModel();
    // Builds the list anew on each call, so it counts the rows for the state the controller has at
    // that moment.
    const auto mediaRows = [&] { return countOf(quickActionCatalogue(*model), Kind::media); };
    MediaControlsController* media = model->media();
    ASSERT_NE(media, nullptr);
    // The test switches the media controller itself, not a module, and the rows have to follow
    // that.
    media->setEnabled(false);
    EXPECT_EQ(mediaRows(), 0);
    media->setEnabled(true);
    const QList<QuickAction> actions = quickActionCatalogue(*model);
    ASSERT_EQ(mediaRows(), 3);
    // Only the first position is looked up. The other two must come right behind it, which fixes
    // the order as previous, play or pause, next.
    const qsizetype previous = actions.indexOf(QuickAction::mediaOf(MediaCommand::previous));
    EXPECT_EQ(actions.indexOf(QuickAction::mediaOf(MediaCommand::playPause)), previous + 1);
    EXPECT_EQ(actions.indexOf(QuickAction::mediaOf(MediaCommand::next)), previous + 2);
    EXPECT_EQ(QuickAction::mediaOf(MediaCommand::playPause).title(), QStringLiteral("Play or Pause"));
    EXPECT_TRUE(QuickAction::mediaOf(MediaCommand::next).matches(QStringLiteral("skip song")));
    SceneBridge bridge;
    const auto source = quickActionSource(*model, bridge);
    EXPECT_TRUE(source.run(QuickAction::mediaOf(MediaCommand::playPause), std::nullopt).closes);

    // Two words in either order find both fan rows, and nothing else.
    for (const QString& query : {QStringLiteral("rpm fan"), QStringLiteral("fan rpm")}) {
        EXPECT_TRUE(QuickAction::of(Kind::refreshFans).matches(query));
        EXPECT_TRUE(QuickAction::of(Kind::automaticFans).matches(query));
        EXPECT_FALSE(QuickAction::of(Kind::refreshMetrics).matches(query));
    }
    // One fitting word isn't enough: "rpm" belongs to this row, but "zebra" makes the whole query
    // fail.
    EXPECT_FALSE(QuickAction::of(Kind::refreshFans).matches(QStringLiteral("rpm zebra")));

    // Metrics with its module: the feedback says what the read found, after it ends.
    model->setModuleEnabled(TalvornModule::statistics, false);
    EXPECT_FALSE(quickActionCatalogue(*model).contains(QuickAction::of(Kind::refreshMetrics)));
    model->setModuleEnabled(TalvornModule::statistics, true);
    // Without a statistics controller there is no refresh to list or run, so the remaining checks
    // don't apply.
    if (!model->statistics())
        return;
    ASSERT_TRUE(quickActionCatalogue(*model).contains(QuickAction::of(Kind::refreshMetrics)));
    auto outcome = source.run(QuickAction::of(Kind::refreshMetrics), std::nullopt);
    EXPECT_FALSE(outcome.closes);
    // The words come either at once or as the result of a task. Both ways end in this one
    // variable, and the task's result is read only after it has finished. The 12 seconds are a
    // limit, not a fixed delay.
    std::optional<QString> feedback = outcome.feedback;
    if (outcome.task) {
        ASSERT_TRUE(waitUntil([&] { return outcome.task->isFinished(); }, 12000)) << "the metrics wait never ended";
        feedback = outcome.task->result();
    }
    ASSERT_TRUE(feedback.has_value());
    // Which sentence comes depends on whether the machine gave a reading, so either one is
    // accepted. Anything else fails and is printed.
    EXPECT_TRUE(*feedback == QStringLiteral("System metrics refreshed. CPU and network rates need two samples.") ||
                *feedback == QStringLiteral("Measurements are unavailable. Check that System sampling is on and try again."))
        << feedback->toStdString();
}

// Keep Awake on its power fakes, switched on as a saved choice.
class QuickActionsKeepAwakeTest : public AppModelTest {
protected:
    // Runs before the test body makes its model, so the model starts on the fakes and with AWAKE
    // saved as on. The fake readings must be put in before the move, because std::move hands the
    // whole set over to Power; after that power.power must not be used again.
    QuickActionsKeepAwakeTest() {
        power.power.readings = std::make_shared<platform::FakeSystemReadings>();
        platform.power = std::make_unique<platform::Power>(std::move(power.power));
        saveEnabled({QStringLiteral("AWAKE")});
    }
    PowerFakes power;
};

TEST_F(QuickActionsKeepAwakeTest, KeepAwakeActionsSayWhatRunsAfterwards) {
    const auto model = makeModel();
    model->switchOnModules();
    settle();
    SceneBridge bridge;
    const auto source = quickActionSource(*model, bridge);
    QList<QuickAction> actions = quickActionCatalogue(*model);
    ASSERT_TRUE(actions.contains(QuickAction::of(Kind::toggleManualSession)));
    EXPECT_FALSE(actions.contains(QuickAction::of(Kind::endKeepAwake))) << "end offered with no session";
    // The toggle starts a session here, as none was running. Its words are checked only by their
    // beginning, since the rest describes the session.
    const auto toggled = source.run(QuickAction::of(Kind::toggleManualSession), std::nullopt);
    EXPECT_FALSE(toggled.closes);
    ASSERT_TRUE(toggled.feedback.has_value());
    EXPECT_TRUE(toggled.feedback->startsWith(QStringLiteral("Keep Awake: "))) << toggled.feedback->toStdString();
    // The toggle changed what is running, so a new list is needed to see the end row that was
    // missing before.
    actions = quickActionCatalogue(*model);
    ASSERT_TRUE(actions.contains(QuickAction::of(Kind::endKeepAwake)));
    const auto ended = source.run(QuickAction::of(Kind::endKeepAwake), std::nullopt);
    // Comparing the optional with a text also fails when there is no feedback at all, so no
    // separate check is needed.
    EXPECT_EQ(ended.feedback, QStringLiteral("Keep Awake has ended."));

    // Starting is always offered; the rules' pause only once a rule exists.
    actions = quickActionCatalogue(*model);
    ASSERT_TRUE(actions.contains(QuickAction::of(Kind::startKeepAwake)));
    // The argument is the state the row was built for: false gives the row that pauses, true the
    // one that resumes. With no rule saved, neither may be listed.
    EXPECT_FALSE(actions.contains(QuickAction::pausingRules(false)));
    EXPECT_FALSE(actions.contains(QuickAction::pausingRules(true)));
    EXPECT_EQ(source.unavailableReason(QuickAction::of(Kind::startKeepAwake), std::nullopt), std::nullopt);
    const auto started = source.run(QuickAction::of(Kind::startKeepAwake), std::nullopt);
    EXPECT_FALSE(started.closes);
    // The session from the toggle has ended by now, so the count is one and not two.
    EXPECT_EQ(started.feedback, QStringLiteral("Keep Awake: 1 active session."));
    EXPECT_TRUE(quickActionCatalogue(*model).contains(QuickAction::of(Kind::endKeepAwake)));
}

TEST_F(QuickActionsKeepAwakeTest, TheRulesPauseAndResumeByTheStateTheListWasBuiltWith) {
    const auto model = makeModel();
    model->switchOnModules();
    settle();
    KeepAwakeTriggerController* rules = model->keepAwakeTriggers();
    ASSERT_NE(rules, nullptr);
    KeepAwakeRule rule;
    rule.name = QStringLiteral("Docked");
    rule.trigger = KeepAwakeTrigger{KeepAwakeTrigger::ExternalDisplayAndPower{}};
    rule.maximumMinutes = 120;
    // Saving a rule is what brings the pause row into the list, so it has to succeed before the
    // list is built.
    ASSERT_TRUE(rules->saveRule(rule));
    SceneBridge bridge;
    const auto source = quickActionSource(*model, bridge);
    ASSERT_TRUE(quickActionCatalogue(*model).contains(QuickAction::pausingRules(false)));
    EXPECT_EQ(QuickAction::pausingRules(false).title(), QStringLiteral("Pause Keep Awake Rules"));
    const auto paused = source.run(QuickAction::pausingRules(false), std::nullopt);
    EXPECT_FALSE(paused.closes);
    EXPECT_TRUE(rules->configuration().isPaused);
    // The controller may have a message of its own after pausing, and then that one is shown. The
    // fixed sentence is for when it has none.
    EXPECT_EQ(paused.feedback, rules->message().value_or(QStringLiteral("Automatic rules paused.")));

    const QList<QuickAction> actions = quickActionCatalogue(*model);
    ASSERT_TRUE(actions.contains(QuickAction::pausingRules(true)));
    // The two rows replace each other, so the list never shows pause and resume together in either
    // state checked here.
    EXPECT_FALSE(actions.contains(QuickAction::pausingRules(false)));
    EXPECT_EQ(QuickAction::pausingRules(true).title(), QStringLiteral("Resume Keep Awake Rules"));
    (void)source.run(QuickAction::pausingRules(true), std::nullopt);
    // The action carries true, the paused state it was listed for, so running it resumes the rules
    // and the flag goes back to false.
    EXPECT_FALSE(rules->configuration().isPaused);
}

TEST_F(QuickActionsKeepAwakeTest, RefreshingTheBatteryDescribesTheReadingItWaitedFor) {
    // Written again before the model is made, now with BAT beside AWAKE, so that the battery
    // refresh has its module on.
    saveEnabled({QStringLiteral("AWAKE"), QStringLiteral("BAT")});
    const auto model = makeModel();
    model->switchOnModules();
    settle();
    SceneBridge bridge;
    const auto source = quickActionSource(*model, bridge);
    auto outcome = source.run(QuickAction::of(Kind::refreshBattery), std::nullopt);
    EXPECT_FALSE(outcome.closes);
    std::optional<QString> feedback = outcome.feedback;
    // As with the metrics, the words come at once or from a task. The result is taken only when
    // the task is finished, and a wait past 8 seconds fails the test.
    if (outcome.task) {
        ASSERT_TRUE(waitUntil([&] { return outcome.task->isFinished(); }, 8000)) << "the battery wait never ended";
        feedback = outcome.task->result();
    }
    // The checks below read the optional's value, so an empty one has to stop the test here.
    ASSERT_TRUE(feedback.has_value());
    EXPECT_TRUE(*feedback == QStringLiteral("Battery status refreshed.") ||
                *feedback == QStringLiteral("Battery data is unavailable. Check that Battery is on and try again."))
        << feedback->toStdString();
}

// Every entry the palette lists, run as the palette runs it, must be seen to do something: a page shown
// in the main window, a window or the settings opened, a scan started, or words or a task handed back.
// A kind the list offers with no row here fails, so a new entry can't be added that does nothing.
TEST_F(QuickActionsToolTest, EveryActionThePaletteOffersActs) {
    const auto model = makeModel();
    settle();
    // These modules are switched on so that their rows are listed and run in the loop below.
    for (TalvornModule module : {TalvornModule::modelData, TalvornModule::duplicates, TalvornModule::diskSpace,
                                 TalvornModule::displays, TalvornModule::statistics, TalvornModule::snippets})
        model->setModuleEnabled(module, true);
    // Installed apps and saved folders would start the machine's own programs; the arrangements need a
    // window to move and are run against one by the window tests.
    for (TalvornModule module : {TalvornModule::apps, TalvornModule::favorites, TalvornModule::windows})
        model->setModuleEnabled(module, false);
    ModelDataController* data = model->modelData();
    DuplicateController* duplicates = model->duplicates();
    DiskSpaceController* disk = model->diskSpace();
    // The three controllers are used through plain pointers from here on, so a missing one has to
    // end the test now.
    ASSERT_TRUE(data && duplicates && disk);
    // True only when none of the three tools is working. It is waited for after the first scans
    // and after each row, so that a scan left running can't be taken for one started by the next
    // row.
    const auto idle = [&] { return !data->isBusy() && !duplicates->isScanning() && !disk->isScanning(); };
    // The rescans are listed once their tool has a folder: each measures one first.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Two files with the same bytes give the duplicate search a pair, and the .gguf ending makes
    // them look like model files.
    for (const char* name : {"a.gguf", "b.gguf"}) {
        QFile file(folder.filePath(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("same bytes");
    }
    // Has to be read before the first scan, while none of the tools has a folder yet.
    const QList<QuickAction> before = quickActionCatalogue(*model);
    for (Kind rescan : {Kind::rescanModelData, Kind::rescanDuplicates, Kind::rescanDiskSpace})
        EXPECT_EQ(countOf(before, rescan), 0) << "a rescan listed before its tool has a folder";
    ASSERT_TRUE(data->scan(folder.path(), std::nullopt, std::nullopt));
    duplicates->scan(folder.path(), std::nullopt);
    disk->scan(folder.path(), std::nullopt);
    // The three scans are started one after the other without a pause, so this one wait covers
    // them all.
    ASSERT_TRUE(waitUntil(idle, 20'000)) << "the first scans of the folder";
    ASSERT_TRUE(data->selectedFolder() && duplicates->selectedFolder() && disk->selectedFolder());

    SceneBridge bridge;
    QStringList opened;
    int settingsOpened = 0;
    // The bridge only records what would be opened: window identifiers go into a list and requests
    // for the settings into a count, so no real window is needed.
    bridge.setOpenWindowAction([&opened](const QString& identifier) { opened.append(identifier); });
    bridge.setOpenSettingsAction([&settingsOpened] { ++settingsOpened; });
    const auto source = quickActionSource(*model, bridge);
    NavigationRouter& router = model->router();
    // Collects the kinds that were run. The loop alone would pass on a list that lacks an
    // important row, so the set is checked afterwards.
    QSet<Kind> seen;
    // The list is fetched once, before the first row runs, so changes made by one action don't
    // alter which rows follow.
    for (const QuickAction& action : source.catalogue()) {
        SCOPED_TRACE(action.title().toStdString());
        // Each starts away from the page it should show, with nothing opened.
        const TalvornDestination away =
            action.kind == Kind::overview ? TalvornDestination::launcher : TalvornDestination::home;
        // The overview leads to home, so it starts from the launcher. Started at home, an action
        // that did nothing would look right.
        router.showDestination(away);
        opened.clear();
        settingsOpened = 0;
        QuickActionPalette::Outcome outcome = source.run(action, std::nullopt);
        seen.insert(action.kind);
        // The opened list must hold "main" and nothing else, so a second request for a window
        // fails as well. Both helpers are made inside the loop because they look at this row's
        // outcome.
        const auto showsPage = [&](TalvornDestination page) {
            EXPECT_EQ(router.destination(), page);
            EXPECT_EQ(opened, QStringList{QStringLiteral("main")}) << "the main window was not brought up";
            EXPECT_TRUE(outcome.closes);
        };
        // Words or a task are enough here. The task is cancelled and not awaited, so it doesn't
        // run on into the next rows; the battery and metrics tests wait for real results.
        const auto answers = [&] {
            EXPECT_TRUE(outcome.feedback.has_value() || outcome.task.has_value()) << "nothing to say or wait for";
            if (outcome.task)
                outcome.task->cancel();
        };
        switch (action.kind) {
        case Kind::overview:
            showsPage(TalvornDestination::home);
            break;
        case Kind::navigate:
            showsPage(destinationForModule(*action.module));
            // One destination can hold more than one module, so the page alone doesn't prove that
            // the right module was chosen.
            EXPECT_EQ(router.module(), action.module);
            break;
        case Kind::page:
            showsPage(*action.destination);
            break;
        case Kind::profiles:
            showsPage(TalvornDestination::profiles);
            break;
        case Kind::rescanModelData:
            // Read straight after run and before any wait, while a scan that has begun still
            // counts as busy.
            EXPECT_TRUE(data->isBusy()) << "no scan started";
            showsPage(destinationForModule(TalvornModule::modelData));
            break;
        case Kind::rescanDuplicates:
            EXPECT_TRUE(duplicates->isScanning()) << "no scan started";
            showsPage(destinationForModule(TalvornModule::duplicates));
            break;
        case Kind::rescanDiskSpace:
            EXPECT_TRUE(disk->isScanning()) << "no scan started";
            showsPage(destinationForModule(TalvornModule::diskSpace));
            break;
        case Kind::refreshDisplays:
            showsPage(destinationForModule(TalvornModule::displays));
            break;
        case Kind::snippet:
            showsPage(destinationForModule(TalvornModule::snippets));
            break;
        case Kind::shelfCollection:
            showsPage(destinationForModule(TalvornModule::shelf));
            break;
        case Kind::recognizeImage:
            showsPage(destinationForModule(TalvornModule::ocr));
            break;
        case Kind::awakeRules:
        case Kind::sleepDiagnostics:
            // Both kinds lead to the same page, so only the section tells whether the right one
            // was opened.
            EXPECT_EQ(router.section(), action.kind == Kind::awakeRules ? PageSection::awakeRules : PageSection::awakeSleep);
            showsPage(destinationForModule(TalvornModule::awake));
            break;
        case Kind::settings:
        case Kind::shortcutSettings:
            // The settings have their own bridge action and no window identifier, so the count is
            // checked and not the opened list.
            EXPECT_EQ(settingsOpened, 1);
            EXPECT_TRUE(outcome.closes);
            break;
        case Kind::configuration:
        case Kind::welcome:
            // These two open a window of their own instead of a page in the main one, so the
            // identifier has to be the one that belongs to the kind.
            EXPECT_EQ(opened, QStringList{action.kind == Kind::welcome ? QStringLiteral("welcome")
                                                                       : QStringLiteral("configuration")});
            EXPECT_TRUE(outcome.closes);
            break;
        case Kind::refreshBattery:
        case Kind::refreshWindows:
        case Kind::refreshMetrics:
        case Kind::refreshFans:
        case Kind::automaticFans:
        case Kind::startKeepAwake:
        case Kind::endKeepAwake:
        case Kind::toggleManualSession:
        case Kind::pauseAwakeRules:
            answers();
            break;
        default:
            // Records the failure without leaving the test, so the remaining rows still run and
            // one pass names each kind that lacks a case.
            ADD_FAILURE() << "offered here with no check that it acts";
        }
        // A rescan started by one row ends before the next row's page is measured.
        ASSERT_TRUE(waitUntil(idle, 20'000)) << "the rescan to end";
    }
    // These kinds must be offered with the modules chosen above. The others in the switch are
    // checked when listed but not demanded here.
    for (Kind listed : {Kind::rescanModelData, Kind::rescanDuplicates, Kind::rescanDiskSpace, Kind::profiles,
                        Kind::overview, Kind::navigate, Kind::page, Kind::settings})
        EXPECT_TRUE(seen.contains(listed)) << "not offered: " << QuickAction::of(listed).title().toStdString();
    // Busy or without a folder, the rescans say what they wait for.
    ASSERT_TRUE(data->scan(folder.path(), std::nullopt, std::nullopt));
    // Asked right after the scan was started and with no wait in between, so the tool is busy
    // although its folder is chosen.
    EXPECT_EQ(source.unavailableReason(QuickAction::of(Kind::rescanModelData), std::nullopt),
              QStringLiteral("Choose a folder in Model Data and wait for the current work to finish."));
    ASSERT_TRUE(waitUntil(idle, 20'000)) << "the last scan to end";
    // The folder is the same and only the work has ended, so the reason before came from the
    // running scan.
    EXPECT_FALSE(source.unavailableReason(QuickAction::of(Kind::rescanModelData), std::nullopt).has_value());
    // Clearing takes the folder away while nothing is running, which is the other half of the
    // rule. The row then has a reason and also leaves the list.
    disk->clear();
    EXPECT_EQ(source.unavailableReason(QuickAction::of(Kind::rescanDiskSpace), std::nullopt),
              QStringLiteral("Choose a folder in Disk Space and wait for the current scan to finish."));
    EXPECT_EQ(countOf(quickActionCatalogue(*model), Kind::rescanDiskSpace), 0);
}

TEST_F(QuickActionsToolTest, EachRequestOpensAFreshPaletteAndResetsTheFlag) {
    const auto model = makeModel();
    SceneBridge bridge;
    // Passed as the panel's owner. It is declared after the model and the bridge, so it is
    // destroyed before them.
    QObject owner;
    QuickActionsPanel* panel = installQuickActionsPanel(*model, bridge, &owner);
    // The flag works as a request and not as a state: setting it opens the palette at once, and it
    // reads false again straight away. Otherwise a second true would be no change and couldn't ask
    // for another palette.
    model->setCommandPalettePresented(true);
    ASSERT_TRUE(panel->isOpen());
    EXPECT_FALSE(model->isCommandPalettePresented());
    // Kept only to compare addresses. The second request may have replaced this widget, so it must
    // not be used after that.
    QWidget* first = panel->panel();
    model->setCommandPalettePresented(true);
    EXPECT_NE(panel->panel(), first);
    EXPECT_FALSE(model->isCommandPalettePresented());
    // The settings action closes the palette and asks the scenes for the settings window.
    int settingsOpened = 0;
    bridge.setOpenSettingsAction([&settingsOpened] { ++settingsOpened; });
    // Set to another tab first, so that the shortcuts tab found below can only come from the
    // action.
    model->setSettingsTab(SettingsTab::general);
    panel->palette()->setQuery(QStringLiteral("keyboard shortcuts"));
    // Return runs the row that the query has selected, so this goes the same way as a user's key
    // press in the search field.
    QTest::keyClick(panel->palette()->searchField(), Qt::Key_Return);
    EXPECT_EQ(settingsOpened, 1);
    EXPECT_EQ(model->settingsTab(), SettingsTab::shortcuts);
    // The settings request is checked right after the key press, but the palette may take a moment
    // to close, so that is waited for, up to two seconds.
    ASSERT_TRUE(waitUntil([panel] { return !panel->isOpen(); }, 2000)) << "the palette stayed open";
}

} // namespace
} // namespace talvorn::testing
