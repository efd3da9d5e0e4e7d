/*
 * Drives the task command settings page and the per-task context view over a real controller and
 * task monitor, with defaults, clock and pasteboard replaced by fakes. Tests click widgets or save
 * preferences, wait until the controller is ready, and then compare what the widgets show with
 * what the controller holds. No shell command runs here: a report file is written straight into
 * the controller's folder, and the fake clock is moved by hand so that it gets read.
 */
#include "TALVORN/automation/taskbridge/TaskCommandContextView.h"
#include "TALVORN/automation/taskbridge/TaskCommandController.h"
#include "TALVORN/automation/taskbridge/TaskCommandSettingsView.h"

#include "TALVORN/automation/tasks/TaskMonitorController.h"
#include "TALVORN/power/keepawake/KeepAwakeController.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakePasteboard.h"
#include "tests/automation/taskbridge/TaskCommandTestReports.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace talvorn {
namespace {

using C = TaskCommandController;
using V = TaskCommandSettingsView;

struct TaskCommandSettingsViewTest : ::testing::Test {
    platform::FakeDefaults defaults;
    platform::FakeContinuousClock clock;
    platform::FakePasteboard pasteboard;
    QString root = talvorn::testing::temporaryFolder();
    QString folder = root + QStringLiteral("/TaskReports");
    std::unique_ptr<TaskMonitorController> monitor;
    std::unique_ptr<C> controller;
    std::unique_ptr<V> view;

    void SetUp() override {
        // Nothing in this fixture runs the wrapper, so an empty file at its path is enough. The
        // temporary QFile closes at the end of the statement, before the controller is given the
        // path.
        QFile(root + QStringLiteral("/talvorn-task.sh")).open(QIODevice::WriteOnly);
        monitor = std::make_unique<TaskMonitorController>(TaskMonitorController::Dependencies{&defaults, nullptr, &clock, false});
        monitor->setEnabled(true);
        controller = std::make_unique<C>(C::Dependencies{&defaults, monitor.get(), &clock, folder,
                                                         root + QStringLiteral("/talvorn-task.sh"), {}});
        controller->setEnabled(true);
        view = std::make_unique<V>(V::Dependencies{*controller, &pasteboard});
    }
    void TearDown() override {
        // The view was built on a reference to the controller, so it has to go first. The monitor
        // outlives both, as the controller holds its address.
        view.reset();
        controller.reset();
    }
    // At the height its content needs at the page's width, as the scrolling page gives it.
    void shot(const QString& name) {
        view->show();
        // Rows added to a shown layout appear from the event loop.
        QCoreApplication::processEvents();
        // Asked only after the events ran, because a layout leaves hidden rows out of its height.
        view->resize(640, view->layout()->totalHeightForWidth(640));
        talvorn::testing::writeShot(*view, name);
    }
    // A failed ASSERT leaves only this helper, so after a timeout the calling test goes on with a
    // controller that is not ready.
    void ready() {
        view->acceptSwitch()->click();
        ASSERT_TRUE(talvorn::testing::waitUntil([&] { return controller->isReady(); }));
    }
};

TEST_F(TaskCommandSettingsViewTest, TheSwitchesAndButtonsFollowTheConnection) {
    EXPECT_FALSE(view->keepAwakeSwitch()->isEnabled()) << "off: the two options and both buttons are disabled";
    EXPECT_FALSE(view->folderSwitch()->isEnabled());
    EXPECT_FALSE(view->buildButton()->isEnabled());
    EXPECT_EQ(view->retryButton(), nullptr) << "no issue, no row";
    EXPECT_EQ(view->messageLabel(), nullptr);
    EXPECT_EQ(view->statusText(), V::notReadyNote);

    ready();
    EXPECT_TRUE(view->terminalButton()->isEnabled());
    EXPECT_EQ(view->statusText(), V::readyNote);
    view->folderSwitch()->click();
    view->keepAwakeSwitch()->click();
    // Both switches were clicked in turn: had the second saved a fresh set of choices instead of
    // changing the current one, the folder choice would be lost here.
    EXPECT_TRUE(controller->preferences().includesWorkingFolder) << "one switch never resets another";
    EXPECT_TRUE(controller->preferences().keepAwake);
    view->buildButton()->click();
    ASSERT_NE(view->messageLabel(), nullptr);
    EXPECT_EQ(view->messageLabel()->text(), C::prefixCopied);
    EXPECT_TRUE(pasteboard.string()->endsWith(QStringLiteral(" --kind build -- ")));
    shot(QStringLiteral("task-commands-ready"));

    defaults.failWrites(platform::PlatformError{QStringLiteral("The disk is full.")});
    // The switch is on from the earlier click, so this one tries to turn it off. The checkbox
    // flips itself on a click and must be set back once the write fails.
    view->keepAwakeSwitch()->click();
    EXPECT_TRUE(view->keepAwakeSwitch()->isChecked()) << "a refused change does not stay visible";
    ASSERT_NE(view->retryButton(), nullptr);
    EXPECT_TRUE(view->retryButton()->isEnabled());
    shot(QStringLiteral("task-commands-issue"));
}

TEST_F(TaskCommandSettingsViewTest, ATaskRecordOffersItsWorkingFolderOrPointsBackToTheTerminal) {
    controller->savePreferences(true, false, true);
    // Being ready is not enough: if the clock moved before the controller had its wakeup
    // registered, the advance below could pass without the report being read.
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return controller->isReady() && clock.pendingWakeups() == 1; }));
    testing::WrapperReport start(*controller->session(), QUuid::createUuid());
    start.folder = root.toUtf8().toBase64();
    ASSERT_TRUE(start.writeInto(folder));
    clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return !controller->workingFolders().isEmpty(); }));
    const QUuid task = controller->workingFolders().keys().front();

    TaskCommandContextView context(*controller, task);
    context.resize(480, 120);
    EXPECT_TRUE(context.showButton()->isVisibleTo(&context));
    // The temporary folder may lie behind a symbolic link, so the expected path is the canonical
    // one.
    EXPECT_EQ(context.pathLabel()->text(), QDir(root).canonicalPath());
    EXPECT_EQ(context.noteText(), TaskCommandContextView::folderNote);
    context.show();
    talvorn::testing::writeShot(context, QStringLiteral("task-command-context"));

    TaskCommandContextView other(*controller, QUuid::createUuid());
    EXPECT_FALSE(other.showButton()->isVisibleTo(&other));
    EXPECT_EQ(other.noteText(), TaskCommandContextView::terminalNote);
    // The clock stands still and the context view is not rebuilt, so the change must reach the
    // existing view within this call.
    controller->savePreferences(true, false, false);
    EXPECT_EQ(context.noteText(), TaskCommandContextView::terminalNote) << "a dropped folder goes at once";
}

} // namespace
} // namespace talvorn
