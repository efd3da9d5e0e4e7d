/*
 * Launches TALVORNApp in the test process on fake platform services and checks what a start does:
 * hand its request to a running copy, fail, or build the application. A test sets up the fakes,
 * launches, then reads the results through raw pointers the fixture kept. Work that launch leaves
 * to the event loop is awaited with waitUntil, and the tests about closing windows and signals run
 * a real exec(). With setRunningCopy(true) the launch under test is the later copy; with
 * deliverActivation or deliverCommand it is the copy being reached.
 */
#include "TALVORN/shell/entry/TALVORNApp.h"

#include "TALVORN/automation/tasks/TaskMonitorCommand.h"
#include "TALVORN/automation/tasks/TaskMonitorController.h"

#include "TALVORN/shell/delegate/StatisticsTerminationDelegate.h"
#include "TALVORN/shell/entry/LaunchGuard.h"
#include "TALVORN/shell/entry/RelaunchCommand.h"
#include "TALVORN/shell/entry/scenes/SceneBridge.h"
#include "TALVORN/shell/entry/scenes/Scenes.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/maintenance/transfer/ConfigurationFileStore.h"
#include "TALVORN/maintenance/onboarding/OnboardingController.h"
#include "platform/Platform.h"
#include "platform/testing/FakeAccessibilityTrust.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeHotKeys.h"
#include "platform/testing/FakeKeyboardState.h"
#include "platform/testing/FakeNotifications.h"
#include "platform/testing/FakePower.h"
#include "platform/testing/FakeProcessLauncher.h"
#include "platform/testing/FakeRunningApplications.h"
#include "platform/testing/FakeStatusItems.h"
#include "platform/testing/FakeWindowActivation.h"
#include "tests/maintenance/transfer/ConfigurationFixtures.h"
#include "tests/power/keepawake/PowerTestFixture.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include "TALVORN/shell/mainwindow/NavigationRouter.h"
#include "TALVORN/shell/delegate/StatisticsTerminationDelegate.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QMainWindow>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <csignal>

namespace talvorn {
namespace {

using platform::RunningApplication;

// Stands in for the clock: start() ignores the interval and stores the callback in a variable the
// test owns, so the test decides when the time is up by calling it. Nothing fires by itself.
class ManualTimer final : public ContinuousTimer {
public:
    // The pointer is borrowed. What it points to must outlive the timer, which holds here because
    // the fixture owns `completion` and the application is a local of the test body, destroyed
    // first.
    explicit ManualTimer(std::function<void()>* fired)
        : m_fired(fired) {}
    // Starting again replaces the stored callback, so only the latest one can be fired.
    void start(std::chrono::milliseconds, std::function<void()> fired) override {
        *m_fired = std::move(fired);
    }

private:
    std::function<void()>* m_fired;
};

// Holds a platform made of fakes and the means to launch on it. A new fixture is built for each
// test, so counters, posted notifications and handed-over requests start out empty. Services that
// a test needs beyond these, such as power or status items, must be put into `platform` before the
// launch.
class TALVORNAppTest : public ::testing::Test {
protected:
    // Each raw pointer is taken before its unique_ptr is moved into `platform`; after the move the
    // local is null. The pointers stay good only while `platform` keeps that fake, so a test that
    // replaced one would have to renew the pointer too.
    TALVORNAppTest() {
        // The application's paths lie under a temporary folder, which keeps the test away from the
        // user's own files.
        platform.paths = platform::Paths::under(talvorn::testing::temporaryFolder());
        // Shared rather than handed over: the test reads and writes the same store as the
        // application, before and after a launch.
        platform.defaults = defaults;
        auto applications = std::make_unique<platform::FakeRunningApplications>();
        running = applications.get();
        platform.runningApplications = std::move(applications);
        auto keys = std::make_unique<platform::FakeKeyboardState>();
        keyboard = keys.get();
        platform.keyboardState = std::move(keys);
        auto launcher = std::make_unique<platform::FakeProcessLauncher>();
        processLauncher = launcher.get();
        platform.processLauncher = std::move(launcher);
        platform.hotKeys = std::make_unique<platform::FakeHotKeys>();
        platform.accessibilityTrust = std::make_unique<platform::FakeAccessibilityTrust>();
        auto posts = std::make_unique<platform::FakeNotifications>();
        notifications = posts.get();
        platform.notifications = std::move(posts);
        auto activation = std::make_unique<platform::FakeWindowActivation>();
        windowActivation = activation.get();
        platform.windowActivation = std::move(activation);
    }

    // Puts the program path in front, as argv would have it, so `extra` holds only what a user
    // would type. It returns the whole Launch, which tests need when no application comes out and
    // the exit status is the result.
    TALVORNApp::Launch launchWith(const QStringList& extra, const QString& startupId = {}) {
        TALVORNApp::Options options;
        // Replaces the timer that ends the launch phase. After a launch that started it,
        // `completion` holds the callback.
        options.completionTimer = std::make_unique<ManualTimer>(&completion);
        options.startupId = startupId;
        return TALVORNApp::launch(platform, QStringList{QStringLiteral("/usr/bin/TALVORN")} + extra,
                                  std::move(options));
    }
    // For tests that expect an application. The exit status is dropped, so a failed launch shows
    // only as a null pointer, which callers check before going on.
    std::unique_ptr<TALVORNApp> launch(const QStringList& extra = {}) {
        return launchWith(extra).application;
    }

    // Titles in the order the fake lists its posts, so a comparison with a list checks the count
    // as well as the wording.
    QStringList notificationTitles() const {
        QStringList titles;
        for (const platform::NotificationRequest& request : notifications->posted())
            titles.append(request.title);
        return titles;
    }

