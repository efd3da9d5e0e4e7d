/*
 * Clicks through the real task bridge views over fake settings, clock, notifications and
 * pasteboard, and checks both what the widgets show and what the controllers hold. The fixture
 * builds a monitor controller and a command controller that share one fake settings store, so
 * making its writes fail reaches the choices saved from the views. Permission checks finish later
 * than the click that starts them, so the tests wait for the controller before reading the result.
 */
#include "TALVORN/automation/taskbridge/TaskCodexContextView.h"
#include "TALVORN/automation/taskbridge/TaskCommandContextView.h"
#include "TALVORN/automation/taskbridge/TaskCommandController.h"
#include "TALVORN/automation/taskbridge/TaskNavigationController.h"
#include "TALVORN/automation/taskbridge/TaskNavigationSettingsView.h"
#include "TALVORN/automation/taskbridge/TaskNotificationController.h"
#include "TALVORN/automation/taskbridge/TaskNotificationService.h"
#include "TALVORN/automation/taskbridge/TaskNotificationSettingsView.h"

#include "TALVORN/automation/tasks/TaskMonitorController.h"
#include "TALVORN/power/keepawake/KeepAwakeController.h"
#include "TALVORN/automation/tasks/TaskMonitorView.h"
#include "TALVORN/kit/KitText.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeNotifications.h"
#include "platform/testing/FakePasteboard.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using talvorn::testing::waitUntil;
using R = TrackedTask::Reporter;

// Given in upper case so that the lower case expected in the saved link shows that the id was
// normalised.
const QString thread = QStringLiteral("3F2504E0-4F89-11D3-9A0C-0305E82C3301");

// The fakes are declared before the controllers that point to them, so they are destroyed after
// them.
struct TaskBridgeViewsTest : ::testing::Test {
    platform::FakeDefaults defaults;
    platform::FakeContinuousClock clock;
    platform::FakeNotifications desktop;
    platform::FakePasteboard pasteboard;
    QString root = talvorn::testing::temporaryFolder();
    std::unique_ptr<TaskMonitorController> monitor;
    std::unique_ptr<TaskCommandController> commands;

    void SetUp() override {
        // Created before the command controller, which is given a plain pointer to it.
        monitor = std::make_unique<TaskMonitorController>(TaskMonitorController::Dependencies{
            &defaults, nullptr, &clock, false, std::make_shared<TaskNotificationService>(desktop)});
        monitor->setEnabled(true);
        commands = std::make_unique<TaskCommandController>(TaskCommandController::Dependencies{
            &defaults, monitor.get(), &clock, root + QStringLiteral("/TaskReports"), QString(), {}});
    }
    void TearDown() override {
        // The command controller goes first because it points to the monitor. Events still queued
        // are then run while the fakes are alive.
        commands.reset();
        monitor.reset();
        QCoreApplication::processEvents();
    }
    // Sizes the view to the height its layout needs at the given width, so wrapped text is not cut
    // off in the picture. The view must have a layout. Events run first so that pending layout
    // changes are in before the height is asked for.
    static void shot(QWidget& view, const QString& name, int width = 640) {
        view.show();
        QCoreApplication::processEvents();
        view.resize(width, view.layout()->totalHeightForWidth(width));
        talvorn::testing::writeShot(view, name);
    }
};

TEST_F(TaskBridgeViewsTest, TheNotificationsGroupShowsItsOptionsOnlyWhileOnAndAsksTheServiceWithoutPrompting) {
    TaskNotificationSettingsView view(*monitor->notifications());
    view.show();
    EXPECT_FALSE(view.options()->isVisible()) << "off: only the first toggle";
    // The view is already shown here, so merely opening the settings must not contact the
    // notification service.
    EXPECT_EQ(desktop.serviceChecks(), 0) << "nothing asked while off";

    view.enabledToggle()->click();
    EXPECT_TRUE(monitor->notifications()->preferences().enabled);
    EXPECT_TRUE(view.options()->isVisible());
    // The check ends later than the click, so the permission text and the buttons are read only
    // after it is done.
    ASSERT_TRUE(waitUntil([&] { return !monitor->notifications()->isCheckingPermission(); }));
    EXPECT_GE(desktop.serviceChecks(), 1) << "switching on reads the permission";
    EXPECT_EQ(view.permissionText(), QStringLiteral("System notifications: Allowed"));
    // isVisibleTo() asks whether the button would show whenever the view does, so the answer does
    // not depend on the state of the window.
    EXPECT_FALSE(view.allowButton()->isVisibleTo(&view));
    EXPECT_FALSE(view.deniedHintLabel()->isVisibleTo(&view));
    view.completedToggle()->click();
    EXPECT_FALSE(monitor->notifications()->preferences().completed) << "one field changed, the rest kept";
    EXPECT_TRUE(monitor->notifications()->preferences().enabled);
    // Switched back on, so the picture shows the group with this choice restored.
    view.completedToggle()->click();
    shot(view, QStringLiteral("task-notifications-on"));

    // With no answer from the service the state becomes "Not checked" instead of keeping the
    // earlier "Allowed", and the button to allow notifications is offered.
    desktop.setServiceAnswers(false);
    view.refreshButton()->click();
    // Read straight after the click, before the wait below lets the check finish. The button's
    // parent is what gets disabled, so the whole row is held.
    EXPECT_FALSE(view.refreshButton()->parentWidget()->isEnabled()) << "the row waits while checking";
    ASSERT_TRUE(waitUntil([&] { return !monitor->notifications()->isCheckingPermission(); }));
    EXPECT_EQ(view.permissionText(), QStringLiteral("System notifications: Not checked"));
    EXPECT_TRUE(view.allowButton()->isVisibleTo(&view));
    shot(view, QStringLiteral("task-notifications-no-server"));

    defaults.failWrites(platform::PlatformError{QStringLiteral("disk full")});
    // The click itself ticks the box, but the write fails and the saved choice is still off, so
    // the view has to untick it and show the issue.
    view.namesToggle()->click();
    EXPECT_FALSE(view.namesToggle()->isChecked()) << "an unsaved choice snaps back";
    EXPECT_EQ(view.issueText(), TaskNotificationController::preferencesNotSaved);
}

