#include "TALVORN/shell/entry/TALVORNApp.h"

#include "TALVORN/shell/entry/CommandLine.h"

#include "TALVORN/automation/agents/AgentActivityController.h"
#include "TALVORN/automation/taskbridge/TaskNotificationDelegate.h"
#include "TALVORN/automation/tasks/TaskMonitorCommand.h"
#include "TALVORN/automation/tasks/TaskMonitorController.h"

#include "TALVORN/island/controller/IslandController.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/launcher/search/LauncherController.h"
#include "TALVORN/capture/coordinator/CaptureCoordinator.h"
#include "TALVORN/capture/library/CaptureLibrary.h"
#include "TALVORN/capture/library/CaptureReminders.h"

#include "TALVORN/shell/tools/SettingsSectionRegistrations.h"
#include "TALVORN/shell/tools/ToolRegistration.h"
#include "TALVORN/files/archives/ArchiveController.h"
#include "TALVORN/files/imagetools/ImageToolController.h"
#include "TALVORN/files/pdf/PDFToolController.h"
#include "TALVORN/shell/mainwindow/NavigationRouter.h"

#include "TALVORN/shell/delegate/QuitComponent.h"
#include "TALVORN/shell/delegate/QuitCoordinator.h"
#include "TALVORN/shell/delegate/QuitUnsavedWork.h"
#include "TALVORN/shell/delegate/StatisticsTerminationDelegate.h"
#include "TALVORN/maintenance/update/UpdateController.h"
#include "TALVORN/shell/delegate/StatusItemController.h"
#include "TALVORN/shell/delegate/ValueItemsSurface.h"
#include "TALVORN/shell/entry/BootClockTimer.h"
#include "TALVORN/shell/entry/KeychainAfterFirstFrame.h"
#include "TALVORN/shell/entry/LaunchGuard.h"
#include "TALVORN/shell/entry/TerminationSignals.h"
#include "TALVORN/shell/entry/scenes/SceneBridge.h"
#include "TALVORN/shell/entry/scenes/Scenes.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/model/LocalSettingsStore.h"
#include "TALVORN/maintenance/transfer/ConfigurationFileStore.h"
#include "TALVORN/power/keepawake/KeepAwakeController.h"
#include "platform/Platform.h"
#include "platform/instances/RunningApplications.h"
#include "platform/instances/WindowActivation.h"
#include "platform/x11/PendingRequests.h"
#include "platform/log/Log.h"
#include "platform/notifications/Notifications.h"
#include "platform/switcherinput/SwitcherInput.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QMainWindow>
#include <QWindow>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace talvorn {

namespace {

// logind and most session managers wait five seconds for an application before they kill it.
constexpr std::chrono::milliseconds unattendedQuitLimit{4500};

void notify(platform::Platform& platform, const QString& title, const QString& body = {}) {
    if (!platform.notifications)
        return;
    platform.notifications->post({title, body, {}}, [](const platform::Notifications::Outcome& posted) {
        if (!posted)
            qWarning("%s", qUtf8Printable(posted.error().message));
    });
}

// What a keep-awake verb came to, for the automation that ran it: the result on stdout, the reason on
// stderr, and the status to end with.
int reportCommand(bool succeeded, const QString& text) {
    std::FILE* stream = succeeded ? stdout : stderr;
    if (!text.isEmpty()) {
        std::fprintf(stream, "%s\n", qUtf8Printable(text));
        std::fflush(stream);
    }
    return succeeded ? 0 : 1;
}

platform::ActivationReply perform(const KeepAwakeTaskCommand& command, AppModel* model) {
    const auto result = command.perform(model ? model->keepAwakeController() : nullptr);
    return result ? platform::ActivationReply{true, *result} : platform::ActivationReply{false, result.error().message};
}

// A script's task verb, on the main thread with the reporter fixed to the verbs' own.
platform::ActivationReply perform(const TaskMonitorCommand& command, AppModel* model) {
    const auto result = command.perform(model ? model->taskMonitor() : nullptr);
    return result ? platform::ActivationReply{true, *result} : platform::ActivationReply{false, errorDescription(result.error())};
}

} // namespace

