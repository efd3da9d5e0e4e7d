/*
 * Runs an AppModel against fake power events, a fake clock and a counted battery reader, and
 * checks how the battery module reaches its controller, page, sidebar badge, quit handling and
 * statistics. The fixture assembles the fakes and hands them to the platform, then every test
 * builds its own model through makeBatteryModel. Switching modules on and off is what drives most
 * of the tests, and results that arrive later are awaited with turnUntil or waitUntil. The final
 * test checks the tables through which pages and module views are registered.
 */
#include "TALVORN/shell/mainwindow/BatteryBadge.h"
#include "TALVORN/shell/mainwindow/DestinationPageRow.h"
#include "TALVORN/shell/mainwindow/SidebarBadge.h"
#include "TALVORN/shell/modules/ModuleContentView.h"
#include "TALVORN/shell/tools/ToolDependencies.h"
#include "TALVORN/shell/delegate/QuitComponent.h"
#include "TALVORN/shell/mainwindow/NavigationRouter.h"
#include "TALVORN/power/battery/BatteryAlertsView.h"
#include "TALVORN/power/battery/BatteryHistoryView.h"
#include "TALVORN/power/battery/BatterySettingsView.h"
#include "TALVORN/power/chargepages/BatteryChargingView.h"
#include "TALVORN/power/pages/BatteryPageV2.h"
#include "TALVORN/power/battery/BatteryController.h"
#include "TALVORN/power/battery/BatteryHistoryController.h"
#include "TALVORN/statistics/core/StatisticsController.h"
#include "platform/power/Power.h"
#include "platform/testing/FakeNotifications.h"
#include "shared/BatteryReadCoordinator.h"
#include "tests/shell/model/AppModelTestSupport.h"
#include "tests/power/battery/BatteryTestSupport.h"
#include "tests/power/keepawake/PowerTestFixture.h"

#include <QHBoxLayout>


namespace talvorn::testing {
namespace {

// Owns the fakes for the whole test while each model is a local of the test body, so the model is
// destroyed first and the raw pointers and callbacks below stay usable for as long as it lives.
class AppModelBatteryTest : public AppModelTest {
protected:
    AppModelBatteryTest() {
        auto events = std::make_unique<platform::FakePowerEvents>();
        // The raw pointer is taken before the move, because afterwards the local unique_ptr is
        // empty. The test only observes the object through it and must not delete it.
        batteryEvents = events.get();
        fakes.power.batteryEvents = std::move(events);
        fakes.power.statisticsEvents = std::make_unique<platform::FakePowerEvents>();
        clock = fakes.clock;
        // This moves the whole set of power fakes away, so both event sources have to be assigned
        // before it. A later change to fakes.power would not reach this Power object.
        platform.power = std::make_unique<platform::Power>(std::move(fakes.power));
        // The coordinator gets two callables: one that produces a reading and one that tells the
        // time in seconds. Both capture this, so they depend on the fixture's clock and counter
        // still being there when called.
        readings = std::make_shared<BatteryReadCoordinator>(
            [this] {
                // Counting each call lets a test prove that a reading was, or was not, taken. The
                // counter is atomic, so it stays well defined even when the increment and the
                // test's load happen on different threads.
                ++reads;
                BatterySnapshot s;
                // The capture time comes from the fake clock's wall time, whereas the
                // coordinator's own time source uses the continuous time of the same clock.
                s.capturedAt = clock->wallNow();
                s.isPresent = true;
                s.percentage = 70;
                s.isCharging = false;
                s.isExternalPower = false;
                return s;
            },
            [this] { return std::chrono::duration<double>(clock->continuousNow()).count(); });
    }

    // The platform is handed over here, so a test that needs something extra in it, such as
    // notifications, must set that before calling. The readings coordinator is shared between the
    // fixture and the model, and the watchdog is passed as a plain pointer.
    std::unique_ptr<AppModel> makeBatteryModel() {
        return std::make_unique<AppModel>(AppModel::Dependencies{
            .settingsStore = LocalSettingsStore::standard(defaults),
            .platform = platform,
            .watchdog = &watchdog,
            .fansReadable = true,
            .batteryReadings = readings,
        });
    }

