#include "TALVORN/automation/tasks/TaskMonitorController.h"
#include "TALVORN/automation/tasks/TaskMonitorView.h"
#include "TALVORN/shell/tools/ToolRegistration.h"
#include "platform/power/Power.h"
#include "tests/power/keepawake/PowerTestFixture.h"
#include "tests/shell/model/AppModelTestSupport.h"

#include <QApplication>

namespace talvorn::testing {
namespace {

// The model over power fakes, so it has a continuous clock and makes its task monitor.
class TaskMonitorWindowTest : public AppModelTest {
protected:
    TaskMonitorWindowTest() { platform.power = std::make_unique<platform::Power>(std::move(fakes.power)); }
    PowerFakes fakes;
};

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

    window->showMinimized();
    window->close();
    EXPECT_TRUE(defaults->data(QStringLiteral("TALVORN.TaskMonitor")).has_value()) << "the frame was not kept";
    showTaskMonitorWindow(*model);
    EXPECT_EQ(taskMonitorWindow(), window) << "a second window was made";
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());
    delete window;
}

TEST_F(TaskMonitorWindowTest, ContentSizeFollowsTheScreen) {
    EXPECT_EQ(taskMonitorContentSize(QSize(1440, 875)), QSize(1060, 827));
    EXPECT_EQ(taskMonitorContentSize(QSize(1000, 600)), QSize(1000, 660)) << "never below the minimum height";
    EXPECT_EQ(taskMonitorContentSize(QSize(2560, 1400)), QSize(1060, 950));
    EXPECT_EQ(taskMonitorContentSize(std::nullopt), QSize(1060, 902));
}

} // namespace
} // namespace talvorn::testing