TALVORNApp::Launch TALVORNApp::launch(platform::Platform& platform, const QStringList& arguments,
                                      Options options) {
    // A task verb reports to the copy that runs and never starts one: no launch is counted, no window
    // opens, and with no copy running the script is told so.
    if (const auto task = TaskMonitorCommand::fromArguments(arguments)) {
        if (!*task) {
            std::fprintf(stderr, "%s\n", qUtf8Printable(task->error().message));
            return {nullptr, 2};
        }
        platform::ActivationRequest request;
        request.command = (*task)->toJson();
        const auto claim = platform.runningApplications->claimSingleInstance(request);
        if (!claim) {
            std::fprintf(stderr, "%s\n", qUtf8Printable(claim.error().message));
            return {nullptr, 1};
        }
        if (*claim != platform::InstanceClaim::handedToRunningCopy) {
            reportCommand(false, errorDescription(TaskMonitorError::disabled));
            return {nullptr, TaskMonitorCommand::notRunningStatus};
        }
        const auto reply = platform.runningApplications->commandReply();
        if (!reply)
            return {nullptr, reportCommand(false, QStringLiteral("The running copy of TALVORN did not perform the "
                                                                 "request. Quit it and try again."))};
        return {nullptr, reportCommand(reply->succeeded, reply->text)};
    }
    const auto verb = KeepAwakeTaskCommand::fromArguments(arguments);
    if (verb && !*verb) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(verb->error().message));
        return {nullptr, 2};
    }
    auto delegate = std::make_unique<StatisticsTerminationDelegate>(platform);
    platform::ActivationRequest request{launchFiles(arguments), options.startupId};
    if (verb)
        request.command = (*verb)->toJson();
    const auto claim = platform.runningApplications->claimSingleInstance(request);
    if (!claim) {
        // This launch's files would otherwise be lost without a word.
        qCritical("%s", qUtf8Printable(claim.error().message));
        // This process ends right after: the notification waits for its answer (a few seconds at most),
        // or it would be lost with the process.
        if (platform.notifications) {
            QEventLoop posting;
            platform.notifications->post({QStringLiteral("TALVORN didn't open"), claim.error().message, {}},
                                         [&posting](const platform::Notifications::Outcome& posted) {
                                             if (!posted)
                                                 qWarning("%s", qUtf8Printable(posted.error().message));
                                             posting.quit();
                                         });
            QTimer::singleShot(5000, &posting, &QEventLoop::quit);
            posting.exec();
        }
        return {nullptr, 1};
    }
    if (*claim == platform::InstanceClaim::handedToRunningCopy) {
        if (!verb)
            return {nullptr, 0};
        const auto reply = platform.runningApplications->commandReply();
        if (!reply)
            return {nullptr, reportCommand(false, QStringLiteral("The running copy of TALVORN did not perform the "
                                                                 "request. Quit it and try again."))};
        return {nullptr, reportCommand(reply->succeeded, reply->text)};
    }
    std::unique_ptr<TALVORNApp> application(
        new TALVORNApp(platform, std::move(delegate), std::move(options)));
    if (verb)
        application->m_launchCommand = **verb;
    // Before the model is built, so a copy started meanwhile is queued here instead of waiting for a
    // socket that does not exist yet.
    application->listenForLaterCopies();
    application->start(arguments);
    return {std::move(application), 0};
}

void TALVORNApp::listenForLaterCopies() {
    // Before listening: a command may arrive as soon as the socket is open.
    m_platform.runningApplications->setOnCommand(
        [application = QPointer<TALVORNApp>(this)](const platform::ActivationRequest& request,
                                                   platform::RunningApplications::CommandReply reply) {
            if (!application) {
                reply({false, QStringLiteral("TALVORN is quitting, so it did not perform the request.")});
                return;
            }
            application->performCommand(request, std::move(reply));
        });
    if (auto listening = m_platform.runningApplications->listenForActivation(
            [application = QPointer<TALVORNApp>(this)](const platform::ActivationRequest& request) {
                if (application)
                    application->activate(request);
            });
        !listening)
        qWarning("%s", qUtf8Printable(listening.error().message));
}

TALVORNApp::TALVORNApp(platform::Platform& platform, std::unique_ptr<StatisticsTerminationDelegate> delegate,
                       Options options)
    : m_platform(platform)
    , m_delegate(std::move(delegate))
    , m_watchdog(options.watchdogTiming)
    , m_completionTimer(std::move(options.completionTimer)) {
    if (!m_completionTimer)
        m_completionTimer = std::make_unique<BootClockTimer>();
}

