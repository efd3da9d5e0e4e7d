/*
 * Runs the application's launch against fake platform services and checks what it leaves behind:
 * the launch counter, the watchdog's part, the windows, the activations sent to another copy and
 * the processes spawned. The fixture owns the platform and keeps plain pointers to the fakes it
 * has to steer or question. Each test sets up the fakes first, since launch reads them, then
 * launches and plays later events by hand, such as the end of the completion wait, an activation
 * or the quit.
 */
#include "TALVORN/app/entry/TALVORNApp.h"

#include "TALVORN/app/delegate/StatisticsTerminationDelegate.h"
#include "TALVORN/app/entry/LaunchGuard.h"
#include "TALVORN/app/entry/RelaunchCommand.h"
#include "TALVORN/app/entry/scenes/Scenes.h"
#include "TALVORN/app/model/AppModel.h"
#include "TALVORN/maintenance/transfer/ConfigurationFileStore.h"
#include "platform/Platform.h"
#include "platform/testing/FakeAccessibilityTrust.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeHotKeys.h"
#include "platform/testing/FakeKeyboardState.h"
#include "platform/testing/FakeNotifications.h"
#include "platform/testing/FakeProcessLauncher.h"
#include "platform/testing/FakeRunningApplications.h"
#include "tests/maintenance/transfer/ConfigurationFixtures.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QMainWindow>

namespace talvorn {
namespace {

using platform::RunningApplication;

// A timer that never fires by itself: start stores the callback in the fixture's variable, and the
// test calls it when the wait should be over. The variable has to outlive the timer.
class ManualTimer final : public ContinuousTimer {
public:
    explicit ManualTimer(std::function<void()>* fired)
        : m_fired(fired) {}
    // The interval is dropped, so these tests do not check its length.
    void start(std::chrono::milliseconds, std::function<void()> fired) override {
        *m_fired = std::move(fired);
    }

private:
    std::function<void()>* m_fired;
};

// The platform and its fakes are members, so they outlive the application, which each test holds
// in a local variable.
class TALVORNAppTest : public ::testing::Test {
protected:
    TALVORNAppTest() {
        platform.paths = platform::Paths::under(talvorn::testing::temporaryFolder());
        // Shared with the platform, so a test sees what the application stores.
        platform.defaults = defaults;
        auto applications = std::make_unique<platform::FakeRunningApplications>();
        // The pointer is taken before the move, which hands the fake to the platform; it is valid
        // as long as the platform keeps that object.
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
        platform.notifications = std::make_unique<platform::FakeNotifications>();
    }

    // Returns null when the launch gives way to an earlier copy. The extra arguments follow the
    // program path, as on a command line.
    std::unique_ptr<TALVORNApp> launch(const QStringList& extra = {}) {
        TALVORNApp::Options options;
        options.completionTimer = std::make_unique<ManualTimer>(&completion);
        return TALVORNApp::launch(platform, QStringList{QStringLiteral("/usr/bin/TALVORN")} + extra,
                                  std::move(options));
    }

    // Same launch date as the current copy and a pid one lower, so the tie goes to this one.
    RunningApplication earlierCopy() const {
        RunningApplication copy = running->current();
        copy.pid = running->current().pid - 1;
        return copy;
    }