    PowerFakes fakes;
    platform::FakePowerEvents* batteryEvents = nullptr;
    platform::FakeContinuousClock* clock = nullptr;
    std::shared_ptr<BatteryReadCoordinator> readings;
    std::atomic<int> reads = 0;
};

TEST_F(AppModelBatteryTest, theBatteryModuleSwitchDrivesTheControllerAndRecordsItsMonitoring) {
    const auto model = makeBatteryModel();
    BatteryController* battery = model->batteryController();
    ASSERT_NE(battery, nullptr);
    EXPECT_NE(model->chargeControl(), nullptr) << "charge control comes with the battery controller";
    EXPECT_FALSE(battery->isEnabled()) << "Battery is not switched on at launch";
    model->refreshBatteryReading();
    EXPECT_EQ(reads.load(), 0) << "nothing is read while the module is off";

    model->setModuleEnabled(TalvornModule::battery, true);
    EXPECT_TRUE(battery->isEnabled());
    EXPECT_TRUE(batteryEvents->isRunning());
    // Monitoring is reached only after the event loop has turned, unlike the enabled flag and the
    // running event source, which are checked straight after the switch.
    EXPECT_TRUE(turnUntil([&] { return battery->monitoringState() == MonitoringState::monitoring; }));
    EXPECT_EQ(model->moduleState(TalvornModule::battery)->monitoring, MonitoringState::monitoring);

    // Switching the module on may already have caused reads, so the test compares with a baseline
    // instead of a fixed total. With a baseline of 1, the refresh has to bring the counter to 2.
    const int before = reads.load();
    // Moves the coordinator's time on by 2.0 seconds, so the refresh is requested at a later
    // moment than any read made while switching on.
    clock->advance(std::chrono::milliseconds(2000));
    model->refreshBatteryReading();
    EXPECT_TRUE(turnUntil([&] { return reads.load() == before + 1; }));

    model->setModuleEnabled(TalvornModule::battery, false);
    EXPECT_FALSE(battery->isEnabled());
    EXPECT_EQ(model->moduleState(TalvornModule::battery)->monitoring, MonitoringState::off);
}

TEST_F(AppModelBatteryTest, theQuitRowSavesTheHistoryAndResumesAfterACancelledQuit) {
    const auto model = makeBatteryModel();
    QuitComponent row = model->batteryHistoryQuitComponent();
    ASSERT_EQ(row.owner, model->batteryController());
    // The three callbacks are called below, so the test stops here if one of them is empty.
    ASSERT_TRUE(row.hasPendingWork && row.saveHistory && row.restoreAfterCancelledQuit);
    EXPECT_FALSE(row.hasPendingWork());
    // An optional separates "no answer yet" from an answer of false. The callback writes to this
    // local by reference, which is why the test waits for the answer before going on.
    std::optional<bool> saved;
    row.saveHistory([&saved](bool result) { saved = result; });
    ASSERT_TRUE(turnUntil([&] { return saved.has_value(); }));
    EXPECT_TRUE(*saved) << "nothing pending counts as saved";
    row.restoreAfterCancelledQuit();
    EXPECT_FALSE(model->batteryController()->history().isRecording()) << "no folder was chosen";
}

TEST_F(AppModelBatteryTest, theBatteryPageOpensTheControllersAlertsAndOptionsSheets) {
    const auto model = makeBatteryModel();
    model->setModuleEnabled(TalvornModule::battery, true);
    // The page and the test share this router: setting a section on it is how the rest of the
    // shell asks the page for a sheet. The page reacts within the call, so the sheet can be
    // checked at once.
    NavigationRouter router;
    BatteryPageV2 page(powerPageDependencies(*model, router));
    page.resize(980, 900);
    page.show();
    EXPECT_FALSE(page.sheet().has_value());

    router.setSection(PageSection::batteryOptions);
    ASSERT_TRUE(page.sheet().has_value());
    EXPECT_EQ(page.sheet()->title, QStringLiteral("Battery Options"));
    EXPECT_FALSE(router.section().has_value()) << "the section is used once";
    EXPECT_FALSE(page.findChildren<BatterySettingsView*>().isEmpty());

    page.setSheet(BatteryPageV2::alertsSheet);
    // Gives the event loop a turn before the view is looked up among the page's children.
    QCoreApplication::processEvents();
    EXPECT_FALSE(page.findChildren<BatteryAlertsView*>().isEmpty());
    writeShot(page, QStringLiteral("battery-page-section-menu"));

    // The charge-limit card's details action asks for the charging section.
    router.setSection(PageSection::batteryCharging);
    ASSERT_TRUE(page.sheet().has_value());
    EXPECT_EQ(page.sheet()->title, QStringLiteral("Charging Profiles & Details"));
    EXPECT_FALSE(page.findChildren<BatteryChargingView*>().isEmpty());

    // Nothing asks for the alerts through the router: the section is only cleared.
    page.setSheet(std::nullopt);
    // The sheet was closed just before, so an empty sheet here shows that this section opened
    // nothing, and not that an earlier sheet was left in place.
    router.setSection(PageSection::batteryAlerts);
    EXPECT_FALSE(page.sheet().has_value());
}

TEST_F(AppModelBatteryTest, theHistorySectionOpensTheDashboardsHistoryPage) {
    const auto model = makeBatteryModel();
    model->setModuleEnabled(TalvornModule::battery, true);
    NavigationRouter router;
    BatteryPageV2 page(powerPageDependencies(*model, router));
    page.resize(980, 900);
    page.show();

    router.setSection(PageSection::batteryHistory);
    ASSERT_EQ(page.sheet(), BatteryPageV2::historySheet);
    EXPECT_FALSE(router.section().has_value());
    QCoreApplication::processEvents();
    EXPECT_FALSE(page.findChildren<BatteryHistoryView*>().isEmpty());
}

} // namespace
} // namespace talvorn::testing