TALVORNApp::~TALVORNApp() {
    // A tool that waits on the keyring as it ends would otherwise wait out the bound.
    if (m_heldKeychain)
        m_heldKeychain->release();
    // The delegate keeps the status-bar surfaces, which hold the model and the scene bridge.
    m_terminationSignals.reset();
    m_completionTimer.reset();
    m_delegate.reset();
    m_scenes.reset();
}

void TALVORNApp::start(const QStringList& arguments) {
    if (m_platform.keychain) {
        auto held = std::make_unique<KeychainAfterFirstFrame>(std::move(m_platform.keychain));
        m_heldKeychain = held.get();
        m_platform.keychain = std::move(held);
    }
    const ConfigurationFileStore store(ConfigurationFileStore::defaultDirectory(m_platform.paths));
    MadeModel made = makeModel(m_platform, m_watchdog, arguments, store);
    m_model = std::move(made.model);
    m_model->holdShortcutPassesForStart();
    // The modules that start with the application, as safe mode allows, before anything reads them.
    m_model->switchOnModules();
    installTextActionsWindow(*m_model);
    const LaunchGuard guard{made.defaults};

    m_delegate->setLaunchGuard(guard);
    // The relaunch happens while the application ends, in the delegate, and only when its quit goes
    // through; without the delegate the arguments are lost and the application only quits.
    m_model->setRelaunch([delegate = QPointer<StatisticsTerminationDelegate>(m_delegate.get())](
                             const QStringList& relaunchArguments) {
        if (!delegate) {
            QCoreApplication::quit();
            return;
        }
        delegate->setRelaunchArguments(relaunchArguments);
        delegate->requestQuit();
    });
    guard.clearAfterStartup(*m_completionTimer, m_watchdog);

    m_sceneBridge = std::make_unique<SceneBridge>();
    installQuickActionsPanel(*m_model, *m_sceneBridge, this);
    m_model->setShowMainWindow([bridge = m_sceneBridge.get()] { bridge->showMainWindow(); });
    m_sceneBridge->setQuitAction([delegate = QPointer<StatisticsTerminationDelegate>(m_delegate.get())] {
        if (delegate)
            delegate->requestQuit();
    });
    // An archive handed to the application opens on the Archives page, ready to extract next to itself.
    m_delegate->setOpenArchive([this](const QString& path) {
        m_model->setModuleEnabled(TalvornModule::archives, true);
        if (ArchiveController* archives = m_model->archives())
            archives->openArchive(path);
        m_model->router().showDestination(TalvornDestination::fileTools, TalvornModule::archives);
        m_sceneBridge->showMainWindow();
    });
    // Pictures and PDF documents open in their tools on the File Tools page, as an archive does.
    using FileTool = StatisticsTerminationDelegate::FileTool;
    m_delegate->setOpenFile(FileTool::images, [this](const QString& path) {
        m_model->setModuleEnabled(TalvornModule::images, true);
        if (ImageToolController* images = m_model->images())
            (void)images->load({path});
        m_model->router().showDestination(TalvornDestination::fileTools, TalvornModule::images);
        m_sceneBridge->showMainWindow();
    });
    m_delegate->setOpenFile(FileTool::pdf, [this](const QString& path) {
        m_model->setModuleEnabled(TalvornModule::pdf, true);
        if (PDFToolController* pdf = m_model->pdf())
            (void)pdf->readPages({path});
        m_model->router().showDestination(TalvornDestination::fileTools, TalvornModule::pdf);
        m_sceneBridge->showMainWindow();
    });
    registerQuitComponents();

    // Qt's own quit on the last window's close would end the event loop around the quit routine: no
    // stops, no pending check, nothing saved. Closing the last window goes through the delegate instead.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    connect(qGuiApp, &QGuiApplication::lastWindowClosed, this, &TALVORNApp::lastWindowClosed);
    // A quit refused after the last window closed would leave nothing on screen and, without a tray,
    // no way back: the window returns.
    connect(&m_delegate->quitCoordinator(), &QuitCoordinator::quitRefused, this, [this] {
        if (!SceneBridge::firstVisibleMainWindow() && !(m_statusItem && m_statusItem->isShown()))
            m_sceneBridge->showMainWindow();
    });
    m_terminationSignals = std::make_unique<TerminationSignals>();
    // Through the quit routine, so the tools save what they hold; a second signal kills at once.
    connect(m_terminationSignals.get(), &TerminationSignals::terminationRequested, this,
            [this] { m_delegate->requestUnattendedQuit(unattendedQuitLimit); });

    KitFont::nameApplicationFamily();
    m_scenes = std::make_unique<Scenes>(*m_model, *m_sceneBridge, m_platform.appearance.get());
    wireUpdates();
    m_sceneBridge->showMainWindow();
    // Its map request leaves now, or it would wait in Qt's buffer while the rest starts.
    platform::sendPendingWindowRequests();
    deferUntilFirstPaint();

    // What the platform does once the event loop runs after the first frame, which shows none of it:
    // launching has finished, then the files the application was opened with are handed over, after
    // the work the first frame held back (the archives' sweep of what a killed job left among it).
    m_model->afterFirstFrame([this, files = launchFiles(arguments)] {
        QTimer::singleShot(0, this, [this, files] {
            m_delegate->applicationDidFinishLaunching();
            // What the settings store had to do to open (a damaged database kept aside, a newer one only
            // read) is told once, so nobody wonders where their settings went.
            if (m_platform.defaults) {
                for (const QString& notice : m_platform.defaults->notices())
                    notify(m_platform, notice);
            }
            if (!files.isEmpty())
                openFiles(files);
        });
    });
    m_started = true;
    for (const platform::ActivationRequest& request : std::exchange(m_pendingActivations, {}))
        activate(request);
    for (auto& [request, reply] : std::exchange(m_pendingCommands, {}))
        performCommand(request, std::move(reply));
    if (const auto command = std::exchange(m_launchCommand, std::nullopt)) {
        const platform::ActivationReply reply = perform(*command, m_model.get());
        reportCommand(reply.succeeded, reply.text);
    }
}

