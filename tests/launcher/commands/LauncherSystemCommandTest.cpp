/*
 * Runs the launcher's system commands against recording services and checks which service a
 * command reaches, whether the user is asked first and what outcome comes back. Services::make()
 * fills the service table with lambdas that write into the Services object, and run() turns the
 * reported outcome into an optional message. Restart, shut down, log out, quit all and empty trash
 * go ahead only after a yes, while commands such as sleep or hide others act at once. The last
 * test calls forceQuitProcess directly, with its own process handles, start times and ownership
 * check.
 */
#include "TALVORN/launcher/commands/LauncherSystemCommand.h"
#include "platform/testing/FakeProcessHandles.h"
#include "platform/testing/FakeSystemActions.h"

#include <QHash>
#include <QStringList>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using platform::SystemAction;

// The lambdas from make() capture this object, so it has to stay in place and outlive the services
// made from it.
struct Services {
    platform::FakeSystemActions actions;
    QStringList asked;
    // Read when the confirm lambda runs and not when make() is called, so a test can change the
    // answer between two runs on the same services.
    bool answer = false;
    QList<QStringList> launched;
    bool installed = true;
    QList<QUrl> folders;
    // One entry for each call; nullopt means that no process was named to be spared.
    QList<std::optional<qint64>> hidden;
    int quits = 0;
    int forceQuitOpenings = 0;
    int emptyings = 0;

    // Without withConfirm the confirm function stays empty, which is how a session looks where
    // nobody can be asked.
    LauncherSystemServices make(bool withConfirm = true) {
        LauncherSystemServices services;
        services.actions = &actions;
        if (withConfirm) {
            services.confirm = [this](const QString& message, const QString&, const QString& button) {
                // Message and button are joined so that one string checks both, as in "Log out
                // now? | Log Out". The argument between them is not recorded.
                asked.append(message + QStringLiteral(" | ") + button);
                return answer;
            };
        }
        services.launchFirstOf = [this](const QStringList& ids) {
            launched.append(ids);
            return installed;
        };
        services.openFolder = [this](const QUrl& folder) { folders.append(folder); };
        services.trashFolder = QStringLiteral("/home/someone/.local/share/Trash/files");
        services.hideOtherApplications = [this](std::optional<qint64> keep) { hidden.append(keep); };
        services.quitOtherApplications = [this] { ++quits; };
        services.openForceQuit = [this] { ++forceQuitOpenings; };
        services.emptyTrash = [this](platform::SystemActions::Done done) {
            ++emptyings;
            // Answers straight away, because run() reads the outcome as soon as runSystemCommand
            // returns.
            done({});
        };
        return services;
    }
};

// Gives nullopt for success and the error's message for a failure. The starting text makes a
// command that never calls back look like a failure instead of a success. The callback refers to a
// local variable, so this works only with services that answer before runSystemCommand returns.
std::optional<QString> run(const LauncherSystemServices& services, LauncherSystemCommand command) {
    std::optional<QString> failure = QStringLiteral("never answered");
    runSystemCommand(services, command, [&](std::expected<void, platform::PlatformError> outcome) {
        failure = outcome ? std::nullopt : std::optional(outcome.error().message);
    });
    return failure;
}