    platform::Platform platform;
    // Initialised before the constructor body runs, which is why the body can already give it to
    // `platform`.
    std::shared_ptr<platform::FakeDefaults> defaults = std::make_shared<platform::FakeDefaults>();
    platform::FakeRunningApplications* running = nullptr;
    platform::FakeKeyboardState* keyboard = nullptr;
    platform::FakeProcessLauncher* processLauncher = nullptr;
    platform::FakeNotifications* notifications = nullptr;
    platform::FakeWindowActivation* windowActivation = nullptr;
    std::function<void()> completion;
};

// The relative name must leave as an absolute path, because the running copy may have another
// working directory: notes.zip given in /tmp becomes /tmp/notes.zip. The --safe-mode switch is not
// among the files handed over.
TEST_F(TALVORNAppTest, ASecondCopyHandsItsRequestToTheRunningOneAndBuildsNothing) {
    running->setRunningCopy(true);
    const TALVORNApp::Launch launched = launchWith(
        {QStringLiteral("--safe-mode"), QStringLiteral("notes.zip")}, QStringLiteral("xterm_TIME42"));
    EXPECT_FALSE(launched.application);
    EXPECT_EQ(launched.exitStatus, 0);
    // An ASSERT, since first() on an empty list would be invalid.
    ASSERT_EQ(running->handedOver().size(), 1);
    EXPECT_EQ(running->handedOver().first(),
              (platform::ActivationRequest{{QDir::currentPath() + QStringLiteral("/notes.zip")},
                                           QStringLiteral("xterm_TIME42")}));
    EXPECT_TRUE(defaults->persistentDomain().isEmpty()) << "no counter, no model";
    // The keyboard is where a start looks for a held Shift key. No query shows that the hand-over
    // was settled before that question came up.
    EXPECT_EQ(keyboard->queryCount(), 0);
    EXPECT_FALSE(running->isListening());
    EXPECT_TRUE(notifications->posted().isEmpty());
}

// The third outcome of a start, besides being the first copy and handing over: the claim itself
// fails. The user learns the reason from a notification, a script from the non-zero status, and
// the process does not go on as a second application.
TEST_F(TALVORNAppTest, ASecondCopyWhoseRequestGotNoAnswerSaysSoAndFails) {
    const QString reason = QStringLiteral("The running copy of TALVORN did not answer.");
    running->setClaimError(platform::PlatformError{reason});
    const TALVORNApp::Launch launched = launchWith({QStringLiteral("/data/a.txt")});
    EXPECT_FALSE(launched.application);
    EXPECT_NE(launched.exitStatus, 0);
    ASSERT_EQ(notifications->posted().size(), 1);
    EXPECT_EQ(notifications->posted().first().title, QStringLiteral("TALVORN didn't open"));
    EXPECT_EQ(notifications->posted().first().body, reason);
    EXPECT_TRUE(defaults->persistentDomain().isEmpty()) << "no counter, no model";
    EXPECT_FALSE(running->isListening());
}

TEST_F(TALVORNAppTest, TheFirstCopyListensBeforeItBuildsTheModelAndServesWhatArrivedMeanwhile) {
    // Starts as true so that the check below also fails if the listening hook never runs.
    bool modelBuiltWhenListening = true;
    // The hook runs inside launch(), before the caller has an application. The launch counter
    // serves as the sign of progress: if it were already stored at this point, listening would
    // have begun too late.
    running->setOnListening([&] {
        modelBuiltWhenListening = defaults->value(LaunchGuard::counterKey).has_value();
        // A later copy that reaches this one while it is still starting.
        running->deliverActivation({QStringLiteral("/home/me/early.txt")}, QStringLiteral("early_TIME7"));
    });
    const auto application = launch();
    ASSERT_TRUE(application);
    EXPECT_FALSE(modelBuiltWhenListening);
    // One unfinished launch is on record. It stays at 1 until the completion timer fires or the
    // application quits.
    EXPECT_EQ(defaults->integer(LaunchGuard::counterKey), 1);
    EXPECT_FALSE(application->model().safeMode());
    EXPECT_EQ(application->watchdog().part(), QStringLiteral("Starting TALVORN"));
    EXPECT_TRUE(application->watchdog().isLaunching());
    ASSERT_EQ(application->scenes().mainWindows().size(), 1);

    // The early request was served once the application stood, its files once the first frame was drawn.
    ASSERT_EQ(windowActivation->requests().size(), 1);
    EXPECT_EQ(windowActivation->requests().first().startupId, QStringLiteral("early_TIME7"));
    // Still empty here because the event loop has not turned since launch() returned; the report
    // about the file comes in the wait below.
    EXPECT_TRUE(notificationTitles().isEmpty());
    const QStringList unopened{QStringLiteral("TALVORN has no tool that opens “early.txt”: it opens archives, pictures and PDF documents.")};
    EXPECT_TRUE(testing::waitUntil([&] { return notificationTitles() == unopened; })) << notificationTitles().join(", ").toStdString();
}

TEST_F(TALVORNAppTest, ALaterCopyBringsTheMainWindowForwardWithItsStartupIdAndItsFilesAreOpenedOrReported) {
    const auto application = launch();
    ASSERT_TRUE(application);
    ASSERT_TRUE(running->isListening());

    QStringList opened;
    // Can be replaced only now, as the delegate comes into being with the launch. The test then
    // sees which paths are routed to the archive tool without opening one.
    application->delegate().setOpenArchive([&](const QString& path) { opened.append(path); });
    // Hidden first, so that being visible later can only be the work of the activation.
    application->scenes().mainWindows().first()->hide();
    EXPECT_TRUE(running->deliverActivation(
        {QStringLiteral("/home/me/notes.txt"), QStringLiteral("/home/me/photos.zip")},
        QStringLiteral("dock_TIME99")));
    // Of the two files only the archive gets here. The text file takes the other way and ends up
    // in the notification checked below.
    EXPECT_TRUE(testing::waitUntil([&] { return opened == QStringList{QStringLiteral("/home/me/photos.zip")}; }));
    QMainWindow* window = application->scenes().mainWindows().constLast();
    EXPECT_TRUE(window->isVisible()) << "the main window comes forward";
    ASSERT_EQ(windowActivation->requests().size(), 1);
    // The request must name the window that was shown, and carry the later copy's startup id along
    // with it.
    EXPECT_EQ(windowActivation->requests().first().window, quint64(window->winId()));
    EXPECT_EQ(windowActivation->requests().first().startupId, QStringLiteral("dock_TIME99"));
    EXPECT_EQ(notificationTitles(), QStringList{QStringLiteral(
                                        "TALVORN has no tool that opens “notes.txt”: it opens archives, pictures and PDF documents.")});

    // A copy started without a startup id still brings the window forward.
    EXPECT_TRUE(running->deliverActivation({}));
    ASSERT_EQ(windowActivation->requests().size(), 2);
    EXPECT_TRUE(windowActivation->requests().last().startupId.isEmpty());
    // Still the one report from before: an activation without files has nothing to complain about.
    EXPECT_EQ(notifications->posted().size(), 1);
}

// Three files go three ways in one launch. Since the notification list must equal the single
// message for notes.txt, a report about the PDF or the archive would fail the wait.
TEST_F(TALVORNAppTest, FilesOnTheCommandLineThatNoToolOpensAreReported) {
    const auto application = launch(
        {QStringLiteral("/data/report.pdf"), QStringLiteral("/data/a.zip"), QStringLiteral("/data/notes.txt")});
    ASSERT_TRUE(application);
    // The archive goes to Archives and the PDF to PDF Tools; only the file no tool opens is reported.
    const QStringList unopened{
        QStringLiteral("TALVORN has no tool that opens “notes.txt”: it opens archives, pictures and PDF documents.")};
    EXPECT_TRUE(testing::waitUntil([&] { return notificationTitles() == unopened; })) << notificationTitles().join(", ").toStdString();
    // An enabled module is the visible trace of the PDF having been routed, since opening it
    // switches PDF Tools on.
    const std::optional<ModuleState> pdf = application->model().moduleState(TalvornModule::pdf);
    ASSERT_TRUE(pdf);
    EXPECT_TRUE(pdf->isEnabled) << "the PDF opens in PDF Tools";
}

// The store collects its notices while it opens, which is before there is anything to show them
// with. Launch therefore leaves them to the event loop: none are posted when launch() returns, and
// each turns into a notification afterwards.
TEST_F(TALVORNAppTest, WhatTheSettingsStoreHadToDoToOpenIsToldOnceAfterLaunch) {
    const QString kept =
        QStringLiteral("The settings database settings.sqlite3 could not be read (file is not a "
                       "database), so it was kept as settings.sqlite3.recovery and a new one "
                       "was started.");
    defaults->setNotices({kept});
    const auto application = launch();
    ASSERT_TRUE(application);
    EXPECT_TRUE(notificationTitles().isEmpty());
    EXPECT_TRUE(testing::waitUntil([&] { return notificationTitles() == QStringList{kept}; }))
        << notificationTitles().join(", ").toStdString();
    // Gives a repeated post the chance to appear before the list is compared again.
    QCoreApplication::processEvents();
    EXPECT_EQ(notificationTitles(), QStringList{kept}) << "told once";
}

// The message names the file without its folder and leaves quotation marks inside the name as they
// are, so the marks around it and those within it simply stand next to each other.
TEST(TALVORNAppUnopenedFilesTest, ASecondArchiveIsSaidAsNotYet) {
    EXPECT_EQ(TALVORNApp::cannotOpenMessage(QStringLiteral("/home/me/My “Report”.pdf")),
              QStringLiteral("TALVORN can't open “My “Report”.pdf” yet."));
}

TEST_F(TALVORNAppTest, SixtySecondsAfterLaunchTheLaunchIsFinished) {
    const auto application = launch();
    // Checks the callback too, because calling an empty std::function throws.
    ASSERT_TRUE(application && completion);
    // Takes the place of the wait. The counter, 1 since the launch, is removed, so the next start
    // does not take this one for a launch that never finished, and the watchdog moves from its
    // starting part to its running part.
    completion();
    EXPECT_FALSE(defaults->value(LaunchGuard::counterKey));
    EXPECT_FALSE(application->watchdog().isLaunching());
    EXPECT_EQ(application->watchdog().part(), QStringLiteral("Running"));
}

// Without a tray, closing the last window (by the user or the window manager) is the way out, and it
// goes through the quit routine like every other quit.
TEST_F(TALVORNAppTest, ClosingTheLastWindowWithoutATrayQuitsThroughTheDelegate) {
    // A user who finished the tour: the main window is the only window.
    defaults->setValue(OnboardingController::progressKey, OnboardingController::Progress{2, true, true}.encoded());
    const auto application = launch();
    ASSERT_TRUE(application);
    int quitsThroughTheRoutine = 0;
    // Counts passes through the quit routine. An exit status of 0 alone would not tell this route
    // from a plain QCoreApplication::quit().
    QObject::connect(&application->delegate(), &StatisticsTerminationDelegate::quitRequested, qApp,
                     [&] { ++quitsThroughTheRoutine; });
    QMainWindow* window = application->scenes().mainWindows().first();
    ASSERT_TRUE(window->isVisible());
    // Queued rather than called directly: the close has to happen once exec() is running, or there
    // is no loop for the quit to end.
    QTimer::singleShot(0, window, [window] { window->close(); });
    // Ends the loop should nothing quit at all.
    QTimer failsafe;
    // Its status 3 differs from the expected 0, so a quit that never comes fails the test after
    // five seconds rather than hanging it.
    failsafe.setSingleShot(true);
    QObject::connect(&failsafe, &QTimer::timeout, qApp, [] { QCoreApplication::exit(3); });
    failsafe.start(5000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_EQ(quitsThroughTheRoutine, 1);
}

// A sheet never closes from outside (it counts as Done only when the user dismisses it), so a quit
// that asked every window to close first was refused by it: one termination signal did nothing.
// With the item in a tray, closing the last window leaves TALVORN in the tray; the rule follows the
// tray as it is now, so once the tray has gone the next close of the last window quits, through the
// quit routine.
TEST_F(TALVORNAppTest, ClosingTheLastWindowFollowsWhetherTheItemIsInATrayNow) {
    // Must be in place before the launch, as the application takes its status items from the
    // platform.
    auto items = std::make_unique<platform::FakeStatusItems>();
    platform::FakeStatusItems* tray = items.get();
    platform.statusItems = std::move(items);
    defaults->setValue(OnboardingController::progressKey, OnboardingController::Progress{2, true, true}.encoded());
    const auto application = launch();
    ASSERT_TRUE(application);
    platform::FakeStatusItem* item = nullptr;
    // Looks the item up by identifier among those alive and remembers it in `item`. It serves both
    // as the check that nothing is there yet and as the condition to wait for.
    const auto findItem = [&] {
        for (platform::FakeStatusItem* made : tray->alive()) {
            if (made->identifier() == QStringLiteral("talvorn"))
                item = made;
        }
        return item != nullptr;
    };
    // The tray item is not on the first window: it is made once that window has been drawn.
    EXPECT_FALSE(findItem()) << "the window's first frame comes before the tray item";
    // Stops the test if no item comes, since `item` is dereferenced later.
    ASSERT_TRUE(talvorn::testing::waitUntil(findItem));
    int quitsThroughTheRoutine = 0;
    QObject::connect(&application->delegate(), &StatisticsTerminationDelegate::quitRequested, qApp,
                     [&] { ++quitsThroughTheRoutine; });
    QMainWindow* window = application->scenes().mainWindows().first();
    ASSERT_TRUE(window->isVisible());

    // Qt tells of the last window only while its loop runs, so both closes happen inside it.
    int quitsWhileInTheTray = -1;
    QTimer::singleShot(0, window, [window] { window->close(); });
    // The timeline inside the loop: the window closes at 0 ms, at 200 ms the count is read and the
    // tray taken away, and about 100 ms later the window shown again is closed. The count must be
    // read before the tray goes, or the two closes could not be told apart.
    QTimer::singleShot(200, qApp, [&] {
        quitsWhileInTheTray = quitsThroughTheRoutine;
        // The item stays alive but is no longer shown in a tray, which is the state the close rule
        // asks about.
        item->setShown(false);
        application->sceneBridge().showMainWindow();
        // Fetched afresh, because showing the main window need not bring back the same object that
        // was closed.
        QMainWindow* again = application->scenes().mainWindows().first();
        QTimer::singleShot(100, again, [again] { again->close(); });
    });
    QTimer failsafe;
    failsafe.setSingleShot(true);
    QObject::connect(&failsafe, &QTimer::timeout, qApp, [] { QCoreApplication::exit(3); });
    failsafe.start(5000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    // The value starts at -1, so 0 also proves that the step at 200 ms ran and the loop outlived
    // the first close.
    EXPECT_EQ(quitsWhileInTheTray, 0) << "in a tray, closing the window is no quit";
    EXPECT_EQ(quitsThroughTheRoutine, 1);
}

TEST_F(TALVORNAppTest, OneTerminationSignalQuitsWhileASheetOpenedFromTheActionsMenuIsShown) {
    // The Keep Awake page and its sleep history need the power facilities.
    platform.power = std::make_unique<platform::Power>(platform::fakePower());
    const auto application = launch();
    ASSERT_TRUE(application);
    int quitsThroughTheRoutine = 0;
    QObject::connect(&application->delegate(), &StatisticsTerminationDelegate::quitRequested, qApp,
                     [&] { ++quitsThroughTheRoutine; });
    QMainWindow* window = application->scenes().mainWindows().first();
    QAction* sleepHistory = nullptr;
    // Found by its exact text, with the & that marks the shortcut key and the single ellipsis
    // character. A changed label makes the search come up empty and the next assertion fail.
    for (QAction* action : window->findChildren<QAction*>())
        if (action->text() == QStringLiteral("Sleep &History…"))
            sleepHistory = action;
    ASSERT_NE(sleepHistory, nullptr) << "Actions ▸ Keep Awake ▸ Sleep History…";
    sleepHistory->trigger();
    // The sheet is its own top-level dialog, so it is searched among the application's widgets and
    // not among the main window's children. Hidden dialogs do not count.
    const auto shownSheet = [] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(widget) && widget->isVisible())
                return widget;
        return static_cast<QWidget*>(nullptr);
    };
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return shownSheet() != nullptr; }))
        << "the menu item opens its sheet";

    // Raised from within the running loop, with the sheet on screen. Without a handler installed
    // by the launch, SIGTERM would end the whole test process by default.
    QTimer::singleShot(0, qApp, [] { ::raise(SIGTERM); });
    QTimer failsafe;
    failsafe.setSingleShot(true);
    QObject::connect(&failsafe, &QTimer::timeout, qApp, [] { QCoreApplication::exit(3); });
    failsafe.start(10000);
    EXPECT_EQ(QCoreApplication::exec(), 0) << "the first signal ends the event loop";
    EXPECT_EQ(quitsThroughTheRoutine, 1);
}

