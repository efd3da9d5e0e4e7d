// The automation tools' place in the shell: the Tasks page, the Task Monitor window and the task
// monitor's part in quitting.
#include "TALVORN/automation/aiusage/AIUsageController.h"
#include "TALVORN/automation/aiusageviews/AIUsagePageV2.h"
#include "TALVORN/automation/aiusageviews/AIUsagePanel.h"
#include "TALVORN/automation/profiles/ProfilesPageV2.h"
#include "TALVORN/automation/profiles/TalvornProfileController.h"
#include "TALVORN/automation/agents/AgentActivityController.h"
#include "TALVORN/automation/agents/AgentSessionButton.h"
#include "TALVORN/automation/agents/AgentSettingsView.h"
#include "TALVORN/automation/taskbridge/TaskCommandController.h"
#include "TALVORN/automation/taskbridge/TaskCommandSettingsView.h"
#include "TALVORN/automation/taskbridge/TaskNavigationController.h"
#include "TALVORN/automation/tasks/TaskMonitorController.h"
#include "TALVORN/automation/tasks/TaskMonitorView.h"
#include "TALVORN/automation/tasks/TasksPageV2.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/shell/mainwindow/InterfacePreferences.h"
#include "TALVORN/shell/mainwindow/InterfaceSettings.h"
#include "TALVORN/extras/ports/PortsCard.h"
#include "TALVORN/shell/mainwindow/NavigationRouter.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/model/LocalSettingsStore.h"
#include "TALVORN/shell/modules/ModuleHeader.h"
#include "TALVORN/shell/tiles/AIUsageTile.h"
#include "TALVORN/shell/tools/ToolRegistration.h"
#include "TALVORN/shell/tools/WindowFrameKeeper.h"
#include "TALVORN/vocabulary/PageSection.h"
#include "TALVORN/vocabulary/TalvornDestination.h"
#include "platform/Platform.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace talvorn {

namespace {

const QString taskMonitorFrame = QStringLiteral("TALVORN.TaskMonitor");
// This also bounds the first size on a small screen, since QWidget::resize does not go below the
// minimum: a computed width of 800 becomes 880.
constexpr QSize taskMonitorMinimum{880, 660};

// The one Task Monitor window, returned by reference so that showTaskMonitorWindow can fill it and
// openLinkedTaskThread can look inside it. QPointer turns null when the widget is deleted, so a
// later call builds a new window instead of using a dangling pointer.
QPointer<QWidget>& taskMonitorWindow() {
    static QPointer<QWidget> window;
    return window;
}

} // namespace

// The first size for a window without a restored frame. The width is capped at 1060 and follows a
// narrower screen; the height leaves 48 pixels free and is held between 660 and 950. An area of
// 1920 by 1040 gives 1060 by 950, because 992 is over the limit; 1366 by 728 gives 1060 by 680.
QSize taskMonitorContentSize(std::optional<QSize> visible) {
    if (!visible)
        return {1060, 902};
    return {std::min(visible->width(), 1060), std::clamp(visible->height() - 48, 660, 950)};
}

