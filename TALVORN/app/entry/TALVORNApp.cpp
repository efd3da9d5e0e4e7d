/*
 * Brings the application up, wires its parts together and takes them down in a fixed order. launch
 * first gives way to an earlier copy, then builds the object and lets start make the model, the
 * scene bridge, the startup steps and the scenes, in that order because the later ones hold
 * references to the earlier. Quit requests from the delegate and from signals both end in
 * QCoreApplication::quit. Files named on the command line go either to the earlier copy or, once
 * the event loop runs, to this one's delegate; activate takes those that arrive later.
 */
#include "TALVORN/app/entry/TALVORNApp.h"

#include "TALVORN/app/delegate/StatisticsTerminationDelegate.h"
#include "TALVORN/app/delegate/StatusItemController.h"
#include "TALVORN/app/entry/BootClockTimer.h"
#include "TALVORN/app/entry/LaunchGuard.h"
#include "TALVORN/app/entry/SingleInstance.h"
#include "TALVORN/app/entry/TerminationSignals.h"
#include "TALVORN/app/entry/scenes/SceneBridge.h"
#include "TALVORN/app/entry/scenes/Scenes.h"
#include "TALVORN/app/model/AppModel.h"
#include "TALVORN/app/model/LocalSettingsStore.h"
#include "TALVORN/maintenance/transfer/ConfigurationFileStore.h"
#include "platform/Platform.h"
#include "platform/instances/RunningApplications.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

