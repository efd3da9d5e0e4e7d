/*
 * Tests the surface that ties tray value items, their panels and the app model together, on fake
 * platform parts. The first test follows a click from the fake tray item to a visible panel, then
 * through the panel's button to the router and the window action, and watches how an open panel
 * changes the demand on the statistics. The second checks how a timer run becomes text and a
 * symbol, then that the item comes and goes with a run. Before items are looked up, refresh() is
 * called by hand so that they match the current state.
 */
#include "TALVORN/shell/delegate/ValueItemsSurface.h"

#include "TALVORN/launcher/timer/Timer.h"
#include "TALVORN/launcher/todo/TodoController.h"
#include "TALVORN/power/flow/PowerFlowView.h"
#include "TALVORN/shell/entry/scenes/SceneBridge.h"
#include "TALVORN/shell/mainwindow/NavigationRouter.h"
#include "TALVORN/statistics/core/StatisticsController.h"
#include "TALVORN/statistics/valueitems/MenuBarValueItems.h"
#include "TALVORN/statistics/valueitems/MenuBarValueSwitches.h"
#include "platform/power/Power.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeKeepAwake.h"
#include "platform/testing/FakePowerEvents.h"
#include "platform/testing/FakePowerSource.h"
#include "platform/testing/FakeProcessExits.h"
#include "platform/testing/FakeStatusItems.h"
#include "platform/testing/FakeSystemReadings.h"
#include "platform/testing/FakeUserProcesses.h"
#include "tests/shell/entry/scenes/SceneTestModel.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

// A session with a tray and the statistics: a click on the processor's value item opens its panel
// under the click, and the panel's button takes the user to the System page and closes the panel.
TEST(ValueItemsSurfaceTest, ClickingAValueItemOpensItsPanelAndItsButtonOpensThePage) {
    // A plain observing pointer: the platform owns the fake, and the set-up callback fills this in
    // while the model is being built.
    platform::FakeStatusItems* items = nullptr;
    testing::SceneTestModel app{std::nullopt, {}, [&items](platform::Platform& platform) {
                                    testing::addStatisticsPower(platform);
                                    auto fakes = std::make_unique<platform::FakeStatusItems>();
                                    // Taken before the move below, after which fakes no longer
                                    // holds the object.
                                    items = fakes.get();
                                    platform.statusItems = std::move(fakes);
                                }};
    app.model->setModuleEnabled(TalvornModule::statistics, true);
    StatisticsController* statistics = app.model->statistics();
    ASSERT_TRUE(statistics);
    // withShown works on the preferences passed in and returns the changed set, so the other
    // switches keep their values.
    statistics->setPreferences(MenuBarValueSwitches::withShown(MenuBarValueKind::cpu, true, statistics->preferences()));
    SceneBridge bridge;
    int shownWindows = 0;
    bridge.setOpenWindowAction([&](const QString&) { ++shownWindows; });
    ValueItemsSurface surface(*app.model, bridge, app.platform);
    ASSERT_TRUE(surface.items());
    surface.items()->refresh();
    ASSERT_TRUE(surface.items()->hasItem(MenuBarValueKind::cpu));
    platform::FakeStatusItem* cpu = nullptr;
    for (platform::FakeStatusItem* item : items->alive()) {
        if (item->identifier() == QStringLiteral("talvorn.value.cpu"))
            cpu = item;
    }
    ASSERT_TRUE(cpu);

    cpu->click({platform::StatusItemClick::Button::left, QPoint(600, 12)});
    ASSERT_TRUE(surface.panel());
    EXPECT_TRUE(surface.panel()->isVisible());
    auto* panel = qobject_cast<MenuBarValuePanel*>(surface.panel()->content());
    ASSERT_TRUE(panel) << "the panel holds the value panel of the kind";
    EXPECT_EQ(panel->kind(), MenuBarValueKind::cpu);
    // The bounds may be absent, so the first operand tests for them before the second reads them.
    EXPECT_TRUE(surface.panel()->bounds() && surface.panel()->bounds()->contains(surface.panel()->geometry().center()));

    // Moving to another page first means that the System destination checked below can come from
    // the button alone.
    app.model->router().showDestination(TalvornDestination::home);
    // The click closes the surface's panel, so the panel pointer is not used again after this
    // line.
    panel->findChild<QAbstractButton*>(QStringLiteral("openInTalvorn"))->click();
    EXPECT_FALSE(surface.panel());
    EXPECT_EQ(app.model->router().destination(), TalvornDestination::system);
    EXPECT_EQ(shownWindows, 1) << "the main window is asked for";

    // With no value item shown, an open panel alone keeps the readings live.
    statistics->setPreferences(MenuBarValueSwitches::withShown(MenuBarValueKind::cpu, false, statistics->preferences()));
    // The demand with nothing on view is kept as a baseline: it must differ from live for the next
    // check to mean anything, and closing the panel must bring it back.
    const StatisticsController::Demand unseen = statistics->demand();
    ASSERT_NE(unseen, StatisticsController::Demand::live);
    // Opened without a click point, so the panel must also work when there is no position to place
    // it by.
    surface.openPanel(MenuBarValueKind::memory, std::nullopt);
    EXPECT_EQ(statistics->demand(), StatisticsController::Demand::live);
    surface.closePanel();
    EXPECT_EQ(statistics->demand(), unseen);

    // The battery panel holds the power flow the battery page draws.
    ASSERT_TRUE(app.model->batteryController());
    surface.openPanel(MenuBarValueKind::battery, QPoint(600, 12));
    ASSERT_TRUE(surface.panel());
    EXPECT_TRUE(surface.panel()->content()->findChild<PowerFlowView*>());
    surface.closePanel();
}