// Relaunching has two halves. The model's call only leaves the arguments with the delegate; the
// new copy is spawned when the delegate handles termination. The test calls that second half
// directly, so no event loop is needed.
TEST_F(TALVORNAppTest, TheRelaunchActionQuitsAndTheDelegateOpensTheNewCopyInSafeMode) {
    const auto application = launch();
    ASSERT_TRUE(application);
    application->model().relaunch({QStringLiteral("--safe-mode")});
    EXPECT_EQ(application->delegate().relaunchArguments(), QStringList{QStringLiteral("--safe-mode")});

    application->delegate().applicationWillTerminate();
    EXPECT_FALSE(defaults->value(LaunchGuard::counterKey)) << "quitting removes the counter";
    ASSERT_EQ(processLauncher->spawns().size(), 1);
    // Built with the same function from the running copy's executable and process id, the
    // arguments and the delegate's note path. The test thus checks which values go in, while the
    // command's own form is left to makeRelaunchCommand.
    const RelaunchCommand expected =
        makeRelaunchCommand(running->current().executable, running->current().pid,
                            {QStringLiteral("--safe-mode")}, application->delegate().restartNotePath());
    EXPECT_EQ(processLauncher->spawns().first().program, expected.program);
    EXPECT_EQ(processLauncher->spawns().first().arguments, expected.arguments);
}

