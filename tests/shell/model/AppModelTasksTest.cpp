/*
 * Walks one model through the life of a task: module off, module on, a task open, a quit begun and
 * cancelled, module off again. Each stage relies on the state the stage before left behind, so the
 * order of the blocks matters. The fixture hands fake power to the platform before a model is
 * built, and an open task then shows up as a session of the keep-awake controller.
 */
#include "TALVORN/automation/tasks/TaskMonitorController.h"
#include "TALVORN/power/keepawake/KeepAwakeController.h"
#include "platform/power/Power.h"
#include "tests/power/keepawake/PowerTestFixture.h"
#include "tests/shell/model/AppModelTestSupport.h"

namespace talvorn::testing {
namespace {

class AppModelTasksTest : public AppModelTest {
protected:
    AppModelTasksTest() { platform.power = std::make_unique<platform::Power>(std::move(fakes.power)); }
    PowerFakes fakes;
};

TEST_F(AppModelTasksTest, TheTaskMonitorFollowsItsModuleAndTakesPartInTheQuit) {
    // Keep-awake is on from the start so that the task can hold a session there, while the tasks
    // module is left out and starts off.
    saveEnabled({QStringLiteral("AWAKE")});
    const auto model = makeModel();
    TaskMonitorController* monitor = model->taskMonitor();
    ASSERT_NE(monitor, nullptr);
    EXPECT_FALSE(monitor->isEnabled()) << "its module is off";
    EXPECT_EQ(model->moduleState(TalvornModule::tasks)->runtime, ModuleRuntimeState::disabled);

    model->setModuleEnabled(TalvornModule::tasks, true);
    EXPECT_TRUE(monitor->isEnabled());
    EXPECT_EQ(model->moduleState(TalvornModule::tasks)->runtime, ModuleRuntimeState::ready);
    const auto id = monitor->startTask(QStringLiteral("Nightly build"), TrackedTaskKind::build,
                                       TrackedTask::Reporter::manual, 60, true);
    ASSERT_TRUE(id);
    EXPECT_EQ(model->moduleState(TalvornModule::tasks)->runtime, ModuleRuntimeState::active) << "a task is open";
    ASSERT_NE(model->keepAwakeController(), nullptr);
    EXPECT_EQ(model->keepAwakeController()->sessions().size(), 1) << "the task's own session";

    // Stays empty when no registration has the slot, which the assertion below catches before the
    // first dereference.
    std::optional<QuitComponent> quit;
    for (const ToolRegistration& tool : toolRegistrations()) {
        for (const ToolRegistration::QuitStep& step : tool.quitSteps) {
            if (step.slot == QuitSlot::taskMonitor)
                quit = step.make(*model);
        }
    }
    ASSERT_TRUE(quit);
    EXPECT_FALSE(quit->hasPendingWork()) << "nothing retained, nothing to review";
    EXPECT_TRUE(quit->saveRecords());
    // Saving the records is what puts the monitor into its terminating state, so the restore has
    // something to undo.
    EXPECT_TRUE(monitor->isTerminating());
    quit->restoreAfterCancelledQuit();
    EXPECT_FALSE(monitor->isTerminating()) << "a cancelled quit tracks on";

    model->setModuleEnabled(TalvornModule::tasks, false);
    EXPECT_FALSE(monitor->isEnabled());
    EXPECT_EQ(model->moduleState(TalvornModule::tasks)->runtime, ModuleRuntimeState::disabled);
    EXPECT_TRUE(model->keepAwakeController()->sessions().isEmpty()) << "switched off, the task let its session go";
}

} // namespace
} // namespace talvorn::testing