void TALVORNApp::wireUpdates() {
    UpdateController& updates = m_model->updates();
    updates.setWindowActions([this] { m_scenes->openWindow(QStringLiteral("update")); },
                             [this] {
                                 if (QWidget* window = m_scenes->singleWindow(QStringLiteral("update")))
                                     window->close();
                             });
    updates.setTerminate([delegate = QPointer<StatisticsTerminationDelegate>(m_delegate.get())] {
        if (delegate)
            delegate->requestQuit();
    });
    updates.setOfferMove([delegate = QPointer<StatisticsTerminationDelegate>(m_delegate.get())] {
        if (delegate)
            delegate->offerMove();
    });
    // Only a quit that really ends the process swaps the staged copy in.
    connect(&m_delegate->quitCoordinator(), &QuitCoordinator::quitRefused, &updates, &UpdateController::quitCalledOff);
    m_delegate->setUpdateSwap([&updates, pid = QCoreApplication::applicationPid()]() -> std::optional<RelaunchCommand> {
        const std::optional<UpdateInstaller::Staged>& staged = updates.pending();
        const QString current = updates.application();
        if (!staged || current.isEmpty())
            return std::nullopt;
        const QString trash = UpdateInstaller::userTrash();
        const QDateTime now = QDateTime::currentDateTime();
        const auto command = UpdateInstaller::swapCommand(
            *staged, pid, current, UpdateInstaller::backupLocation(trash, updates.currentVersion(), now), trash, now);
        return RelaunchCommand{command.program, command.arguments};
    });
    updates.start();
}

void TALVORNApp::performCommand(const platform::ActivationRequest& request,
                                platform::RunningApplications::CommandReply reply) {
    if (!m_started) {
        m_pendingCommands.emplace_back(request, std::move(reply));
        return;
    }
    const QJsonObject asked = request.command.value_or(QJsonObject());
    if (TaskMonitorCommand::isTaskCommand(asked)) {
        const auto task = TaskMonitorCommand::fromJson(asked);
        reply(task ? perform(*task, m_model.get()) : platform::ActivationReply{false, task.error().message});
        return;
    }
    const auto command = KeepAwakeTaskCommand::fromJson(asked);
    if (!command) {
        reply({false, command.error().message});
        return;
    }
    reply(perform(*command, m_model.get()));
}