namespace talvorn::testing {
namespace {

TEST_F(AppModelBatteryTest, theSidebarBadgeShowsTheChargeOnlyWhileTheModuleIsOnAndKnowsIt) {
    const auto model = makeBatteryModel();
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    QWidget* made = SidebarBadge::make(*model, TalvornDestination::battery);
    // The cast gives null both when no badge was made and when the badge is of another type, so
    // one assertion covers both cases.
    auto* badge = dynamic_cast<BatteryBadge*>(made);
    ASSERT_NE(badge, nullptr) << "the battery tool registers its badge";
    // Adding the badge to the layout makes row its parent and owner. Because row is declared after
    // model, it is destroyed first and takes the badge with it while the model still exists.
    layout->addWidget(badge);
    // A child widget counts as visible only when its parents are shown too. Without this call the
    // hidden checks would pass for the wrong reason and the visible one could not succeed.
    row.show();
    EXPECT_FALSE(badge->isVisible()) << "module off: no badge";

    model->setModuleEnabled(TalvornModule::battery, true);
    ASSERT_TRUE(turnUntil([&] { return badge->isVisible(); }));
    EXPECT_EQ(badge->text(), QStringLiteral("70%"));

    model->setModuleEnabled(TalvornModule::battery, false);
    EXPECT_FALSE(badge->isVisible()) << "module off again, even with a reading";
}

TEST_F(AppModelBatteryTest, withStatisticsOnTheBatteryIsReadThroughItsSamplesAndKeepsItReading) {
    // Statistics come with the session's notifications.
    platform.notifications = std::make_unique<platform::FakeNotifications>();
    const auto model = makeBatteryModel();
    BatteryController* battery = model->batteryController();
    StatisticsController* statistics = model->statistics();
    ASSERT_NE(battery, nullptr);
    ASSERT_NE(statistics, nullptr);
    model->setModuleEnabled(TalvornModule::statistics, true);
    // Statistics are switched on alone first, so the later change from idle to background can be
    // put down to the battery module.
    EXPECT_EQ(statistics->demand(), StatisticsController::Demand::idle) << "nobody looks and no battery module";
    model->setModuleEnabled(TalvornModule::battery, true);
    EXPECT_TRUE(battery->usesStatistics());
    EXPECT_EQ(statistics->demand(), StatisticsController::Demand::background) << "the battery module keeps it reading";
    EXPECT_TRUE(waitUntil([&] { return statistics->snapshot().has_value() && battery->snapshot().has_value(); }, 20000));
    // The wait above is an EXPECT, so the test carries on after a timeout. This guard keeps it
    // from dereferencing an empty snapshot.
    if (statistics->snapshot() && battery->snapshot()) {
        EXPECT_EQ(battery->snapshot()->capturedAt, statistics->snapshot()->battery->capturedAt)
            << "the battery module shows the statistics sample's reading";
    }

    model->setModuleEnabled(TalvornModule::statistics, false);
    EXPECT_FALSE(battery->usesStatistics()) << "without statistics the battery reads on its own again";
    model->setModuleEnabled(TalvornModule::battery, false);
    // Statistics come back with the battery module off, and the demand must be idle again: the
    // background demand lasts no longer than the module that caused it.
    model->setModuleEnabled(TalvornModule::statistics, true);
    EXPECT_EQ(statistics->demand(), StatisticsController::Demand::idle);
}

TEST_F(AppModelBatteryTest, everyToolsRowsReachTheShellsTablesInTheirOrder) {
    const auto pages = destinationPageRows();
    // Strictly ascending order also rules out two rows for one destination. Starting at 1 keeps
    // the i - 1 index valid, and an empty table skips the loop, leaving missing pages to the check
    // below.
    for (std::size_t i = 1; i < pages.size(); ++i)
        EXPECT_LT(static_cast<int>(pages[i - 1].destination), static_cast<int>(pages[i].destination));
    for (TalvornDestination destination : {TalvornDestination::home, TalvornDestination::keepAwake, TalvornDestination::battery,
                                           TalvornDestination::system, TalvornDestination::windows,
                                           TalvornDestination::clipboard, TalvornDestination::cleanPaste,
                                           TalvornDestination::capture, TalvornDestination::shelf, TalvornDestination::fileTools, TalvornDestination::storage,
                                           TalvornDestination::apps})
        EXPECT_TRUE(hasDestinationPage(destination)) << destinationName(destination).toStdString();

    QList<TalvornModule> withContent;
    for (const ModuleContentView::Row& row : ModuleContentView::rows())
        withContent.append(row.module);
    // The comparison covers content and order, so a new content row has to be added to this list
    // at the position where it appears in the table.
    EXPECT_EQ(withContent, (QList<TalvornModule>{TalvornModule::battery, TalvornModule::awake, TalvornModule::switcher,
                                                 TalvornModule::windows, TalvornModule::statistics, TalvornModule::fans,
                                                 TalvornModule::snippets, TalvornModule::apps, TalvornModule::uninstaller, TalvornModule::fileRules, TalvornModule::favorites, TalvornModule::shelf, TalvornModule::rename,
                                                 TalvornModule::textActions, TalvornModule::diskSpace, TalvornModule::duplicates,
                                                 TalvornModule::ocr, TalvornModule::modelData,
                                                 TalvornModule::audioDevices,
                                                 TalvornModule::pdf, TalvornModule::images,
                                                 TalvornModule::screenshots, TalvornModule::clipboard, TalvornModule::camera,
                                                 TalvornModule::screenRecording, TalvornModule::archives}))
        << [&] {
               // GoogleTest evaluates the streamed message only on failure, so the list of module
               // codes is built just when it is needed to show the actual order.
               QStringList codes;
               for (TalvornModule module : withContent)
                   codes.append(moduleCode(module));
               return codes.join(QLatin1Char(' ')).toStdString();
           }();

    // Each content row builds its tool's view over the model's controllers.
    const auto model = makeBatteryModel();
    for (TalvornModule module : {TalvornModule::battery, TalvornModule::awake}) {
        ModuleContentView content(*model, module);
        EXPECT_NE(content.content(), nullptr) << moduleCode(module).toStdString();
    }
}

} // namespace
} // namespace talvorn::testing