TEST(LauncherSystemCommandTest, SessionEndingCommandsRunOnlyAfterTheUserConfirmed) {
    struct Case {
        LauncherSystemCommand command;
        SystemAction action;
        const char* question;
    };
    const Case cases[] = {
        {LauncherSystemCommand::restart, SystemAction::restart, "Restart the computer now? | Restart"},
        {LauncherSystemCommand::shutDown, SystemAction::shutDown, "Shut down the computer now? | Shut Down"},
        {LauncherSystemCommand::logOut, SystemAction::logOut, "Log out now? | Log Out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.question);
        // New for each case, so that the questions and actions of one command don't count for the
        // next.
        Services s;
        EXPECT_EQ(run(s.make(), c.command), std::nullopt) << "a declined confirmation is no failure";
        EXPECT_EQ(s.asked, QStringList{QString::fromUtf8(c.question)});
        EXPECT_TRUE(s.actions.runs.isEmpty()) << "cancelled: the login manager is never asked";

        s.answer = true;
        EXPECT_EQ(run(s.make(), c.command), std::nullopt);
        // The list holds one entry after two runs, so the declined run added nothing.
        EXPECT_EQ(s.actions.runs, QList<SystemAction>{c.action});

        // Where nobody can ask, the command is not run at all.
        Services silent;
        // A missing confirm function is a failure, unlike a user who declines, which counts as
        // success without an action.
        EXPECT_NE(run(silent.make(false), c.command), std::nullopt);
        EXPECT_TRUE(silent.actions.runs.isEmpty());
    }
}

TEST(LauncherSystemCommandTest, OtherCommandsActAtOnceThroughTheirService) {
    Services s;
    const LauncherSystemServices services = s.make();
    EXPECT_EQ(run(services, LauncherSystemCommand::sleep), std::nullopt);
    EXPECT_EQ(run(services, LauncherSystemCommand::darkMode), std::nullopt);
    EXPECT_EQ(run(services, LauncherSystemCommand::ejectAll), std::nullopt);
    EXPECT_EQ(s.actions.runs, (QList<SystemAction>{SystemAction::sleep, SystemAction::darkMode, SystemAction::ejectAll}));
    EXPECT_TRUE(s.asked.isEmpty());

    EXPECT_EQ(run(services, LauncherSystemCommand::trash), std::nullopt);
    EXPECT_EQ(s.folders, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/home/someone/.local/share/Trash/files"))});

    EXPECT_EQ(run(services, LauncherSystemCommand::activityMonitor), std::nullopt);
    ASSERT_EQ(s.launched.size(), 1);
    // Checks for one id and not the whole list, so further candidates can be added without
    // changing this test.
    EXPECT_TRUE(s.launched.first().contains(QStringLiteral("gnome-system-monitor.desktop")));
    // The launch function now returns false, which the command has to turn into a sentence for the
    // user.
    s.installed = false;
    EXPECT_EQ(run(services, LauncherSystemCommand::settings),
              QStringLiteral("No settings application of a known desktop is installed."));

    // A failing service's sentence reaches the caller; no service at all says the command is missing.
    s.actions.failures.insert(SystemAction::sleep, QStringLiteral("The computer could not be put to sleep."));
    EXPECT_EQ(run(services, LauncherSystemCommand::sleep), QStringLiteral("The computer could not be put to sleep."));
    EXPECT_EQ(run(LauncherSystemServices{}, LauncherSystemCommand::hiddenFiles),
              QStringLiteral("Show or Hide Hidden Files is not available in this session."));
}

TEST(LauncherSystemCommandTest, HideOthersSparesTheTargetAndQuitAllAndEmptyTrashAskFirst) {
    Services s;
    LauncherSystemServices services = s.make();
    EXPECT_EQ(run(services, LauncherSystemCommand::hideOthers), std::nullopt);
    // The target belongs to the services object, while the lambdas inside it keep recording into
    // s.
    services.target = 500;
    EXPECT_EQ(run(services, LauncherSystemCommand::hideOthers), std::nullopt);
    EXPECT_EQ(s.hidden, (QList<std::optional<qint64>>{std::nullopt, 500}));
    EXPECT_TRUE(s.asked.isEmpty());

    EXPECT_EQ(run(services, LauncherSystemCommand::quitAll), std::nullopt);
    EXPECT_EQ(s.asked, QStringList{QStringLiteral("Quit all apps? | Quit All")});
    EXPECT_EQ(s.quits, 0) << "cancelled: every application keeps running";
    s.answer = true;
    EXPECT_EQ(run(services, LauncherSystemCommand::quitAll), std::nullopt);
    EXPECT_EQ(s.quits, 1);

    // Emptying deletes for good: asked first, like quitting everything.
    s.answer = false;
    EXPECT_EQ(run(services, LauncherSystemCommand::emptyTrash), std::nullopt);
    EXPECT_EQ(s.asked.last(), QStringLiteral("Empty the Trash? | Empty Trash"));
    EXPECT_EQ(s.emptyings, 0);
    s.answer = true;
    EXPECT_EQ(run(services, LauncherSystemCommand::emptyTrash), std::nullopt);
    EXPECT_EQ(s.emptyings, 1);
    // These services lack a confirm function but count into the same s, so the number of emptyings
    // has to stay at 1.
    EXPECT_NE(run(s.make(false), LauncherSystemCommand::emptyTrash), std::nullopt) << "nobody to ask: nothing deleted";
    EXPECT_EQ(s.emptyings, 1);
    // Back to declining: if force quit asked for confirmation, the opening expected below would
    // not happen.
    s.answer = false;

    // Force Quit Applications ends nothing itself: it opens the launcher where the user names one.
    EXPECT_EQ(run(services, LauncherSystemCommand::forceQuit), std::nullopt);
    EXPECT_EQ(s.forceQuitOpenings, 1);
    // Still the 1 from the confirmed quit all above.
    EXPECT_EQ(s.quits, 1);
}

// A pid alone does not identify a process, because the system hands it out again. The start time
// noted with the row is therefore compared with the one looked up now, and the owner is checked as
// well, before anything is signalled.
TEST(LauncherSystemCommandTest, ForceQuitEndsOnlyTheProcessTheRowWasMadeForAndOnlyTheUsersOwn) {
    platform::FakeProcessHandles handles;
    QHash<qint64, double> started;
    bool own = true;
    // Gives nullopt for a pid without a recorded start. Both lambdas capture by reference, so
    // later changes to started and own take effect in the next call.
    const auto startOf = [&](qint64 pid) -> std::optional<double> {
        if (!started.contains(pid))
            return std::nullopt;
        return started.value(pid);
    };
    const auto isOwn = [&](qint64) { return own; };
    handles.start(42);
    started.insert(42, 1000.5);

    // The pid was reused by a later process since the row was made: nothing is signalled.
    handles.end(42);
    handles.start(42);
    started.insert(42, 2000.25);
    // The row was made for start 1000.5, but pid 42 now belongs to a process started at 2000.25.
    EXPECT_FALSE(forceQuitProcess(handles, 42, 1000.5, startOf, isOwn));
    // Another user's process of the right start is not ended either.
    own = false;
    EXPECT_FALSE(forceQuitProcess(handles, 42, 2000.25, startOf, isOwn));
    EXPECT_TRUE(handles.forceQuits().isEmpty());
    EXPECT_TRUE(handles.isRunning(42));

    own = true;
    EXPECT_TRUE(forceQuitProcess(handles, 42, 2000.25, startOf, isOwn));
    EXPECT_EQ(handles.forceQuits(), QList<qint64>{42});
    // Force quitting does not go through an ordinary quit request first.
    EXPECT_TRUE(handles.quitRequests().isEmpty());
    // The recorded start and the owner still match here, so the refusal comes from 42 no longer
    // running.
    EXPECT_FALSE(forceQuitProcess(handles, 42, 2000.25, startOf, isOwn)) << "gone: nothing to end";
}

} // namespace
} // namespace talvorn
