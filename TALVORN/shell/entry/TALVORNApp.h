#pragma once

#include "TALVORN/shell/entry/ContinuousTimer.h"
#include "TALVORN/maintenance/update/HangWatchdog.h"
#include "TALVORN/power/keepawake/KeepAwakeTaskCommand.h"
#include "platform/instances/ActivationRequest.h"
#include "platform/instances/RunningApplications.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QEvent;
class QWindow;

namespace talvorn {

class AppModel;
class ConfigurationFileStore;
class KeychainAfterFirstFrame;
class SceneBridge;
class Scenes;
class StatisticsTerminationDelegate;
class StatusItemController;
class TerminationSignals;

namespace platform {
class Defaults;
class RunningApplications;
struct Platform;
} // namespace platform

// The application: its start-up, and everything start-up builds that lives until the process ends.
//
// launch() is the whole start-up, once, on the main thread, before the event loop runs: the
// delegate, the single-instance claim and, for the one copy that runs, listening for later copies,
// the model through the launch guard, the named start-up steps (each recorded as the hang watchdog's
// step), the 60-second launch-completion task, the scenes. The platform must outlive the
// application. Main thread only.
class TALVORNApp final : public QObject {
    Q_OBJECT

public:
    struct Options {
        // Counts the 60 seconds after which the launch is finished; a BootClockTimer when absent.
        std::unique_ptr<ContinuousTimer> completionTimer;
        // The watchdog's intervals; tests shorten them.
        HangWatchdog::Timing watchdogTiming;
        // The startup id this process was launched with (DESKTOP_STARTUP_ID), read before Qt takes
        // it out of the environment; handed to the running copy so its window may come forward.
        QString startupId;
    };

    // What a launch came to: the application that runs, or none and the status the process ends with.
    struct Launch {
        std::unique_ptr<TALVORNApp> application;
        int exitStatus = 0;
    };
    // No application when another copy of TALVORN runs in this session: it took this process's files
    // and startup id (status 0), or it did not answer or the session's lock could not be used safely,
    // which was said on stderr and in a notification (status 1). Nothing else was built either way.
    // `arguments` are the process's own, the program first.
    //
    // A keep-awake verb on the command line (KeepAwakeTaskCommand) goes to the copy that runs, which
    // performs it on its keep-awake controller: a later copy prints the running copy's answer (the
    // session id on stdout, status 0; the reason on stderr, status 1) and ends; the copy that runs
    // performs its own verb once the model is built and prints the same. Verb arguments that cannot be
    // read are said on stderr, status 2, before anything else happens.
    static Launch launch(platform::Platform& platform, const QStringList& arguments, Options options = {});
    ~TALVORNApp() override;

    // The model of this launch and the defaults that hold the unfinished-launch counter.
    struct MadeModel {
        std::unique_ptr<AppModel> model;
        std::shared_ptr<platform::Defaults> defaults;
    };
    // The launch guard's decision (which also starts the watchdog and, on a normal start, completes
    // an interrupted settings import from `store`), then the settings store and the model.
    static MadeModel makeModel(platform::Platform& platform, HangWatchdog& watchdog,
                               const QStringList& arguments, const ConfigurationFileStore& store);

    // The files named on the command line, as absolute paths: every argument after the program that
    // is not an option ("-…"), and everything after "--"; none for a keep-awake verb, whose operands
    // are not files.
    static QStringList launchFiles(const QStringList& arguments);

    // The notification for a file of a kind a tool opens that it did not take (a second archive).
    static QString cannotOpenMessage(const QString& path);

    AppModel& model() const { return *m_model; }
    StatisticsTerminationDelegate& delegate() const { return *m_delegate; }
    HangWatchdog& watchdog() { return m_watchdog; }
    SceneBridge& sceneBridge() const { return *m_sceneBridge; }
    Scenes& scenes() const { return *m_scenes; }

private:
    // The update controller's window, quit and swap at exit, then its schedule.
    void wireUpdates();
    // One named start-up step: recorded as the watchdog's step while `work` runs. A step whose
    // controllers exist adds its row to startupSteps(), in the order the steps run.
    struct StartupStep {
        QString name;
        std::function<void()> work;
    };

    TALVORNApp(platform::Platform& platform, std::unique_ptr<StatisticsTerminationDelegate> delegate,
               Options options);
    void listenForLaterCopies();
    void start(const QStringList& arguments);
    std::vector<StartupStep> startupSteps();
    // The receiver of clicks on task, capture-reminder and timer notifications.
    void installNotificationDelegate();
    void runStartupSteps();
    // A later copy was started: the main window comes forward with the copy's startup id and the
    // copy's files are opened. A request that arrives before start-up has finished waits for it.
    void activate(const platform::ActivationRequest& request);
    void bringMainWindowForward(const QString& startupId);
    // Hands the files to the tools that open them and says which ones none opens.
    void openFiles(const QStringList& files);
    // A later copy's command: performed once start-up has built the model (queued until then).
    void performCommand(const platform::ActivationRequest& request,
                        platform::RunningApplications::CommandReply reply);
    // The tools whose work ends with the application take their places in the quit coordinator.
    void registerQuitComponents();
    // The user closed the last window (or the window manager did).
    void lastWindowClosed();
    // The start-up steps and the model's deferred start run once the first window has been drawn:
    // none of them is on that window, and run before its first frame they kept it blank on screen.
    void deferUntilFirstPaint();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void firstWindowDrawn();

    platform::Platform& m_platform;
    std::unique_ptr<StatisticsTerminationDelegate> m_delegate;
    HangWatchdog m_watchdog;
    std::unique_ptr<AppModel> m_model;
    std::unique_ptr<SceneBridge> m_sceneBridge;
    std::unique_ptr<Scenes> m_scenes;
    std::unique_ptr<ContinuousTimer> m_completionTimer;
    std::unique_ptr<TerminationSignals> m_terminationSignals;
    // Kept by the delegate; asked whether a tray shows the item when the last window closes.
    QPointer<StatusItemController> m_statusItem;
    // The first window's surface, watched until it is first shown on screen.
    QPointer<QWindow> m_firstPaintWindow;
    bool m_firstWindowDrawn = false;
    // The platform's keyring while it waits for the first window; owned by the platform, which outlives
    // this application.
    KeychainAfterFirstFrame* m_heldKeychain = nullptr;
    bool m_started = false;
    std::vector<platform::ActivationRequest> m_pendingActivations;
    std::vector<std::pair<platform::ActivationRequest, platform::RunningApplications::CommandReply>>
        m_pendingCommands;
    // The keep-awake verb this copy was started with, performed once the model is built.
    std::optional<KeepAwakeTaskCommand> m_launchCommand;
};

} // namespace talvorn
