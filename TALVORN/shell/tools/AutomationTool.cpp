// The automation tools' place in the shell: the Tasks page and the task monitor's part in quitting.
#include "TALVORN/automation/taskbridge/TaskCommandController.h"
#include "TALVORN/automation/taskbridge/TaskCommandSettingsView.h"
#include "TALVORN/automation/tasks/TaskMonitorController.h"
#include "TALVORN/automation/tasks/TaskMonitorView.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/modules/ModuleHeader.h"
#include "TALVORN/shell/tools/ToolRegistration.h"
#include "platform/Platform.h"

#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace talvorn {

QWidget* taskMonitorPage(AppModel& model, bool showsHeader) {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("task-monitor-page"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* across = new QWidget;
    auto* row = new QHBoxLayout(across);
    const int padding = showsHeader ? 28 : 24;
    row->setContentsMargins(padding, padding, padding, padding);
    auto* column = new QWidget;
    column->setMaximumWidth(1120);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(24);
    if (showsHeader)
        stack->addWidget(new ModuleHeader(model, TalvornModule::tasks));
    if (TaskMonitorController* monitor = model.taskMonitor())
        stack->addWidget(new TaskMonitorView(TaskMonitorView::Dependencies{*monitor, model.platform().pasteboard.get()}));
    if (TaskCommandController* commands = model.taskCommands())
        stack->addWidget(new TaskCommandSettingsView(TaskCommandSettingsView::Dependencies{*commands, model.platform().pasteboard.get()}));
    stack->addStretch(1);
    row->addWidget(column, 1);
    row->addStretch(0);
    scroll->setWidget(across);
    return scroll;
}

ToolRegistration automationTool() {
    ToolRegistration tool;
    tool.name = QStringLiteral("automation");
    tool.pages = {
        {TalvornDestination::tasks, [](AppModel& model, NavigationRouter&) { return taskMonitorPage(model, true); }},
    };
    tool.quitSteps = {
        // Retained records are saved with the open tasks ended before the review; a cancelled quit
        // saves them open again, and the end closes them for good.
        {QuitSlot::taskMonitor, [](AppModel& model) -> std::optional<QuitComponent> {
             if (!model.taskMonitor())
                 return std::nullopt;
             QPointer<TaskMonitorController> monitor(model.taskMonitor());
             QPointer<TaskCommandController> commands(model.taskCommands());
             QuitComponent component;
             component.owner = monitor.data();
             // The terminal connection stops answering reports at once and closes its inbox session
             // before the end; a session that does not close within its bound is left to the next start,
             // which clears the folder.
             component.stopNow = [commands] {
                 if (commands)
                     commands->setPausedForTermination(true);
             };
             component.hasPendingWork = [monitor] { return monitor && monitor->needsQuitReview(); };
             component.saveRecords = [monitor] { return !monitor || monitor->endTasksForQuit(); };
             component.endForQuit = [monitor, commands](const QuitComponent::Done& done) {
                 auto finish = [monitor, done, called = std::make_shared<bool>(false)] {
                     if (std::exchange(*called, true))
                         return;
                     if (monitor)
                         monitor->finishTermination();
                     done();
                 };
                 if (!commands) {
                     finish();
                     return;
                 }
                 QTimer::singleShot(2000, commands.data(), finish);
                 commands->shutDown(finish);
             };
             component.restoreAfterCancelledQuit = [monitor, commands] {
                 if (monitor && monitor->isTerminating())
                     monitor->prepareForQuit();
                 if (commands && monitor) {
                     commands->setPausedForTermination(false);
                     commands->setEnabled(monitor->isEnabled());
                 }
             };
             return component;
         }},
    };
    return tool;
}

} // namespace talvorn