// The one receiver of notification clicks is set up at start-up: any response to the finished timer's
// notification, a dismissal too, shows the timer page; another application's kind is left alone.
TEST_F(TALVORNAppTest, AtStartUpTheTimersNotificationLeadsToTheTimerPage) {
    const auto application = launch();
    ASSERT_TRUE(application);
    // The receiver is installed by a start-up step that runs from the event loop, after launch()
    // has returned. Responding before that would reach nobody.
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return application->delegate().taskNotificationDelegate != nullptr; }, 15000))
        << "the start-up steps ran";
    notifications->post({QStringLiteral("Something else"), QString(), QStringLiteral("talvorn.statistics.X")});
    notifications->post({QStringLiteral("Time is up"), QString(), QStringLiteral("app.talvorn.timer.done")});
    ASSERT_TRUE(notifications->respond(QStringLiteral("talvorn.statistics.X")));
    // The foreign notification has to be answered first. After the timer's own response the page
    // is already the timer, and this check could no longer show anything.
    EXPECT_NE(application->model().router().destination(), TalvornDestination::timer);
    ASSERT_TRUE(notifications->respond(QStringLiteral("app.talvorn.timer.done"),
                                       platform::NotificationResponse::Action::dismissed));
    EXPECT_EQ(application->model().router().destination(), TalvornDestination::timer);
}