    platform::Platform platform;
    std::shared_ptr<platform::FakeDefaults> defaults = std::make_shared<platform::FakeDefaults>();
    platform::FakeRunningApplications* running = nullptr;
    platform::FakeKeyboardState* keyboard = nullptr;
    platform::FakeProcessLauncher* processLauncher = nullptr;
    std::function<void()> completion;
};

TEST_F(TALVORNAppTest, ASecondCopyHandsItsFilesToTheFirstAndBuildsNothing) {
    RunningApplication terminated = earlierCopy();
    // Two below the current pid, so this copy would win the tie if terminated ones were not
    // skipped.
    terminated.pid -= 1;
    terminated.terminated = true;
    running->setCopies({earlierCopy(), terminated});
    EXPECT_FALSE(launch({QStringLiteral("--safe-mode"), QStringLiteral("notes.zip")}));
    ASSERT_EQ(running->activations().size(), 1);
    EXPECT_EQ(running->activations().first().pid, earlierCopy().pid);
    // The relative name has to arrive as an absolute path, because the first copy may run in
    // another folder. The switch is not among the files.
    EXPECT_EQ(running->activations().first().files,
              QStringList{QDir::currentPath() + QStringLiteral("/notes.zip")});
    EXPECT_TRUE(defaults->persistentDomain().isEmpty()) << "no counter, no model";
    // The launch has to give way before it asks about the keyboard.
    EXPECT_EQ(keyboard->queryCount(), 0);
    EXPECT_FALSE(running->isListening());
}

TEST_F(TALVORNAppTest, TheSurvivorStartsCountsTheLaunchAndListensForLaterCopies) {
    RunningApplication later = earlierCopy();
    later.pid = running->current().pid + 1; // same launch date, higher pid
    running->setCopies({later});
    const auto application = launch();
    ASSERT_TRUE(application);
    // One start counted and not yet finished; the counter goes away when the launch completes or
    // the application quits.
    EXPECT_EQ(defaults->integer(LaunchGuard::counterKey), 1);
    EXPECT_FALSE(application->model().safeMode());
    EXPECT_EQ(application->watchdog().part(), QStringLiteral("Starting TALVORN"));
    EXPECT_TRUE(application->watchdog().isLaunching());
    ASSERT_TRUE(running->isListening());
    ASSERT_EQ(application->scenes().mainWindows().size(), 1);

    QStringList opened;
    // Replaces the opener with a recorder, since the archive's path does not name a real file.
    application->delegate().setOpenArchive([&](const QString& path) { opened.append(path); });
    // Hidden first, so that a visible window afterwards can only come from the activation.
    application->scenes().mainWindows().first()->hide();
    EXPECT_TRUE(running->deliverActivation({QStringLiteral("/home/me/photos.zip")}));
    EXPECT_EQ(opened, QStringList{QStringLiteral("/home/me/photos.zip")});
    // Taking the last window allows for both outcomes, the hidden window shown again or a new one
    // added.
    EXPECT_TRUE(application->scenes().mainWindows().constLast()->isVisible())
        << "the main window comes forward";
}

TEST_F(TALVORNAppTest, SixtySecondsAfterLaunchTheLaunchIsFinished) {
    const auto application = launch();
    // The callback is checked too, because calling an empty std::function throws.
    ASSERT_TRUE(application && completion);
    // Plays the end of the wait at once.
    completion();
    EXPECT_FALSE(defaults->value(LaunchGuard::counterKey));
    EXPECT_FALSE(application->watchdog().isLaunching());
    EXPECT_EQ(application->watchdog().part(), QStringLiteral("Running"));
}

TEST_F(TALVORNAppTest, TheRelaunchActionQuitsAndTheDelegateOpensTheNewCopyInSafeMode) {
    const auto application = launch();
    ASSERT_TRUE(application);
    // The request only leaves its arguments with the delegate; the new copy is opened while the
    // application terminates.
    application->model().relaunch({QStringLiteral("--safe-mode")});
    EXPECT_EQ(application->delegate().relaunchArguments(), QStringList{QStringLiteral("--safe-mode")});

    // Called directly, in place of a real quit.
    application->delegate().applicationWillTerminate();
    EXPECT_FALSE(defaults->value(LaunchGuard::counterKey)) << "quitting removes the counter";
    ASSERT_EQ(processLauncher->spawns().size(), 1);
    // Built with the same function as the application uses, so the test covers the executable, pid
    // and arguments passed on, not the form of the command.
    const RelaunchCommand expected = makeRelaunchCommand(
        running->current().executable, running->current().pid, {QStringLiteral("--safe-mode")});
    EXPECT_EQ(processLauncher->spawns().first().program, expected.program);
    EXPECT_EQ(processLauncher->spawns().first().arguments, expected.arguments);
}

TEST_F(TALVORNAppTest, SafeModeStartsLeaveAPreparedImportAlone) {
    const QString store = ConfigurationFileStore::defaultDirectory(platform.paths);
    // The import has to be in place before the launch, as a normal start would find it there.
    talvorn::testing::prepareImport(store);
    // Holding Shift is what asks for safe mode here; no switch is passed.
    keyboard->setShiftHeld(true);
    const auto application = launch();
    ASSERT_TRUE(application);
    ASSERT_TRUE(application->model().safeMode());
    EXPECT_EQ(application->model().safeMode()->kind, SafeModeReason::Kind::requested);
    // A new store object looks at the folder itself, so the answer does not come from the
    // application's own state.
    EXPECT_TRUE(ConfigurationFileStore(store).hasPending());
}

TEST(TALVORNAppLaunchFilesTest, TakesTheFileArgumentsAsAbsolutePaths) {
    // The program path, the switch and the bare "--" drop out, and the two archives keep their
    // order.
    EXPECT_EQ(TALVORNApp::launchFiles({QStringLiteral("/usr/bin/TALVORN"), QStringLiteral("--safe-mode"),
                                       QStringLiteral("/data/a.zip"), QStringLiteral("--"),
                                       QStringLiteral("/data/-odd.rar")}),
              (QStringList{QStringLiteral("/data/a.zip"), QStringLiteral("/data/-odd.rar")}));
    EXPECT_TRUE(TALVORNApp::launchFiles({QStringLiteral("/usr/bin/TALVORN")}).isEmpty());
}

} // namespace
} // namespace talvorn