void TALVORNApp::registerQuitComponents() {
    QuitCoordinator& coordinator = m_delegate->quitCoordinator();
    coordinator.setUnsavedCheck(
        quitUnsavedCheck(m_model->unsavedWork(), m_delegate->quitReview(), m_model->unsavedAsideFolder()));
    keepAsideAtAnyEnd(m_model->unsavedWork(), m_model->unsavedAsideFolder());
    for (const ToolRegistration::QuitStep& step : gatherToolRows(&ToolRegistration::quitSteps)) {
        if (std::optional<QuitComponent> component = step.make(*m_model))
            coordinator.setComponent(step.slot, std::move(*component));
    }
}

void TALVORNApp::installNotificationDelegate() {
    if (!m_platform.notifications)
        return;
    QPointer<AppModel> model(m_model.get());
    SceneBridge* bridge = m_sceneBridge.get();
    TaskNotificationDelegate::Handlers handlers;
    // A followed agent's task brings its terminal forward; only a session that is gone opens the task.
    handlers.openTask = [model](const QUuid& id) {
        if (!model)
            return;
        AgentActivityController* agents = model->agentActivity();
        if (!agents || !agents->hasSession(id)) {
            openLinkedTaskThread(*model, id);
            return;
        }
        agents->focusSession(id, [model, id](const AgentFocusOutcome& outcome) {
            if (model && outcome.kind == AgentFocusOutcome::Kind::notFound)
                openLinkedTaskThread(*model, id);
        });
    };
    handlers.shouldPresent = [model](const QUuid& id, TrackedTaskState state) {
        return model && model->taskMonitor() && model->taskMonitor()->shouldPresentNotification(id, state);
    };
    handlers.captureIdentifier = [](const QString& path) { return CaptureReminders::identifier(path); };
    handlers.openCapture = [model](const QString& path) {
        CaptureCoordinator* capture = model ? model->capture() : nullptr;
        if (!capture)
            return;
        // Listed afresh first: the capture may have been renamed or removed since its reminder.
        CaptureLibrary& library = capture->library();
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(&library, &CaptureLibrary::listed, capture, [capture, path, connection] {
            QObject::disconnect(*connection);
            const QString wanted = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
            for (const CaptureItem& item : capture->library().items()) {
                if (QDir::cleanPath(QFileInfo(item.path).absoluteFilePath()) == wanted) {
                    capture->openCapture(item);
                    return;
                }
            }
        });
        library.reload();
    };
    handlers.openTimer = [model, bridge] {
        if (model)
            model->router().showDestination(TalvornDestination::timer);
        if (bridge)
            bridge->showMainWindow();
    };
    auto delegate = std::make_shared<TaskNotificationDelegate>(std::move(handlers));
    m_delegate->taskNotificationDelegate = delegate;
    m_platform.notifications->setOnResponse([receiver = std::weak_ptr(delegate)](const platform::NotificationResponse& response) {
        if (const auto delegate = receiver.lock())
            delegate->didReceive(response);
    });
}