namespace talvorn {

std::unique_ptr<TALVORNApp> TALVORNApp::launch(platform::Platform& platform, const QStringList& arguments,
                                               Options options) {
    auto delegate = std::make_unique<StatisticsTerminationDelegate>(platform);
    // Null tells the caller that an earlier copy was found and this one has to end. The check
    // comes before the model is made, so LaunchGuard::begin is not reached by a copy that gives
    // way.
    if (!ensureSingleInstance(*platform.runningApplications, launchFiles(arguments)))
        return nullptr;
    std::unique_ptr<TALVORNApp> application(
        new TALVORNApp(platform, std::move(delegate), std::move(options)));
    application->start(arguments);
    return application;
}

TALVORNApp::TALVORNApp(platform::Platform& platform, std::unique_ptr<StatisticsTerminationDelegate> delegate,
                       Options options)
    : m_platform(platform)
    , m_delegate(std::move(delegate))
    , m_watchdog(options.watchdogTiming)
    , m_completionTimer(std::move(options.completionTimer)) {
    // The options may bring their own timer; start dereferences it, so it must not stay null.
    if (!m_completionTimer)
        m_completionTimer = std::make_unique<BootClockTimer>();
}

TALVORNApp::~TALVORNApp() {
    // The delegate keeps the status-bar surfaces, which hold the model and the scene bridge.
    m_terminationSignals.reset();
    m_completionTimer.reset();
    m_delegate.reset();
    // Scenes was built on references to the model and the bridge, so it goes while both still
    // exist.
    m_scenes.reset();
}

void TALVORNApp::start(const QStringList& arguments) {
    const ConfigurationFileStore store(ConfigurationFileStore::defaultDirectory(m_platform.paths));
    MadeModel made = makeModel(m_platform, m_watchdog, arguments, store);
    m_model = std::move(made.model);
    const LaunchGuard guard{made.defaults};

    m_delegate->setLaunchGuard(guard);
    // The relaunch happens while the application ends, in the delegate; without the delegate the
    // arguments are lost and the application only quits.
    m_model->setRelaunch([delegate = QPointer<StatisticsTerminationDelegate>(m_delegate.get())](
                             const QStringList& relaunchArguments) {
        if (delegate)
            delegate->setRelaunchArguments(relaunchArguments);
        QCoreApplication::quit();
    });
    guard.clearAfterStartup(*m_completionTimer, m_watchdog);

    // The menu bar step dereferences the bridge, so it has to exist before the steps run.
    m_sceneBridge = std::make_unique<SceneBridge>();
    runStartupSteps();
    m_watchdog.clearStep();

    connect(m_delegate.get(), &StatisticsTerminationDelegate::quitRequested, this,
            [] { QCoreApplication::quit(); });
    m_terminationSignals = std::make_unique<TerminationSignals>();
    connect(m_terminationSignals.get(), &TerminationSignals::terminationRequested, this,
            [] { QCoreApplication::quit(); });

    m_scenes = std::make_unique<Scenes>(*m_model, *m_sceneBridge, m_platform.appearance.get());
    if (auto listening = m_platform.runningApplications->listenForActivation(
            [application = QPointer<TALVORNApp>(this)](const QStringList& files) {
                // The listener may outlive this object; the QPointer turns a late activation into
                // nothing.
                if (application)
                    application->activate(files);
            });
        !listening)
        qWarning("%s", qUtf8Printable(listening.error().message));
    m_sceneBridge->showMainWindow();

    // What the platform does once the event loop runs: launching has finished, then the files the
    // application was opened with are handed over.
    QTimer::singleShot(0, m_delegate.get(), [delegate = m_delegate.get(), files = launchFiles(arguments)] {
        delegate->applicationDidFinishLaunching();
        if (!files.isEmpty())
            delegate->openFiles(files);
    });
}

std::vector<TALVORNApp::StartupStep> TALVORNApp::startupSteps() {
    return {
        {QStringLiteral("Menu bar"),
         [this] {
             m_delegate->keepSurface(std::make_unique<StatusItemController>(*m_model, *m_sceneBridge));
         }},
    };
}

void TALVORNApp::runStartupSteps() {
    for (const StartupStep& step : startupSteps()) {
        // Recorded before the work, so a step that hangs is the one the watchdog has on record.
        m_watchdog.recordStep(step.name, std::nullopt);
        step.work();
    }
}

// A later copy started without files still brings the main window up.
void TALVORNApp::activate(const QStringList& files) {
    m_sceneBridge->showMainWindow();
    if (!files.isEmpty())
        m_delegate->openFiles(files);
}

TALVORNApp::MadeModel TALVORNApp::makeModel(platform::Platform& platform, HangWatchdog& watchdog,
                                            const QStringList& arguments,
                                            const ConfigurationFileStore& store) {
    const std::shared_ptr<platform::Defaults> defaults = platform.defaults;
    // Runs before the model exists because its answer, the safe-mode reason or nothing, is one of
    // the values the model is built from.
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
    };
    // The defaults go back with the model so that start builds its guard on the same store.
    return {std::make_unique<AppModel>(std::move(dependencies)), defaults};
}

bool TALVORNApp::ensureSingleInstance(platform::RunningApplications& applications, const QStringList& files) {
    const std::optional<platform::RunningApplication> earlier =
        SingleInstance::earlierCopy(applications.current(), applications.copiesOfThisApplication());
    if (!earlier)
        return true;
    // The earlier copy carries on either way: a second one must not run beside it.
    if (auto activated = applications.activate(*earlier, files); !activated)
        qWarning("%s", qUtf8Printable(activated.error().message));
    return false;
}

QStringList TALVORNApp::launchFiles(const QStringList& arguments) {
    QStringList files;
    bool optionsEnded = false;
    // Index 0 is the program name. Arguments starting with a dash are skipped until a bare "--",
    // after which each one counts as a file: from /w, "talvorn --safe-mode a.conf -- -b" gives
    // /w/a.conf and /w/-b.
    for (qsizetype index = 1; index < arguments.size(); ++index) {
        const QString& argument = arguments.at(index);
        if (!optionsEnded && argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && argument.startsWith(QLatin1Char('-')))
            continue;
        // Made absolute here because the copy that opens the file may run in another working
        // directory.
        files.append(QFileInfo(argument).absoluteFilePath());
    }
    return files;
}

} // namespace talvorn
