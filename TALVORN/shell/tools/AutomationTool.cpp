// The automation tools' place in the shell: the Tasks page and the task monitor's part in quitting.
#include "TALVORN/automation/tasks/TaskMonitorController.h"
#include "TALVORN/automation/tasks/TaskMonitorView.h"
#include "TALVORN/extras/ports/PortsCard.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/modules/ModuleHeader.h"
#include "TALVORN/shell/tools/ToolRegistration.h"
#include "platform/Platform.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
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
    if (platform::ListeningSockets* sockets = model.platform().listeningSockets.get()) {
        auto* heading = new QLabel(QStringLiteral("Servers on this computer"));
        QFont font = heading->font();
        font.setPixelSize(15);
        font.setWeight(QFont::DemiBold);
        heading->setFont(font);
        auto* section = new QWidget;
        auto* sectionLayout = new QVBoxLayout(section);
        sectionLayout->setContentsMargins(0, 0, 0, 0);
        sectionLayout->setSpacing(8);
        sectionLayout->addWidget(heading);
        sectionLayout->addWidget(new PortsCard(PortsCard::Dependencies{*sockets, model.platform().pasteboard.get()}));
        stack->addWidget(section);
    }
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
