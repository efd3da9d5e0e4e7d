// The task monitor: one controller for the program's life, over the settings store and the keep-awake
// controller, switched with the Task Monitor module.
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/model/TaskExportTracking.h"

#include "TALVORN/automation/tasks/TaskMonitorController.h"
#include "TALVORN/power/keepawake/KeepAwakeController.h"
#include "platform/Platform.h"
#include "platform/power/Power.h"

namespace talvorn {

ExportTracking taskExportTracking(TaskMonitorController* monitor, TaskExportSource source) {
    return [monitor = QPointer<TaskMonitorController>(monitor), source]() -> std::expected<ExportFinish, QString> {
        if (!monitor)
            return ExportFinish{};
        auto report = monitor->makeExportReport(source);
        if (!report)
            return std::unexpected(errorDescription(report.error()));
        if (!*report)
            return ExportFinish{};
        return ExportFinish{[report = *report](ExportEnd end) {
            return report->finish(end == ExportEnd::finished    ? TaskExportReport::End::finished
                                  : end == ExportEnd::cancelled ? TaskExportReport::End::cancelled
                                                                : TaskExportReport::End::failed);
        }};
    };
}

void AppModel::startTaskMonitor(bool enabled) {
    if (!m_platform.power || !m_platform.power->clock)
        return;
    m_taskMonitor = std::make_shared<TaskMonitorController>(TaskMonitorController::Dependencies{
        m_settingsStore.defaults().get(), m_keepAwake.get(), m_platform.power->clock.get(), true});
    followModuleController(m_taskMonitor.get(), TalvornModule::tasks);
    m_taskMonitor->setEnabled(enabled);
}

} // namespace talvorn
