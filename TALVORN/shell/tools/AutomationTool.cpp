// The automation tools' place in the shell: for now the task monitor's part in quitting.
#include "TALVORN/automation/tasks/TaskMonitorController.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/tools/ToolRegistration.h"

#include <QPointer>

namespace talvorn {

ToolRegistration automationTool() {
    ToolRegistration tool;
    tool.name = QStringLiteral("automation");
    tool.quitSteps = {
        // Retained records are saved with the open tasks ended before the review; a cancelled quit
        // saves them open again, and the end closes them for good.
        {QuitSlot::taskMonitor, [](AppModel& model) -> std::optional<QuitComponent> {
             if (!model.taskMonitor())
                 return std::nullopt;
             QPointer<TaskMonitorController> monitor(model.taskMonitor());
             QuitComponent component;
             component.owner = monitor.data();
             component.hasPendingWork = [monitor] { return monitor && monitor->needsQuitReview(); };
             component.saveRecords = [monitor] { return !monitor || monitor->endTasksForQuit(); };
             component.endForQuit = [monitor](const QuitComponent::Done& done) {
                 if (monitor)
                     monitor->finishTermination();
                 done();
             };
             component.restoreAfterCancelledQuit = [monitor] {
                 if (monitor && monitor->isTerminating())
                     monitor->prepareForQuit();
             };
             return component;
         }},
    };
    return tool;
}

} // namespace talvorn