TEST_F(TALVORNAppTest, LaunchSwitchesOnTheModulesThatStartWithTheApplication) {
    // Dereferences the state without a check, so it is only for modules the model knows.
    const auto isOn = [](const TALVORNApp& application, TalvornModule module) {
        return application.model().moduleState(module)->isEnabled;
    };
    {
        const auto application = launch();
        ASSERT_TRUE(application);
        EXPECT_TRUE(isOn(*application, TalvornModule::awake));
        EXPECT_TRUE(isOn(*application, TalvornModule::clipboard));
        EXPECT_FALSE(isOn(*application, TalvornModule::windows)) << "window management waits for the user";
    }
    // A start in safe mode that the user asked for switches nothing on.
    defaults->setPersistentDomain({});
    // A held Shift key is how the user asks for safe mode without a command-line switch. The
    // defaults were emptied just before, so neither the counter nor the settings of the first
    // launch play a part; the first application is already gone at the end of its block.
    keyboard->setShiftHeld(true);
    const auto application = launch();
    ASSERT_TRUE(application && application->model().safeMode());
    EXPECT_FALSE(isOn(*application, TalvornModule::clipboard));
}

// A requested safe mode is for getting TALVORN up with as little as possible, so it must not apply
// an import that waits for the next start. The import has to be on disk before the launch for this
// to mean anything.
TEST_F(TALVORNAppTest, SafeModeStartsLeaveAPreparedImportAlone) {
    const QString store = ConfigurationFileStore::defaultDirectory(platform.paths);
    talvorn::testing::prepareImport(store);
    keyboard->setShiftHeld(true);
    const auto application = launch();
    ASSERT_TRUE(application);
    ASSERT_TRUE(application->model().safeMode());
    EXPECT_EQ(application->model().safeMode()->kind, SafeModeReason::Kind::requested);
    // Asked through a newly made store on the same directory, so the answer comes from what is
    // left there and not from an object the launch used.
    EXPECT_TRUE(ConfigurationFileStore(store).hasPending());
}

// Keep awake on fakes, so the verbs of the command line reach a controller that works.
class TALVORNAppKeepAwakeTest : public TALVORNAppTest {
protected:
    // Runs after the base constructor, so `platform` already exists. The pointer to the fake is
    // kept first, then the power facilities move into the platform; from then on `fakes.power` is
    // spent and `keepAwake` is the way to look at it.
    TALVORNAppKeepAwakeTest() {
        keepAwake = fakes.keepAwake;
        platform.power = std::make_unique<platform::Power>(std::move(fakes.power));
    }