// Builds the window on the first call and again after it has been deleted; other calls reuse the
// widget and its page. The steps after the block run on every call, so creating the window and
// bringing it forward take the same path.
void showTaskMonitorWindow(AppModel& model) {
    QPointer<QWidget>& window = taskMonitorWindow();
    if (!window) {
        window = new QWidget;
        window->setObjectName(QStringLiteral("task-monitor"));
        window->setWindowTitle(QStringLiteral("Task Monitor"));
        window->setMinimumSize(taskMonitorMinimum);
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(taskMonitorPage(model, true));
        auto* keeper = new WindowFrameKeeper(*window, taskMonitorFrame, model.settingsStore().defaults());
        // A restored frame settles both size and place. Otherwise the top left corner is set half
        // the window's size back from the screen's centre: a centre of 960, 520 and a size of 1060
        // by 950 give 430, 45. Without a screen the window gets the default size and no position.
        if (!keeper->restore()) {
            QScreen* screen = QGuiApplication::primaryScreen();
            const QSize size =
                taskMonitorContentSize(screen ? std::optional(screen->availableGeometry().size()) : std::nullopt);
            window->resize(size);
            if (screen)
                window->move(screen->availableGeometry().center() - QPoint(size.width() / 2, size.height() / 2));
        }
        // Closing only hides it; it goes with the model, whose monitor its page shows.
        const auto dismiss = [shown = QPointer<QWidget>(window)] { delete shown.data(); };
        // Whichever ends first, the application or the model, deletes the window. The window is
        // also the context object, so both connections go with it, and the QPointer in the lambda
        // makes a second run delete null, which does nothing.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, window, dismiss);
        QObject::connect(&model, &QObject::destroyed, window, dismiss);
    }
    // Brought back from the taskbar when minimised, then raised; activating it asks the window manager
    // through _NET_ACTIVE_WINDOW.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

// Asks the monitor's navigation to open the task's thread, and falls back to the Task Monitor
// window when the callback reports false. Without a monitor there is no navigation to ask, so the
// call ends there.
void openLinkedTaskThread(AppModel& model, const QUuid& taskID) {
    TaskMonitorController* monitor = model.taskMonitor();
    if (!monitor)
        return;
    // A later click makes an earlier one's fallback moot.
    static QUuid latest;
    // The id is stored before the request, so even a callback that runs at once finds it. With
    // click A followed by click B, a failure of A sees that latest belongs to B and stops, while a
    // failure of B still shows the window.
    const QUuid token = QUuid::createUuid();
    latest = token;
    monitor->navigation()->openCodexThread(taskID, true, [owner = QPointer<AppModel>(&model), token, taskID](bool opened) {
        if (opened || !owner || latest != token)
            return;
        showTaskMonitorWindow(*owner);
        // The view is looked up by type because the page builds one only when the model has a
        // monitor; without it the window is still shown, just not moved to the task.
        if (QWidget* window = taskMonitorWindow()) {
            if (auto* view = window->findChild<TaskMonitorView*>())
                view->showTask(taskID);
        }
    });
}

namespace {

// "Go to Terminal" for the tasks of one view; what a press found survives the list being built again.
std::function<QWidget*(const QUuid&)> agentSessionButtons(AppModel& model) {
    // Without an agent controller the result is an empty function, not one that yields null, so
    // the receiver can tell beforehand that there are no buttons to make. If the controller goes
    // away later, the function stays callable and returns null.
    QPointer<AgentActivityController> agents(model.agentActivity());
    if (!agents)
        return {};
    // Made once per call of this function and not once per button, so buttons rebuilt for one view
    // share it while another view starts with its own.
    auto outcomes = std::make_shared<AgentSessionButton::Outcomes>();
    return [agents, outcomes](const QUuid& taskID) -> QWidget* {
        return agents ? new AgentSessionButton(*agents, taskID, outcomes) : nullptr;
    };
}

} // namespace

// Nests a scroll area, a full-width host, a row and a column that holds the sections. A section is
// added only when the model supplies its controller or service, so a model with none of them still
// yields a valid page. The result has no parent, and the caller has to place it.
QWidget* taskMonitorPage(AppModel& model, bool showsHeader) {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("task-monitor-page"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* across = new QWidget;
    auto* row = new QHBoxLayout(across);
    // The padding counts on both sides, so the column reaches its maximum of 1120 in a host 1176
    // wide with the header and 1168 wide without it.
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
        stack->addWidget(new TaskMonitorView(TaskMonitorView::Dependencies{
            *monitor, model.platform().pasteboard.get(), {}, model.taskCommands(), agentSessionButtons(model)}));
    if (TaskCommandController* commands = model.taskCommands())
        stack->addWidget(new TaskCommandSettingsView(TaskCommandSettingsView::Dependencies{*commands, model.platform().pasteboard.get()}));
    if (AgentActivityController* agents = model.agentActivity())
        stack->addWidget(new AgentSettingsView(*agents));
    if (platform::ListeningSockets* sockets = model.platform().listeningSockets.get()) {
        auto* heading = new QLabel(QStringLiteral("Servers on this computer"));
        heading->setFont(KitFont::make(15, QFont::DemiBold));
        auto* section = new QWidget;
        auto* sectionLayout = new QVBoxLayout(section);
        sectionLayout->setContentsMargins(0, 0, 0, 0);
        sectionLayout->setSpacing(8);
        sectionLayout->addWidget(heading);
        sectionLayout->addWidget(new PortsCard(PortsCard::Dependencies{*sockets, model.platform().pasteboard.get()}));
        stack->addWidget(section);
    }
    stack->addStretch(1);
    // The stretch of 1 gives the column the row's width up to its maximum; past that the spacer
    // takes the rest and keeps the column at the leading edge. A host 1400 wide with a padding of
    // 28 leaves 1344, so 224 go to the spacer.
    row->addWidget(column, 1);
    row->addStretch(0);
    scroll->setWidget(across);
    return scroll;
}

// Describes the automation tools as data: nothing here touches a model until a factory is called
// with one. Callbacks left behind in pages and quit components hold the model, the router and the
// controllers through QPointer and test them when they run.
ToolRegistration automationTool() {
    ToolRegistration tool;
    tool.name = QStringLiteral("automation");
    tool.pages = {
        {TalvornDestination::tasks,
         [](AppModel& model, NavigationRouter& router) -> QWidget* {
             TaskMonitorController* monitor = model.taskMonitor();
             if (!monitor)
                 return taskMonitorPage(model, true); // no continuous clock: the monitor was never made
             constexpr TalvornDestination page = TalvornDestination::tasks;
             QPointer<NavigationRouter> navigation(&router);
             QPointer<AppModel> owner(&model);
             // The monitor and the defaults are references and have to exist. The fields set below
             // are optional: commands may be null, makeAgentSessionButton is empty without an
             // agent controller, and makePortsCard stays unset without a socket service.
             TasksPageV2::Dependencies dependencies{*monitor, *model.settingsStore().defaults()};
             dependencies.commands = model.taskCommands();
             dependencies.pasteboard = model.platform().pasteboard.get();
             dependencies.makeAgentSessionButton = agentSessionButtons(model);
             if (platform::ListeningSockets* sockets = model.platform().listeningSockets.get()) {
                 dependencies.makePortsCard = [sockets, owner]() -> QWidget* {
                     return new PortsCard(PortsCard::Dependencies{*sockets, owner ? owner->platform().pasteboard.get() : nullptr});
                 };
             }
             // The embedded page leaves out the module header and takes the smaller padding. After
             // the model's end an empty widget is returned, so the caller gets a widget either
             // way.
             dependencies.makeTaskMonitorPage = [owner]() -> QWidget* {
                 return owner ? taskMonitorPage(*owner, false) : new QWidget;
             };
             dependencies.openFileTools = [navigation] {
                 if (navigation)
                     navigation->showDestination(TalvornDestination::fileTools);
             };
             // The island stands in for notifications only while it is on, shows notices and was asked to.
             dependencies.islandReplacesNotifications = [owner] {
                 if (!owner)
                     return false;
                 // Unset notices count as on, an unset replacement as off. With the island enabled
                 // and both unset, the result is false and notifications stay; the replacement
                 // needs an explicit true.
                 const InterfacePreferences& p = owner->interfaceSettings().preferences();
                 return p.notchEnabled && p.notchNotices.value_or(true) && p.notchReplacesNotifications.value_or(false);
             };
             return new TasksPageV2(V3PageDestination{destinationName(page), destinationTitle(page), destinationSymbol(page),
                                                      destinationCategory(page)},
                                    std::move(dependencies));
         }},
        {TalvornDestination::profiles,
         [](AppModel& model, NavigationRouter& router) -> QWidget* {
             if (!model.profiles())
                 return new QWidget; // no continuous clock or sound server: nothing a profile could do
             constexpr TalvornDestination page = TalvornDestination::profiles;
             QPointer<NavigationRouter> navigation(&router);
             QPointer<AppModel> owner(&model);
             return new ProfilesPageV2(
                 V3PageDestination{destinationName(page), destinationTitle(page), destinationSymbol(page),
                                   destinationCategory(page)},
                 ProfilesPageV2::Dependencies{
                     *model.profiles(), *model.settingsStore().defaults(),
                     [navigation, owner] {
                         // The destination is chosen before the main window is shown, so the
                         // window comes up with the right page. Router and model are tested apart,
                         // since either can be gone without the other.
                         if (navigation)
                             navigation->showDestination(TalvornDestination::sound);
                         if (owner)
                             owner->showMainWindow();
                     },
                     [navigation, owner] {
                         if (navigation)
                             navigation->showSection(PageSection::awakeSessions);
                         if (owner)
                             owner->showMainWindow();
                     }});
         }},
    };
    tool.pages.push_back(
        {TalvornDestination::aiUsage, [](AppModel& model, NavigationRouter&) -> QWidget* {
             AIUsageController* usage = model.aiUsage();
             if (!usage)
                 return new QWidget; // no continuous clock: nothing could be refreshed
             constexpr TalvornDestination page = TalvornDestination::aiUsage;
             return new AIUsagePageV2(V3PageDestination{destinationName(page), destinationTitle(page),
                                                        destinationSymbol(page), destinationCategory(page)},
                                      AIUsagePageV2::Dependencies{*usage, *model.settingsStore().defaults(), {}});
         }});
    tool.tiles = {
        {ControlTile::aiUsage, [](AppModel& model, bool) -> QWidget* {
             // A missing controller gives an empty widget here, as on the page above, whereas the
             // panel factory below returns null.
             AIUsageController* usage = model.aiUsage();
             return usage ? static_cast<QWidget*>(new AIUsageTile(*usage)) : new QWidget;
         }},
    };
    // The AI usage meter's panel: a refresh first when the numbers are stale, then the overview.
    tool.panelDetails = {
        {{ControlTile::aiUsage},
         [](AppModel& model, const PanelDetailView::OpenPage& openPage) -> QWidget* {
             AIUsageController* usage = model.aiUsage();
             if (!usage)
                 return nullptr;
             usage->refreshIfStale();
             // The function is copied into the callback, because the reference parameter is good
             // only for this call while the panel lives on.
             return new AIUsagePanel(*usage, [openPage] { openPage(TalvornDestination::aiUsage, std::nullopt); });
         }},
    };
    tool.quitSteps = {
        // A running profile ends with its routes put back before the review, which then asks about an
        // unsaved draft and about routes that could not be put back.
        {QuitSlot::profiles, [](AppModel& model) -> std::optional<QuitComponent> {
             if (!model.profiles())
                 return std::nullopt;
             QPointer<TalvornProfileController> profiles(model.profiles());
             QuitComponent component;
             component.owner = profiles.data();
             // This covers more than finishForQuit acts on. A draft alone counts as pending work
             // here, but finishForQuit then goes straight to done and leaves the draft as it is,
             // for findings to report.
             component.hasPendingWork = [profiles] {
                 return profiles && (profiles->hasPendingWork() || profiles->hasUnsavedDraft());
             };
             component.finishForQuit = [profiles](const QuitComponent::Done& done) {
                 // Another tool's quit leaves idle profiles editable should it be cancelled.
                 if (!profiles || !profiles->hasPendingWork()) {
                     done();
                     return;
                 }
                 profiles->endForQuit(done);
             };
             component.findings = [profiles] {
                 std::vector<QuitFinding> findings;
                 if (!profiles)
                     return findings;
                 // Both findings can appear together, the draft first. The restoration issue is
                 // dereferenced only after the test has shown that there is one.
                 if (profiles->hasUnsavedDraft())
                     findings.push_back({QuitFinding::Concern::profileUnsavedEdits, {}});
                 if (profiles->restorationIssue())
                     findings.push_back({QuitFinding::Concern::profileRestoration, *profiles->restorationIssue()});
                 return findings;
             };
             return component;
         }},
        // Retained records are saved with the open tasks ended before the review; a cancelled quit
        // saves them open again, and the end closes them for good.
        {QuitSlot::taskMonitor, [](AppModel& model) -> std::optional<QuitComponent> {
             if (!model.taskMonitor())
                 return std::nullopt;
             // Only the monitor is required for this step. The commands and agents may be null
             // from the start, or go away later, so the callbacks below test each of them on its
             // own.
             QPointer<TaskMonitorController> monitor(model.taskMonitor());
             QPointer<TaskCommandController> commands(model.taskCommands());
             QPointer<AgentActivityController> agents(model.agentActivity());
             QuitComponent component;
             component.owner = monitor.data();
             // The terminal connection stops answering reports at once and closes its inbox session
             // before the end; a session that does not close within its bound is left to the next start,
             // which clears the folder.
             // Agent sessions stop being followed without a note of their own: the monitor ends their
             // tasks with its quitting note.
             component.stopNow = [commands, agents] {
                 if (agents)
                     agents->stopFollowing(false);
                 if (commands)
                     commands->setPausedForTermination(true);
             };
             component.hasPendingWork = [monitor] { return monitor && monitor->needsQuitReview(); };
             // With the monitor gone there is nothing left to save, which counts as success;
             // otherwise the monitor's own result is passed on.
             component.saveRecords = [monitor] { return !monitor || monitor->endTasksForQuit(); };
             component.endForQuit = [monitor, commands](const QuitComponent::Done& done) {
                 // Both the timer and shutDown get a copy of finish, so the flag sits behind a
                 // shared_ptr; a plain bool would be separate in each copy. The first call finds
                 // false, ends the monitor and then reports done. A second finds true and returns,
                 // so done is not reported twice.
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
                 // Two seconds bound the wait for shutDown. If it reports after 300 ms, finish
                 // runs then and the timer's later call does nothing; if it would need 3 seconds,
                 // the timer has already ended the monitor and the late report is ignored.
                 QTimer::singleShot(2000, commands.data(), finish);
                 commands->shutDown(finish);
             };
             component.restoreAfterCancelledQuit = [monitor, commands, agents] {
                 if (monitor && monitor->isTerminating())
                     monitor->prepareForQuit();
                 if (agents)
                     agents->updateFollowing();
                 if (commands && monitor) {
                     // Takes back the pause that stopNow set, then gives the commands the
                     // monitor's enabled state, so a monitor that is off does not leave them on
                     // after a cancelled quit.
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