TEST(ValueItemsSurfaceTest, TheTimerItemCountsDownOrUpAndShowsOnlyWhileATimerRuns) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The expected texts fix the rounding. Time left rounds up: 61.2 s becomes 62 s, or 1:02, and
    // 90.4 s becomes 1:31. Time past the end rounds down: 5.8 s gives +0:05, with the alert set.
    // In the focus row the 90.4 decides the text although the date beside it is now. The stopwatch
    // counts up from its date, so 75 s ago reads 1:15.
    const struct {
        TimerRun run;
        QString value;
        QString symbol;
        bool alert;
    } cases[] = {
        {{TimerMode::countdown, std::nullopt, 300.0, now.addMSecs(61200), std::nullopt, 0}, "1:02", "timer", false},
        {{TimerMode::countdown, std::nullopt, 300.0, now.addMSecs(-5800), std::nullopt, 0}, "+0:05", "timer", true},
        {{TimerMode::focus, FocusPhase::focus, 1500.0, now, 90.4, 0}, "1:31", "brain.head.profile", false},
        {{TimerMode::stopwatch, std::nullopt, std::nullopt, now.addSecs(-75), std::nullopt, 0}, "1:15", "stopwatch", false},
    };
    for (const auto& c : cases) {
        // The same now that built the cases is passed in, so the results do not depend on how long
        // the loop takes.
        const MenuBarValueInputs::Timer item = ValueItemsSurface::timerItem(c.run, now);
        EXPECT_EQ(item.value, c.value);
        EXPECT_EQ(item.symbol, c.symbol);
        EXPECT_EQ(item.alert, c.alert) << c.value.toStdString();
    }

    platform::FakeStatusItems* items = nullptr;
    testing::SceneTestModel app{std::nullopt, {}, [&items](platform::Platform& platform) {
                                    auto fakes = std::make_unique<platform::FakeStatusItems>();
                                    items = fakes.get();
                                    platform.statusItems = std::move(fakes);
                                }};
    SceneBridge bridge;
    ValueItemsSurface surface(*app.model, bridge, app.platform);
    ASSERT_TRUE(surface.items());
    ValueItemsSurface::setShown(*app.model, MenuBarValueKind::timer, true);
    ValueItemsSurface::setShown(*app.model, MenuBarValueKind::todo, true);
    surface.items()->refresh();
    // Switching the kind on is not enough for the timer: the item also needs a run.
    EXPECT_FALSE(surface.items()->hasItem(MenuBarValueKind::timer)) << "no item while nothing runs";
    app.model->timer().startCountdown(90);
    surface.items()->refresh();
    ASSERT_TRUE(surface.items()->hasItem(MenuBarValueKind::timer));
    platform::FakeStatusItem* timer = nullptr;
    for (platform::FakeStatusItem* item : items->alive())
        if (item->identifier() == QStringLiteral("talvorn.value.timer"))
            timer = item;
    ASSERT_TRUE(timer);
    // The run uses the real clock, so a second may tick over between the start and the refresh;
    // both texts are right for 90 s.
    EXPECT_TRUE(timer->valueLabel() == QStringLiteral("1:30") || timer->valueLabel() == QStringLiteral("1:29"))
        << timer->valueLabel().toStdString();
    // The fake item may go away with the run, so the timer pointer is not read after this.
    app.model->timer().stop();
    surface.items()->refresh();
    EXPECT_FALSE(surface.items()->hasItem(MenuBarValueKind::timer)) << "the item goes with the run";

    // The to-do item stands whether or not something is due (its look shows it always by default).
    app.model->todo().add(QStringLiteral("Pay rent today"));
    surface.items()->refresh();
    EXPECT_TRUE(surface.items()->hasItem(MenuBarValueKind::todo));
}

} // namespace
} // namespace talvorn