std::vector<TALVORNApp::StartupStep> TALVORNApp::startupSteps() {
    return {
        // What the platform's probe left for now: the first window needed none of it.
        {QStringLiteral("Platform"),
         [this] {
             for (const auto& work : std::exchange(m_platform.afterFirstFrame, {}))
                 work();
         }},
        // The packaged icon from the icon theme, else the same drawing built in (a copy run from the
        // build tree). Looking it up reads the icon theme and loads the image plug-ins, which took
        // longer than building the first window's menu bar; Qt hands it to the windows already shown.
        {QStringLiteral("Window icon"),
         [] {
             const QIcon builtIn(QStringLiteral(":/packaging/app.talvorn.TALVORN.svg"));
             QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("app.talvorn.TALVORN"), builtIn));
         }},
        {QStringLiteral("Tray"),
         [this] {
             auto statusItem = std::make_unique<StatusItemController>(
                 *m_model, *m_sceneBridge, m_platform.statusItems.get(), m_platform.appearance.get());
             m_sceneBridge->setShowQuickControlsAction([controller = QPointer(statusItem.get())] {
                 if (controller)
                     controller->openPanel();
             });
             if (CaptureCoordinator* capture = m_model->capture()) {
                 capture->showMainWindow = [bridge = m_sceneBridge.get()] { bridge->showMainWindow(); };
                 capture->showCapturePage = [this] {
                     m_model->router().showDestination(TalvornDestination::capture);
                     m_sceneBridge->showMainWindow();
                 };
                 capture->showTextRecognition = [this] {
                     m_model->router().showDestination(TalvornDestination::capture, TalvornModule::ocr);
                     m_sceneBridge->showMainWindow();
                 };
             }
             m_statusItem = statusItem.get();
             m_delegate->keepSurface(std::move(statusItem));
         }},
        {QStringLiteral("Notification clicks"), [this] { installNotificationDelegate(); }},
        {QStringLiteral("Tray values"),
         [this] { m_delegate->keepSurface(std::make_unique<ValueItemsSurface>(*m_model, *m_sceneBridge, m_platform)); }},
        {QStringLiteral("Island"),
         [this] {
             if (auto island = m_model->makeIsland([bridge = m_sceneBridge.get()] { bridge->showMainWindow(); }))
                 m_delegate->keepSurface(std::move(island));
         }},
        // Asked at every launch, so that hiding's items exist from the start while it is on.
        {QStringLiteral("Tray icon hiding"), [this] { m_model->menuBarManager(); }},
        {QStringLiteral("Window Extras"), [this] { m_model->windowExtras(); }},
        // Made at every launch, so that the dictation key is watched from the start while it is on.
        {QStringLiteral("Dictation"), [this] { m_model->dictation(); }},
        // Made at every launch, so that the radial menu's trigger is watched from the start while it is on.
        {QStringLiteral("Radial menu"), [this] { m_model->radial(); }},
        // Made at every launch, so that the pictures change on their schedule and with light and dark
        // from the start.
        {QStringLiteral("Wallpapers"), [this] { m_model->wallpapers(); }},
        // Made at every launch, so that a shaken or edge-held drag opens the box from the start.
        {QStringLiteral("Drop Box"), [this] { m_model->dropBox(); }},
        // The guards act from the start; in safe mode nothing of them runs until the Mouse page is shown.
        // Mouse scrolling is made at every launch, so a wheel left turned around by a run that ended
        // without putting it back goes back when the setting is off.
        {QStringLiteral("Mouse"),
         [this] {
             m_model->mouse();
             if (!m_model->safeMode())
                 m_model->input();
         }},
        {QStringLiteral("Launcher"),
         [this] {
             LauncherController& launcher = m_model->launcher();
             launcher.hooks.openPage = [this](TalvornDestination page) {
                 m_model->router().showDestination(page);
                 m_sceneBridge->showMainWindow();
             };
             launcher.warmUp();
         }},
        {QStringLiteral("Window switcher"),
         [this] {
             m_model->startSwitcher();
             // A hang while the switcher holds the keyboard must not lock the user's keyboard.
             if (m_platform.switcherInput)
                 m_watchdog.addHangHandler(m_platform.switcherInput->emergencyRelease());
         }},
    };
}

void TALVORNApp::lastWindowClosed() {
    // With the item in a tray the application goes on after its last window closes, as a tray
    // application does; without one, closing the last window is the way out.
    if (m_statusItem && m_statusItem->isShown())
        return;
    m_delegate->requestQuit();
}

void TALVORNApp::deferUntilFirstPaint() {
    // Without a window on screen (none could be made, or the window manager keeps it hidden) the wait
    // is bounded; the pieces that are asked for sooner build themselves.
    constexpr std::chrono::milliseconds longestWait{1500};
    QTimer::singleShot(longestWait, this, [this] { firstWindowDrawn(); });
    QWidget* window = SceneBridge::firstVisibleMainWindow();
    if (!window || !window->windowHandle()) {
        firstWindowDrawn();
        return;
    }
    m_firstPaintWindow = window->windowHandle();
    m_firstPaintWindow->installEventFilter(this);
}

bool TALVORNApp::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_firstPaintWindow && event->type() == QEvent::Expose && m_firstPaintWindow->isExposed()) {
        m_firstPaintWindow->removeEventFilter(this);
        m_firstPaintWindow = nullptr;
        // Queued behind the drawing the exposure starts.
        QTimer::singleShot(0, this, [this] { firstWindowDrawn(); });
    }
    return QObject::eventFilter(watched, event);
}

