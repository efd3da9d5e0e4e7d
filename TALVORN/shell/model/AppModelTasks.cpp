// The task monitor: one controller for the program's life, over the settings store and the keep-awake
// controller, switched with the Task Monitor module, with its task notifications and Codex links; its
// terminal connection follows it on and off.
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/model/TaskExportTracking.h"

#include "TALVORN/automation/agents/AgentActivityController.h"
#include "TALVORN/automation/agents/AgentSessionLocator.h"
#include "TALVORN/automation/taskbridge/TaskCodexOpener.h"
#include "TALVORN/automation/taskbridge/TaskCommandController.h"
#include "TALVORN/automation/taskbridge/TaskNotificationDelegate.h"
#include "TALVORN/automation/taskbridge/TaskNotificationService.h"
#include "TALVORN/automation/tasks/TaskMonitorController.h"
#include "TALVORN/files/favorites/FinderRevealService.h"
#include "TALVORN/power/keepawake/KeepAwakeController.h"
#include "platform/Platform.h"
#include "platform/apps/UrlSchemeHandlersGio.h"
#include "platform/notifications/Notifications.h"
#include "platform/power/Power.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QDir>
#include <unistd.h>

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
    std::shared_ptr<TaskNotificationDelivering> notifications;
    if (m_platform.notifications) {
        // While TALVORN is in front a task's notification is posted only when it would still be shown:
        // the desktop has no say of ours once it is up.
        auto showsNow = [self = QPointer<AppModel>(this)](const platform::NotificationRequest& request) {
            if (QGuiApplication::applicationState() != Qt::ApplicationActive)
                return true;
            TaskNotificationDelegate::Handlers handlers;
            handlers.shouldPresent = [self](const QUuid& id, TrackedTaskState state) {
                return self && self->taskMonitor() && self->taskMonitor()->shouldPresentNotification(id, state);
            };
            return TaskNotificationDelegate(std::move(handlers)).willPresent(request) !=
                   TaskNotificationDelegate::Presentation::hidden;
        };
        notifications = std::make_shared<TaskNotificationService>(*m_platform.notifications, std::move(showsNow));
    }
    m_taskMonitor = std::make_shared<TaskMonitorController>(TaskMonitorController::Dependencies{
        m_settingsStore.defaults().get(), m_keepAwake.get(), m_platform.power->clock.get(), true,
        std::move(notifications), [] {
            return std::make_unique<TaskCodexOpener>(std::make_unique<platform::UrlSchemeHandlersGio>());
        }});
    followModuleController(m_taskMonitor.get(), TalvornModule::tasks);
    m_taskMonitor->setEnabled(enabled);

    m_taskCommands = std::make_shared<TaskCommandController>(TaskCommandController::Dependencies{
        m_settingsStore.defaults().get(), m_taskMonitor.get(), m_platform.power->clock.get(),
        QDir(m_platform.paths.applicationSupport).filePath(QStringLiteral("TaskReports")),
        TaskCommandController::installedWrapper(QCoreApplication::applicationDirPath()),
        [self = QPointer<AppModel>(this)](const QString& folder) {
            if (self && self->finderReveal())
                self->finderReveal()->revealPaths({folder});
        }});
    TaskCommandController* commands = m_taskCommands.get();
    QObject::connect(m_taskMonitor.get(), &TaskMonitorController::changed, commands,
                     [commands, monitor = m_taskMonitor.get()] { commands->setEnabled(monitor->isEnabled()); });
    commands->setEnabled(m_taskMonitor->isEnabled());

    // Agent sessions become tasks while the monitor is on and following is switched on; the monitor
    // ends its own open tasks before following is told it went off.
    // "Go to Terminal" finds the agent's terminal among the windows of the session.
    AgentSessionLocator::Dependencies locating;
    locating.windows = m_platform.windowSystem.get();
    locating.multiplexer = m_platform.terminalMultiplexer;
    locating.ownPid = QCoreApplication::applicationPid();
    locating.user = ::getuid();
    m_agentActivity = std::make_shared<AgentActivityController>(AgentActivityController::Dependencies{
        m_taskMonitor.get(), m_settingsStore.defaults().get(), m_agentHome, m_platform.power->clock.get(), {},
        std::make_shared<AgentSessionLocator>(std::move(locating))});
    AgentActivityController* agents = m_agentActivity.get();
    QObject::connect(m_taskMonitor.get(), &TaskMonitorController::changed, agents,
                     [agents, monitor = m_taskMonitor.get(), wasEnabled = m_taskMonitor->isEnabled()]() mutable {
                         if (std::exchange(wasEnabled, monitor->isEnabled()) != monitor->isEnabled() &&
                             !monitor->isTerminating())
                             agents->updateFollowing();
                     });
    agents->updateFollowing();
}

} // namespace talvorn