TEST_F(TaskBridgeViewsTest, ACodexRecordTakesItsLinkAndATerminalRecordShowsItsContext) {
    TaskMonitorView monitorView(TaskMonitorView::Dependencies{*monitor, &pasteboard, {}, commands.get()});
    monitorView.resize(900, 700);
    const QUuid codex = monitor->startTask(QStringLiteral("Fix the parser"), TrackedTaskKind::codex, R::manual, 30, false).value();
    // The kind of record decides which context box is built: a Codex record has the link box and
    // no command box, and the terminal record below has the reverse.
    monitorView.showTask(codex);
    TaskCodexContextView* box = monitorView.codexContext();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(monitorView.commandContext(), nullptr);
    EXPECT_EQ(box->hintText(), TaskCodexContextView::noLinkHint);
    box->linkField()->setText(QStringLiteral("   "));
    EXPECT_FALSE(box->saveButton()->isEnabled()) << "spaces alone cannot be saved";
    // Any text beyond spaces enables the button; whether it is a usable link is decided on saving,
    // and a refusal leaves the field as typed.
    box->linkField()->setText(QStringLiteral("https://chatgpt.com/codex"));
    box->saveButton()->click();
    EXPECT_EQ(box->errorText(), errorDescription(TaskNavigationError::invalidLink));
    EXPECT_EQ(box->linkField()->text(), QStringLiteral("https://chatgpt.com/codex")) << "kept for correcting";
    shot(*box, QStringLiteral("codex-link-empty"));

    box->linkField()->setText(QStringLiteral("  ") + thread + QStringLiteral("\n"));
    EXPECT_EQ(box->saveButton()->text(), QStringLiteral("Save Link"));
    box->saveButton()->click();
    EXPECT_TRUE(box->errorText().isEmpty());
    // Emptied after a successful save, unlike after the refusal above, and the button now offers
    // to replace the link.
    EXPECT_TRUE(box->linkField()->text().isEmpty());
    EXPECT_EQ(box->saveButton()->text(), QStringLiteral("Replace Link"));
    EXPECT_EQ(box->linkLabel()->text(), QStringLiteral("codex://threads/") + thread.toLower());
    EXPECT_TRUE(box->hintText().isEmpty());

    // The record rebuilds with the monitor's changes; the box, and what is typed in it, stay.
    box->linkField()->setText(QStringLiteral("typing"));
    ASSERT_TRUE(monitor->report(codex, TrackedTaskState::waitingForUser, QString(), R::manual).has_value());
    // Compares the pointers, so this must be the same widget and not a new one that looks alike; a
    // new one would lose the typed text.
    ASSERT_EQ(monitorView.codexContext(), box);
    EXPECT_EQ(box->linkField()->text(), QStringLiteral("typing"));
    box->linkField()->clear();
    shot(*box, QStringLiteral("codex-link-linked"));

    // Removing the link brings back the hint and the button text from before the first link was
    // saved.
    box->removeButton()->click();
    EXPECT_EQ(box->hintText(), TaskCodexContextView::noLinkHint);
    EXPECT_EQ(box->saveButton()->text(), QStringLiteral("Save Link"));

    const QUuid terminal =
        monitor->startTask(QStringLiteral("make test"), TrackedTaskKind::terminal, R::terminalCommand, 30, false).value();
    // Showing another record takes the Codex box away, so box is not used from here on.
    monitorView.showTask(terminal);
    EXPECT_EQ(monitorView.codexContext(), nullptr);
    ASSERT_NE(monitorView.commandContext(), nullptr);
    EXPECT_EQ(monitorView.commandContext()->noteText(), TaskCommandContextView::terminalNote);
}

TEST_F(TaskBridgeViewsTest, ReturnToCodexShowsTheSavedChoiceAndSnapsBackWhenNotSaved) {
    TaskNavigationSettingsView view(*monitor->navigation());
    // Saved while writes still work, so the stored choice is on when they begin to fail.
    view.toggle()->click();
    EXPECT_TRUE(monitor->navigation()->preferences().opensCodexFromNotifications);
    defaults.failWrites(platform::PlatformError{QStringLiteral("disk full")});
    // This click asks for off, but the write fails, so the toggle goes back to on, the last choice
    // that was saved.
    view.toggle()->click();
    EXPECT_TRUE(view.toggle()->isChecked());
    EXPECT_EQ(view.issueText(), TaskNavigationController::preferencesNotSaved);
}

} // namespace
} // namespace talvorn