    // Leaves `verb` at its default, which is the start verb.
    static KeepAwakeTaskCommand start(const QString& name, qint64 minutes = 60) {
        KeepAwakeTaskCommand command;
        command.subject = name;
        command.minutes = minutes;
        return command;
    }
    // The same `subject` field carries a task's name when starting and its id when finishing.
    static KeepAwakeTaskCommand finish(const QString& id) {
        KeepAwakeTaskCommand command;
        command.verb = KeepAwakeTaskCommand::Verb::finish;
        command.subject = id;
        return command;
    }
    // What a later copy hears for `command`.
    std::optional<platform::ActivationReply> send(const KeepAwakeTaskCommand& command) {
        std::optional<platform::ActivationReply> heard;
        // The command travels as JSON, as it would between two processes. The callback writes to a
        // local variable, so this helper fits only a copy that answers before deliverCommand
        // returns.
        EXPECT_TRUE(running->deliverCommand(command.toJson(), [&heard](const platform::ActivationReply& reply) {
            heard = reply;
        }));
        return heard;
    }

    testing::PowerFakes fakes;
    platform::FakeKeepAwake* keepAwake = nullptr;
};

// The later process ends with a status a script can test: 0 when the running copy performed the
// verb, 1 when it refused or gave no answer. In all three cases the same command must have been
// handed over.
TEST_F(TALVORNAppTest, ALaterCopyWithAKeepAwakeVerbHandsItOverAndEndsWithTheRunningCopysAnswer) {
    running->setRunningCopy(true);
    const QStringList verb{QStringLiteral("--keep-awake-start"), QStringLiteral("Backup"), QStringLiteral("--minutes"),
                           QStringLiteral("30")};
    const struct {
        const char* name;
        std::optional<platform::ActivationReply> reply;
        int status;
    } cases[] = {
        {"performed", platform::ActivationReply{true, QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF")}, 0},
        {"refused", platform::ActivationReply{false, QStringLiteral("Open TALVORN and enable Keep Awake.")}, 1},
        {"no answer", std::nullopt, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        running->setCommandReply(c.reply);
        const TALVORNApp::Launch launched = launchWith(verb);
        EXPECT_FALSE(launched.application);
        EXPECT_EQ(launched.exitStatus, c.status);
        // The fake keeps the requests of earlier rounds, so the last one belongs to this case.
        const platform::ActivationRequest request = running->handedOver().last();
        EXPECT_TRUE(request.files.isEmpty()) << "the verb's operands are not files";
        KeepAwakeTaskCommand expected;
        expected.subject = QStringLiteral("Backup");
        expected.minutes = 30;
        EXPECT_EQ(request.command, std::optional(expected.toJson()));
    }
    EXPECT_TRUE(defaults->persistentDomain().isEmpty()) << "no counter, no model";

    // Arguments that do not make a verb are said at once; nothing is handed over.
    const qsizetype before = running->handedOver().size();
    const TALVORNApp::Launch malformed = launchWith({QStringLiteral("--keep-awake-start")});
    EXPECT_FALSE(malformed.application);
    // Status 2 sets a mistyped command apart from the 1 of a verb that was understood but not
    // performed.
    EXPECT_EQ(malformed.exitStatus, 2);
    EXPECT_EQ(running->handedOver().size(), before);
}

TEST_F(TALVORNAppKeepAwakeTest, TheRunningCopyPerformsTheVerbsOfLaterCopiesOnItsController) {
    const auto application = launch();
    ASSERT_TRUE(application);
    KeepAwakeController* controller = application->model().keepAwakeController();
    ASSERT_TRUE(controller);
    ASSERT_TRUE(controller->isEnabled());
    application->scenes().mainWindows().first()->hide();

    const auto started = send(start(QStringLiteral("Nightly export"), 90));
    ASSERT_TRUE(started);
    ASSERT_TRUE(started->succeeded) << started->text.toStdString();
    // The reply to a start is the bare task id: upper-case hexadecimal in groups of 8-4-4-4-12,
    // without braces, so a script can pass it straight back to the finish verb.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$"))
                    .match(started->text)
                    .hasMatch());
    ASSERT_EQ(controller->sessions().size(), 1);
    EXPECT_TRUE(controller->sessions().first().isTaskSession);
    EXPECT_EQ(controller->sessions().first().name, std::optional(QStringLiteral("Nightly export")));
    EXPECT_TRUE(keepAwake->isActive());
    EXPECT_FALSE(application->scenes().mainWindows().first()->isVisible()) << "a verb brings nothing forward";
    EXPECT_TRUE(windowActivation->requests().isEmpty());

    // Given back in lower case on purpose: the id must match whatever its letter case.
    const auto finished = send(finish(started->text.toLower()));
    ASSERT_TRUE(finished);
    ASSERT_TRUE(finished->succeeded) << finished->text.toStdString();
    // The script's log is told which task ended.
    EXPECT_TRUE(finished->text.startsWith(QStringLiteral("Keep-awake task ") + started->text + QStringLiteral(" finished")))
        << finished->text.toStdString();
    EXPECT_TRUE(controller->sessions().isEmpty());
    EXPECT_FALSE(keepAwake->isActive());

    // Finishing twice is refused rather than ignored, with the message for a task that has
    // expired.
    const auto again = send(finish(started->text));
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->succeeded);
    EXPECT_EQ(again->text, AwakeTaskError::make(AwakeTaskError::Kind::expired).message);

    // A record this copy cannot read is refused with its reason.
    std::optional<platform::ActivationReply> unreadable;
    running->deliverCommand(QJsonObject{{QStringLiteral("verb"), QStringLiteral("sleep")}},
                            [&unreadable](const platform::ActivationReply& reply) { unreadable = reply; });
    ASSERT_TRUE(unreadable);
    EXPECT_FALSE(unreadable->succeeded);
    EXPECT_FALSE(unreadable->text.isEmpty());
}

// Two verbs arrive before there is a controller: one from a later copy while this one is starting,
// one on this copy's own command line. Neither may be lost or answered too soon, and they run in
// order, the delivered one first.
TEST_F(TALVORNAppKeepAwakeTest, VerbsArrivingOrGivenBeforeTheModelIsBuiltArePerformedOnceItIs) {
    std::optional<platform::ActivationReply> early;
    bool answeredWhileStarting = false;
    // Uses deliverCommand directly and keeps `early` in the test body, because the answer comes
    // only after the hook has returned.
    running->setOnListening([&] {
        running->deliverCommand(start(QStringLiteral("Early")).toJson(),
                                [&early](const platform::ActivationReply& reply) { early = reply; });
        answeredWhileStarting = early.has_value();
    });
    const auto application = launchWith({QStringLiteral("--keep-awake-start"), QStringLiteral("Own task"),
                                         QStringLiteral("--display")})
                                 .application;
    ASSERT_TRUE(application);
    EXPECT_FALSE(answeredWhileStarting);
    // Answered by the time launch() returns; the test has not turned the event loop in between.
    ASSERT_TRUE(early);
    EXPECT_TRUE(early->succeeded);
    KeepAwakeController* controller = application->model().keepAwakeController();
    ASSERT_EQ(controller->sessions().size(), 2);
    EXPECT_EQ(controller->sessions().at(0).name, std::optional(QStringLiteral("Early")));
    EXPECT_EQ(controller->sessions().at(1).name, std::optional(QStringLiteral("Own task")));
    EXPECT_TRUE(controller->sessions().at(1).keepDisplayAwake);
    // The --display switch reaches the session and, beyond it, what is actually held on the
    // system's side.
    EXPECT_EQ(keepAwake->heldDisplayFlag(), std::optional(true));
}

TEST_F(TALVORNAppKeepAwakeTest, AQuitTheUserAgreedToEndsEverySessionWithoutAMessage) {
    const auto application = launch();
    ASSERT_TRUE(application);
    KeepAwakeController* controller = application->model().keepAwakeController();
    ASSERT_TRUE(controller->startSession(KeepAwakeLength::indefinitely()));
    QuitCoordinator& coordinator = application->delegate().quitCoordinator();
    coordinator.setUnattended(true);
    // Another tool's pending work makes the quit run its routine.
    QObject tool;
    QuitComponent pending;
    pending.owner = &tool;
    pending.hasPendingWork = [] { return true; };
    // Called when the routine reaches this tool. The session must still be there at that moment,
    // or the machine could fall asleep while the others finish their work. Calling done() reports
    // this tool as finished.
    pending.finishForQuit = [controller](const QuitComponent::Done& done) {
        EXPECT_EQ(controller->sessions().size(), 1) << "sessions outlast the work of the other tools";
        done();
    };
    coordinator.setComponent(QuitSlot::clipboard, pending);

    // Pending work turns the answer into `later`: the quit is not granted on the spot but decided
    // by the routine, which goes on in the event loop.
    EXPECT_EQ(coordinator.applicationShouldTerminate(), QuitCoordinator::Reply::later);
    EXPECT_EQ(controller->sessions().size(), 1) << "nothing ends before the quit is decided";
    // The routine saves the histories on their own threads before it ends anything: a few turns of the
    // event loop were not always enough on a busy machine.
    EXPECT_TRUE(talvorn::testing::waitUntil([&] { return controller->sessions().isEmpty(); }));
    EXPECT_FALSE(keepAwake->isActive());
    // Sessions ended by a quit leave no message behind, since the user asked for it.
    EXPECT_EQ(controller->message(), std::nullopt);
}

// Unlike a keep-awake verb, which makes a first copy start and perform it, a task verb without a
// running copy starts nothing. It ends with a status of its own, so a script can tell this from a
// refusal.
TEST_F(TALVORNAppTest, ALaterCopyWithATaskVerbNeverStartsOneCountsNoLaunchAndSaysWhenNoCopyRuns) {
    const QStringList verb{QStringLiteral("--task-start"), QStringLiteral("Backup"), QStringLiteral("--kind=build")};
    const struct {
        const char* name;
        bool runningCopy;
        std::optional<platform::ActivationReply> reply;
        int status;
    } cases[] = {
        {"performed", true, platform::ActivationReply{true, QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF")}, 0},
        {"refused", true, platform::ActivationReply{false, errorDescription(TaskMonitorError::full)}, 1},
        {"no answer", true, std::nullopt, 1},
        {"no copy runs", false, std::nullopt, TaskMonitorCommand::notRunningStatus},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        running->setRunningCopy(c.runningCopy);
        running->setCommandReply(c.reply);
        const TALVORNApp::Launch launched = launchWith(verb);
        EXPECT_FALSE(launched.application);
        EXPECT_EQ(launched.exitStatus, c.status);
        // Without a running copy there is no hand-over to look at; the last request would be that
        // of an earlier case.
        if (c.runningCopy) {
            const platform::ActivationRequest request = running->handedOver().last();
            EXPECT_TRUE(request.files.isEmpty()) << "the verb's operands are not files";
            EXPECT_TRUE(request.startupId.isEmpty()) << "nothing is to come forward";
            ASSERT_TRUE(request.command);
            // Read back from the JSON to show that the joined form --kind=build was understood
            // before the hand-over.
            EXPECT_EQ(TaskMonitorCommand::fromJson(*request.command)->kind, TrackedTaskKind::build);
        }
    }
    EXPECT_FALSE(defaults->value(LaunchGuard::counterKey)) << "a verb is no launch";
    EXPECT_TRUE(defaults->persistentDomain().isEmpty()) << "no model";
    EXPECT_FALSE(running->isListening());

    running->setRunningCopy(true);
    const qsizetype before = running->handedOver().size();
    // An unknown kind is caught by the later copy itself, with status 2, even though a running
    // copy is there to ask. The count of requests stays as it was.
    const TALVORNApp::Launch malformed = launchWith({QStringLiteral("--task-start"), QStringLiteral("x"),
                                                     QStringLiteral("--kind"), QStringLiteral("compile")});
    EXPECT_EQ(malformed.exitStatus, 2);
    EXPECT_EQ(running->handedOver().size(), before);
}

TEST_F(TALVORNAppKeepAwakeTest, TheRunningCopyPerformsTaskVerbsOnItsMonitorAsTheScriptsReporter) {
    const auto application = launch();
    ASSERT_TRUE(application);
    // The monitor is switched on explicitly so that the verbs have something to act on; the end of
    // the test switches it off again to see them refused.
    application->model().setModuleEnabled(TalvornModule::tasks, true);
    TaskMonitorController* monitor = application->model().taskMonitor();
    ASSERT_TRUE(monitor);
    ASSERT_TRUE(monitor->isEnabled());
    application->scenes().mainWindows().first()->hide();
    const qsizetype windowRequests = windowActivation->requests().size();
    // Takes the place of the fixture's send() within this test. Arguments go through the real
    // parser and then through JSON, so one call covers the way from command line to running copy.
    const auto send = [&](const QStringList& arguments) {
        std::optional<platform::ActivationReply> heard;
        const auto command = TaskMonitorCommand::fromArguments(QStringList{QStringLiteral("TALVORN")} + arguments);
        EXPECT_TRUE(command && *command);
        EXPECT_TRUE(running->deliverCommand((*command)->toJson(),
                                            [&heard](const platform::ActivationReply& reply) { heard = reply; }));
        // Silence becomes a failed reply with a text of its own, so a missing answer shows up in
        // the comparisons below instead of breaking them.
        return heard.value_or(platform::ActivationReply{false, QStringLiteral("no answer")});
    };

    const platform::ActivationReply started = send({QStringLiteral("--task-start"), QStringLiteral("Nightly export")});
    ASSERT_TRUE(started.succeeded) << started.text.toStdString();
    EXPECT_EQ(taskIdFromText(started.text), std::optional(monitor->tasks().front().id));
    EXPECT_EQ(started.text, started.text.toUpper());
    EXPECT_EQ(monitor->tasks().front().reporter, TrackedTask::Reporter::shortcut);
    // A report has nothing to tell beyond its success, hence the empty text. The id is again
    // accepted in lower case.
    EXPECT_EQ(send({QStringLiteral("--task-report"), started.text.toLower(), QStringLiteral("--state=completed")}),
              (platform::ActivationReply{true, QString()}));
    EXPECT_EQ(send({QStringLiteral("--task-get"), started.text}), (platform::ActivationReply{true, QStringLiteral("Completed")}));
    // Letter case is forgiven but blanks are not: with a leading space the id matches no task, and
    // the answer is the one for a missing task.
    EXPECT_EQ(send({QStringLiteral("--task-get"), QStringLiteral(" ") + started.text}),
              (platform::ActivationReply{false, errorDescription(TaskMonitorError::missing)}));

    EXPECT_FALSE(application->scenes().mainWindows().first()->isVisible()) << "a verb brings nothing forward";
    EXPECT_EQ(windowActivation->requests().size(), windowRequests);

    // With the module off the answer must be that it is disabled, not that the task is missing, so
    // a script learns the real reason.
    application->model().setModuleEnabled(TalvornModule::tasks, false);
    EXPECT_EQ(send({QStringLiteral("--task-get"), started.text}),
              (platform::ActivationReply{false, errorDescription(TaskMonitorError::disabled)}));
}

// From five arguments two files remain: the program path, the switch and the separator -- are left
// out, and the order of the rest is kept. The verbs further down take their operand for
// themselves, so an id is never mistaken for a file to open.
TEST(TALVORNAppLaunchFilesTest, TakesTheFileArgumentsAsAbsolutePaths) {
    EXPECT_EQ(TALVORNApp::launchFiles({QStringLiteral("/usr/bin/TALVORN"), QStringLiteral("--safe-mode"),
                                       QStringLiteral("/data/a.zip"), QStringLiteral("--"),
                                       QStringLiteral("/data/-odd.rar")}),
              (QStringList{QStringLiteral("/data/a.zip"), QStringLiteral("/data/-odd.rar")}));
    EXPECT_TRUE(TALVORNApp::launchFiles({QStringLiteral("/usr/bin/TALVORN")}).isEmpty());
    EXPECT_TRUE(TALVORNApp::launchFiles({QStringLiteral("/usr/bin/TALVORN"), QStringLiteral("--keep-awake-finish"),
                                         QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF")})
                    .isEmpty());
    EXPECT_TRUE(TALVORNApp::launchFiles({QStringLiteral("/usr/bin/TALVORN"), QStringLiteral("--task-get"), QStringLiteral("ID")})
                    .isEmpty());
}

} // namespace
} // namespace talvorn
