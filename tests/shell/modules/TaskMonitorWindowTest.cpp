/*
 * Tests what the model makes once it has a continuous clock: the task monitor with its window,
 * notifications and page, and the profile controller with its page. The fixture puts the power
 * fakes into the platform, a test may add other fakes, and only then is makeModel() called, so the
 * model is built over them. The tests drive the model and look the window up among the
 * application's top-level widgets. That window outlives the call that shows it, so a test that
 * opens it also deletes it.
 */
#include "TALVORN/automation/profiles/ProfilesPageV2.h"
#include "TALVORN/automation/profiles/TalvornProfileController.h"
#include "TALVORN/automation/tasks/TaskMonitorController.h"
#include "TALVORN/automation/taskbridge/TaskNotificationController.h"
#include "TALVORN/automation/tasks/TaskMonitorView.h"
#include "TALVORN/automation/tasks/TasksPageV2.h"
#include "TALVORN/shell/mainwindow/DestinationPageRow.h"
#include "TALVORN/shell/mainwindow/NavigationRouter.h"
#include "TALVORN/shell/tools/ToolRegistration.h"
#include "platform/power/Power.h"
#include "platform/testing/FakeAudioSystem.h"
#include "platform/testing/FakeNotifications.h"
#include "tests/power/keepawake/PowerTestFixture.h"
#include "tests/shell/model/AppModelTestSupport.h"

#include <QApplication>

namespace talvorn::testing {
namespace {

// The model over power fakes, so it has a continuous clock and makes its task monitor.
class TaskMonitorWindowTest : public AppModelTest {
protected:
    // fakes is declared below, but members are initialised before the constructor's body, so it is
    // ready here. Its power part is moved out and must not be used afterwards.
    TaskMonitorWindowTest() { platform.power = std::make_unique<platform::Power>(std::move(fakes.power)); }
    PowerFakes fakes;
};

// Hidden windows are found too, as topLevelWidgets() lists them, so null means that no such window
// exists, not that it is closed.
QWidget* taskMonitorWindow() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QLatin1String("task-monitor"))
            return window;
    }
    return nullptr;
}

TEST_F(TaskMonitorWindowTest, TheOneWindowShowsTheMonitorAndComesBackWhereItWas) {
    const auto model = makeModel();
    model->setModuleEnabled(TalvornModule::tasks, true);
    ASSERT_NE(model->taskMonitor(), nullptr);
    ASSERT_TRUE(model->taskMonitor()->startTask(QStringLiteral("Render the film"), TrackedTaskKind::render,
                                                TrackedTask::Reporter::manual, 30, false));
    ASSERT_EQ(taskMonitorWindow(), nullptr);
    showTaskMonitorWindow(*model);
    QWidget* window = taskMonitorWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Task Monitor"));
    EXPECT_EQ(window->minimumSize(), QSize(880, 660));
    EXPECT_EQ(window->findChildren<TaskMonitorView*>().size(), 1);
    writeShot(*window, QStringLiteral("task-monitor-window"));

    // Minimising before closing gives the next call two things to undo: the window must be visible
    // and no longer minimised. Closing has to leave the object alive, because window is used again
    // below.
    window->showMinimized();
    window->close();
    EXPECT_TRUE(defaults->data(QStringLiteral("TALVORN.TaskMonitor")).has_value()) << "the frame was not kept";
    showTaskMonitorWindow(*model);
    EXPECT_EQ(taskMonitorWindow(), window) << "a second window was made";
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());
    // Deleted while the model still exists, and so that taskMonitorWindow() finds nothing in a
    // later test of the same process.
    delete window;
}

// The model's monitor posts its task notifications to the desktop, a click on one with no Codex link
// shows the task's record in the window, and the Tasks destination is the Tasks page.
TEST_F(TaskMonitorWindowTest, ATaskNotificationIsPostedAndItsClickShowsTheRecord) {
    auto desktop = std::make_unique<platform::FakeNotifications>();
    // Taken before the move, after which desktop is null and the platform holds the fake.
    platform::FakeNotifications* posted = desktop.get();
    platform.notifications = std::move(desktop);
    const auto model = makeModel();
    model->setModuleEnabled(TalvornModule::tasks, true);
    TaskMonitorController* monitor = model->taskMonitor();
    ASSERT_NE(monitor, nullptr);
    TaskNotificationPreferences on;
    on.enabled = true;
    monitor->notifications()->setPreferences(on);
    const QUuid id = monitor->startTask(QStringLiteral("Render the film"), TrackedTaskKind::render,
                                        TrackedTask::Reporter::manual, 30, false).value();
    ASSERT_TRUE(monitor->report(id, TrackedTaskState::completed, QString(), TrackedTask::Reporter::manual));
    // Waits because the post need not have happened by the time report() returns. The assertion
    // also guards front() below, which needs a non-empty list.
    ASSERT_TRUE(waitUntil([&] { return !posted->shown().isEmpty(); })) << "the completion was posted";
    EXPECT_EQ(posted->shown().front().identifier, QStringLiteral("talvorn.task.") + taskIdText(id));

    openLinkedTaskThread(*model, id);
    ASSERT_TRUE(waitUntil([&] { return taskMonitorWindow() && taskMonitorWindow()->isVisible(); }));
    auto* view = taskMonitorWindow()->findChild<TaskMonitorView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->selection(), id);
    delete taskMonitorWindow();

    const DestinationPageRow* row = findDestinationPageRow(destinationPageRows(), TalvornDestination::tasks);
    ASSERT_NE(row, nullptr);
    // page is declared after model and so is destroyed first, while the model it was built on is
    // still there.
    std::unique_ptr<QWidget> page(row->make(*model, model->router()));
    EXPECT_NE(dynamic_cast<TasksPageV2*>(page.get()), nullptr);
}

TEST_F(TaskMonitorWindowTest, ContentSizeFollowsTheScreen) {
    // The height is the screen's less 48, held between 660 and 950: 875 gives 827, 600 gives 552
    // and is raised to 660, 1400 gives 1352 and is cut to 950. The width is 1060, or the screen's
    // if that is less. With no screen the height is 902, which is 950 less 48.
    EXPECT_EQ(taskMonitorContentSize(QSize(1440, 875)), QSize(1060, 827));
    EXPECT_EQ(taskMonitorContentSize(QSize(1000, 600)), QSize(1000, 660)) << "never below the minimum height";
    EXPECT_EQ(taskMonitorContentSize(QSize(2560, 1400)), QSize(1060, 950));
    EXPECT_EQ(taskMonitorContentSize(std::nullopt), QSize(1060, 902));
}

} // namespace
} // namespace talvorn::testing


namespace talvorn::testing {
namespace {

// With a continuous clock and a sound server the model makes its one profile controller, and the
// Profiles destination shows the page over it.
TEST_F(TaskMonitorWindowTest, TheModelMakesTheProfileControllerAndItsPage) {
    platform.audio = std::make_shared<platform::FakeAudioSystem>();
    const auto model = makeModel();
    ASSERT_NE(model->profiles(), nullptr);
    EXPECT_TRUE(model->profiles()->profiles().isEmpty());
    const DestinationPageRow* row = findDestinationPageRow(destinationPageRows(), TalvornDestination::profiles);
    ASSERT_NE(row, nullptr);
    std::unique_ptr<QWidget> page(row->make(*model, model->router()));
    EXPECT_NE(dynamic_cast<ProfilesPageV2*>(page.get()), nullptr);
}

} // namespace
} // namespace talvorn::testing