void TALVORNApp::firstWindowDrawn() {
    if (std::exchange(m_firstWindowDrawn, true))
        return;
    if (m_firstPaintWindow) {
        m_firstPaintWindow->removeEventFilter(this);
        m_firstPaintWindow = nullptr;
    }
    // The drawn frame leaves before the rest is built, or it would wait in Qt's buffer behind it.
    platform::sendPendingWindowRequests();
    runStartupSteps();
    m_watchdog.clearStep();
    m_model->runDeferredStart();
    // Last: the keyring's first call loads its library, which the steps above would wait for.
    if (m_heldKeychain)
        m_heldKeychain->release();
}

void TALVORNApp::runStartupSteps() {
    for (const StartupStep& step : startupSteps()) {
        m_watchdog.recordStep(step.name, std::nullopt);
        step.work();
    }
}

void TALVORNApp::activate(const platform::ActivationRequest& request) {
    if (!m_started) {
        m_pendingActivations.push_back(request);
        return;
    }
    m_sceneBridge->showMainWindow();
    bringMainWindowForward(request.startupId);
    // As the launch's own files: after the first frame and what it held back.
    if (!request.files.isEmpty())
        m_model->afterFirstFrame([this, files = request.files] { openFiles(files); });
}

void TALVORNApp::bringMainWindowForward(const QString& startupId) {
    QWidget* window = SceneBridge::firstVisibleMainWindow();
    if (!window || !m_platform.windowActivation)
        return;
    if (auto raised = m_platform.windowActivation->bringForward(quint64(window->winId()), startupId); !raised)
        qCWarning(platform::lcWindowActivation, "%s", qUtf8Printable(raised.error().message));
}

void TALVORNApp::openFiles(const QStringList& files) {
    // A file of a kind no tool opens is said as such; one a tool opens but did not take (a second
    // archive: Archives opens one at a time) is said as not yet.
    for (const QString& file : m_delegate->openFiles(files))
        notify(m_platform, StatisticsTerminationDelegate::toolForFile(file)
                               ? cannotOpenMessage(file)
                               : StatisticsTerminationDelegate::cannotOpenSentence(file));
}

QString TALVORNApp::cannotOpenMessage(const QString& path) {
    return QStringLiteral("TALVORN can't open “%1” yet.").arg(QFileInfo(path).fileName());
}

TALVORNApp::MadeModel TALVORNApp::makeModel(platform::Platform& platform, HangWatchdog& watchdog,
                                            const QStringList& arguments,
                                            const ConfigurationFileStore& store) {
    const std::shared_ptr<platform::Defaults> defaults = platform.defaults;
    // The pending import the guard applies is checked by the tools' own sections.
    registerSettingsSections();
    std::optional<SafeModeReason> reason =
        LaunchGuard::begin(defaults, arguments, *platform.keyboardState, watchdog, store);
    // Every other service the model can be given is left to its default.
    AppModel::Dependencies dependencies{
        .settingsStore = LocalSettingsStore(defaults, QStringLiteral("talvorn.enabledModules"),
                                            QStringLiteral("talvorn.windowShortcuts"),
                                            QStringLiteral("talvorn.edgeSnappingEnabled")),
        .platform = platform,
        .safeMode = std::move(reason),
        .watchdog = &watchdog,
        .frontmostWindowProvider = {},
        .hotKeyService = nullptr,
        .regionRegistry = nullptr,
        .fansReadable = std::nullopt,
        .windowActionService = {},
        .edgeSnapService = {},
        .batteryReadings = {},
        .agentHome = {},
        .firstFrameFirst = true,
    };
    return {std::make_unique<AppModel>(std::move(dependencies)), defaults};
}

QStringList TALVORNApp::launchFiles(const QStringList& arguments) {
    QStringList files;
    if (KeepAwakeTaskCommand::fromArguments(arguments) || TaskMonitorCommand::fromArguments(arguments))
        return files;
    for (const QString& argument : CommandLine::fileArguments(arguments))
        files.append(QFileInfo(argument).absoluteFilePath());
    return files;
}

} // namespace talvorn
