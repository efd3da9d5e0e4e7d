/*
 * Drives an agent activity controller and its task monitor through a scripted folder watcher, a
 * clock moved by hand, fake defaults and a temporary home folder. Log batches and hook signals go
 * in, either handed straight to the controller or by way of real log files and the watcher's
 * callback, and the assertions read the monitor's tasks, the session counts and the widgets. The
 * fixture builds the monitor first and the controller on top of it; a test that changes the
 * locator or the stored preferences calls make() again to have them taken up. Work that runs
 * through files or timers ends later, so those tests wait before they assert.
 */
#include "TALVORN/automation/agents/AgentActivityController.h"

#include "TALVORN/automation/agents/AgentSessionButton.h"
#include "TALVORN/automation/agents/AgentSettingsView.h"
#include "TALVORN/automation/taskbridge/TaskNavigationController.h"
#include "TALVORN/automation/tasks/TaskMonitorController.h"
#include "TALVORN/automation/tasks/TaskMonitorView.h"
#include "TALVORN/power/keepawake/KeepAwakeController.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeWindowSystem.h"
#include "tests/automation/agents/ProcFixture.h"
#include "tests/power/keepawake/PowerTestFixture.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QDir>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <cstdio>
#include <thread>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using namespace std::chrono_literals;
using Kind = AgentSignal::Kind;
using Batch = AgentLogReader::Batch;
using S = TrackedTaskState;
using Preferences = AgentActivityController::Preferences;

// A watcher the test drives by hand: it records what it was asked to watch and hands paths over from
// a thread of its own, as the real one does.
struct ScriptedWatch {
    // The folders of the last accepted start; a refused one leaves them as they were.
    QStringList folders;
    // Kept here so that a test can call it from a thread of its own once following has begun.
    AgentLogWatching::OnChange onChange;
    // When true, start() returns false before it records anything.
    bool refuses = false;
    // Counts accepted starts across all watchers that share this record, so a restart with one
    // more folder shows as 2.
    int starts = 0;
};

// The controller gets its watchers from a factory and owns them, so the record lives outside,
// behind a shared pointer. The test can read it whichever watcher is current, and after that
// watcher is gone.
class ScriptedWatcher final : public AgentLogWatching {
public:
    explicit ScriptedWatcher(std::shared_ptr<ScriptedWatch> watch) : m_watch(std::move(watch)) {}
    bool start(const QStringList& folders, OnChange onChange) override {
        if (m_watch->refuses)
            return false;
        ++m_watch->starts;
        m_watch->folders = folders;
        m_watch->onChange = std::move(onChange);
        return true;
    }
    // Leaves the record alone, so the folders and the callback of the last start can still be read
    // after a stop.
    void stop() override {}

private:
    std::shared_ptr<ScriptedWatch> m_watch;
};

// A locator the test scripts: the outcome focusing gives, and what it was asked.
class ScriptedLocator final : public AgentSessionLocating {
public:
    // What the next focus() hands back. A test overwrites it between presses to script a success
    // after a failure.
    AgentFocusOutcome outcome = AgentFocusOutcome::notFound(QStringLiteral("The terminal window the agent runs in could not be found."));
    // The pids place() was asked about, in the order of the calls.
    QList<qint64> placed;
    int focused = 0;

    // No pid has a start time here, which leaves findProcess() and the folder name as the way to a
    // process.
    std::optional<quint64> agentProcessStart(qint64, const QStringList&) const override { return std::nullopt; }
    // Matches one exact pair: the name list must be just "claude" and the folder "talvorn". A list
    // with a further name in it gets the error too.
    std::expected<qint64, QString> findProcess(const QStringList& names, const QString& folder) const override {
        if (names == QStringList{QStringLiteral("claude")} && folder == QStringLiteral("talvorn"))
            return 77;
        return std::unexpected(QStringLiteral("none"));
    }
    std::expected<AgentSessionPlace, QString> place(qint64 pid) const override {
        // The interface makes place() const, yet the record has to grow. The cast is defined
        // because the test creates the locator as a non-const object.
        const_cast<ScriptedLocator*>(this)->placed.append(pid);
        return AgentSessionPlace{pid, {}, 5u, {}, QStringLiteral("XTerm"), {}};
    }
    // Calls back before it returns, so a test can check the button's text right after the click.
    void focus(const AgentSessionPlace&, std::function<void(AgentFocusOutcome)> done) override {
        ++focused;
        done(outcome);
    }
};

// Holds what the controller and the monitor point to. Both are given raw pointers to the defaults,
// and the controller one to the monitor as well, so these members have to outlive them.
struct AgentActivityControllerTest : ::testing::Test {
    testing::AwakeOnFakes awake;
    platform::FakeDefaults defaults;
    QString home = talvorn::testing::temporaryFolder();
    std::shared_ptr<ScriptedWatch> watch = std::make_shared<ScriptedWatch>();
    std::unique_ptr<TaskMonitorController> monitor;
    std::unique_ptr<AgentActivityController> agents;
    // Null unless a test sets it. make() passes on whatever is here at that moment, so it has to
    // be set before make() is called again.
    std::shared_ptr<AgentSessionLocating> locator;

    void SetUp() override {
        monitor = std::make_unique<TaskMonitorController>(TaskMonitorController::Dependencies{
            &defaults, awake.controller.get(), awake.fakes.clock, false});
        monitor->setEnabled(true);
        make();
    }
    void TearDown() override {
        // The controller goes first because it holds a raw pointer to the monitor. The wait at the
        // end has a condition that is never true, so it just lets a little time pass before the
        // other members go.
        agents.reset();
        monitor.reset();
        (void)talvorn::testing::waitUntil([] { return false; }, 10);
    }
    // Builds another controller over the same monitor, defaults and home, which is how a test sees
    // what a fresh start reads back. The old controller is destroyed after the new one is built,
    // since the assignment comes last.
    void make() {
        agents = std::make_unique<AgentActivityController>(AgentActivityController::Dependencies{
            monitor.get(), &defaults, home, awake.fakes.clock,
            [watch = watch] { return std::make_unique<ScriptedWatcher>(watch); }, locator});
    }
    // Works for an outcome that arrives before focusSession() returns, because the callback writes
    // to a local variable. If none arrives, the expectation fails and a default outcome is
    // returned instead of reading an empty optional.
    AgentFocusOutcome focus(const QUuid& id) {
        std::optional<AgentFocusOutcome> outcome;
        agents->focusSession(id, [&](AgentFocusOutcome o) { outcome = o; });
        EXPECT_TRUE(outcome.has_value());
        return outcome.value_or(AgentFocusOutcome{});
    }
    // Storing the preference and acting on it are two steps, and updateFollowing() is the second.
    // Whether following really began is left to the caller, since a home without a log folder
    // refuses it. A failed assertion here ends this helper, not the test.
    void follow() {
        auto preferences = agents->preferences();
        preferences.follows = true;
        ASSERT_TRUE(agents->savePreferences(preferences));
        agents->updateFollowing();
    }
    // Points into the monitor's own list and is null for an id that is not there. The list can
    // change with the next batch, so tests look a task up again by id instead of keeping the
    // pointer.
    const TrackedTask* task(const QUuid& id) const {
        const auto found = std::ranges::find(monitor->tasks(), id, &TrackedTask::id);
        return found == monitor->tasks().end() ? nullptr : &*found;
    }
    // New tasks stand at the front of the list. The list must not be empty, and callers copy the
    // id, since the reference may not survive the next task.
    const TrackedTask& newest() const { return monitor->tasks().first(); }
    // The defaults describe one main session, 5f3a in talvorn, so repeated calls go on with the
    // same session unless another id is passed.
    static Batch claude(QList<AgentSignal> signalList, const QString& id = QStringLiteral("5f3a"),
                        std::optional<QString> folder = QStringLiteral("talvorn"), bool subagent = false) {
        return {AgentSource::claudeCode, id, std::move(folder), subagent, std::move(signalList)};
    }
};

TEST_F(AgentActivityControllerTest, StoredPreferencesAreReadStrictlyAndUnreadableOnesAreKept) {
    // In order: valid JSON that an extra field makes over a thousand bytes long, version 2 instead
    // of 1, a missing keepsAwake, and text that is no JSON.
    const QByteArray unreadable[] = {
        QByteArray(R"({"version":1,"follows":true,"keepsAwake":true,"padding":")") + QByteArray(1000, 'x') + "\"}",
        R"({"version":2,"follows":true,"keepsAwake":true})",
        R"({"version":1,"follows":true})",
        "not json",
    };
    // Preferences are loaded when a controller is built, so each stored value needs a new one.
    for (const QByteArray& stored : unreadable) {
        (void)defaults.setValue(AgentActivityController::Preferences::key, stored);
        make();
        EXPECT_EQ(agents->preferences(), AgentActivityController::Preferences{}) << stored.left(60).toStdString();
        EXPECT_EQ(defaults.data(AgentActivityController::Preferences::key), stored) << "kept until the next save";
    }
    (void)defaults.setValue(AgentActivityController::Preferences::key, QByteArray(R"({"version":1,"follows":true,"keepsAwake":false})"));
    make();
    EXPECT_TRUE(agents->preferences().follows);
    EXPECT_FALSE(agents->isFollowing()) << "loading never starts following";

    // A save over unreadable data keeps that data aside first.
    (void)defaults.setValue(AgentActivityController::Preferences::key, QByteArray("not json"));
    make();
    ASSERT_TRUE(agents->savePreferences({1, true, true}));
    // The old bytes move to the key with ".recovery" added, while the main key holds the new JSON,
    // which must read back equal to what was saved.
    EXPECT_EQ(defaults.data(AgentActivityController::Preferences::key + QStringLiteral(".recovery")), QByteArray("not json"));
    EXPECT_EQ(Preferences::fromJson(*defaults.data(AgentActivityController::Preferences::key)), (Preferences{1, true, true}));
}

TEST_F(AgentActivityControllerTest, FollowingNeedsALogFolderAndTheMonitorOn) {
    // The temporary home has no agent folder yet, so the preference is stored but following does
    // not begin, and the issue says why.
    follow();
    EXPECT_FALSE(agents->isFollowing());
    EXPECT_EQ(agents->issue(), AgentActivityController::noLogsFound);
    monitor->setEnabled(false);
    agents->updateFollowing();
    EXPECT_FALSE(agents->issue().has_value()) << "switching off clears the message";

    // An empty projects folder is enough to follow; no log has to exist in it.
    ASSERT_TRUE(QDir(home).mkpath(QStringLiteral(".config/claude/projects")));
    monitor->setEnabled(true);
    agents->updateFollowing();
    ASSERT_TRUE(agents->isFollowing());
    // The folder is shown with "~" for the home folder, while the watcher below is given the full
    // path.
    EXPECT_EQ(agents->watchedFolders(), QStringList{QStringLiteral("~/.config/claude/projects")});
    EXPECT_EQ(watch->folders, QStringList{home + QStringLiteral("/.config/claude/projects")}) << "no signal folder yet";

    // Connecting the hook makes the signal folder, and the watch is started again to include it.
    agents->connectClaudeHook();
    EXPECT_EQ(agents->claudeHookNote(),
              QStringLiteral("Connected. Claude Code had no settings file yet, so TALVORN created one with just this hook."));
    EXPECT_EQ(agents->claudeHook(), claudehook::Status::connected);
    EXPECT_EQ(watch->starts, 2);
    // The watcher's list holds cleaned paths, so the signal folder is cleaned the same way before
    // it is looked up.
    EXPECT_TRUE(watch->folders.contains(QDir::cleanPath(agents->signalFolder())));

    // Following has to be off first, so that updateFollowing() must ask for a new watch and meets
    // the refusal.
    agents->stopFollowing(true);
    watch->refuses = true;
    agents->updateFollowing();
    EXPECT_FALSE(agents->isFollowing());
    EXPECT_EQ(agents->issue(), AgentActivityController::cannotWatch);
}

TEST_F(AgentActivityControllerTest, EachTurnIsATaskReportedAsTheAgentGoes) {
    // The session signal says who is working and where; the turn start opens the task. Two signals
    // in one batch therefore give one task.
    agents->applyBatches({claude({AgentSignal::session(QStringLiteral("5f3a"), QStringLiteral("talvorn"), false),
                                  AgentSignal::of(Kind::turnStarted)})});
    ASSERT_EQ(monitor->tasks().size(), 1);
    // Copied now, because the tasks opened further down take the front place.
    const QUuid first = newest().id;
    EXPECT_EQ(newest().title, QStringLiteral("Claude Code · talvorn"));
    EXPECT_EQ(newest().kind, TrackedTaskKind::claudeCode);
    EXPECT_EQ(newest().reporter, TrackedTask::Reporter::agentLog);
    EXPECT_EQ(newest().detail, QStringLiteral("Working on a new request."));
    EXPECT_EQ(agents->workingSessions(), 1);
    EXPECT_TRUE(agents->hasSession(first));

    // The hook reports by another way than the log but names the same session, 5f3a, so it changes
    // the open task instead of adding one. A waiting session does not count as working, so the
    // count falls from 1 to 0.
    agents->applyHookSignals({{QStringLiteral("5f3a"), QStringLiteral("/home/ada/talvorn"), claudehook::Signal::Kind::needsYou, 4242}});
    EXPECT_EQ(task(first)->state, S::waitingForUser);
    EXPECT_EQ(agents->waitingTaskID(), first);
    EXPECT_EQ(agents->workingSessions(), 0);

    // Plain activity in the log is enough to take the task out of waiting; no new turn has to
    // start.
    agents->applyBatches({claude({AgentSignal::of(Kind::activity)})});
    EXPECT_EQ(task(first)->state, S::running);
    EXPECT_EQ(task(first)->detail, QStringLiteral("Working again."));

    agents->applyBatches({claude({AgentSignal::of(Kind::turnCompleted)})});
    EXPECT_EQ(task(first)->state, S::completed);
    EXPECT_FALSE(agents->waitingTaskID().has_value());

    // The next activity opens a new task; a turn failing before anything else still leaves one.
    agents->applyBatches({claude({AgentSignal::of(Kind::activity)})});
    ASSERT_EQ(monitor->tasks().size(), 2);
    EXPECT_EQ(newest().detail, QStringLiteral("Continued after its previous turn ended."));
    agents->applyBatches({{AgentSource::codex, QStringLiteral("019a"), std::nullopt, false, {AgentSignal::of(Kind::turnFailed)}}});
    ASSERT_EQ(monitor->tasks().size(), 3);
    // The batch names no folder, so the title falls back on "Session" after the agent's name.
    EXPECT_EQ(newest().title, QStringLiteral("Codex · Session"));
    EXPECT_EQ(newest().state, S::failed);

    // Completed or cancelled turns without a task, and sub-agents, leave nothing.
    agents->applyBatches({claude({AgentSignal::of(Kind::turnCompleted)}, QStringLiteral("other")),
                          claude({AgentSignal::of(Kind::turnStarted)}, QStringLiteral("side"), {}, true)});
    // The turn start in the last batch would open a fourth task if the batch were not marked as a
    // sub-agent's.
    EXPECT_EQ(monitor->tasks().size(), 3);
}

TEST_F(AgentActivityControllerTest, TenQuietMinutesMakeARunningTaskUnknownAndIdleSessionsAreForgotten) {
    agents->applyBatches({claude({AgentSignal::of(Kind::turnStarted)})});
    const QUuid id = newest().id;
    // 540 seconds are nine minutes. The next step adds 120, which makes 660 quiet seconds and
    // passes the limit of 600.
    awake.fakes.clock->advance(540s);
    (void)talvorn::testing::waitUntil([] { return false; }, 20);
    // The short wait before this gives a change that came too early the chance to show up.
    EXPECT_EQ(task(id)->state, S::running) << "nine minutes are not quiet";
    awake.fakes.clock->advance(120s);
    // The clock jumps at once but the state follows a moment later, so this waits for it.
    EXPECT_TRUE(talvorn::testing::waitUntil([&] { return task(id)->state == S::unknown; }));
    EXPECT_EQ(task(id)->detail,
              QStringLiteral("No new activity for 10 minutes. It may be waiting for you or running a long step."));
    EXPECT_EQ(agents->workingSessions(), 0);

    // Cancelling ends the first session's task, and the second session never had one. Both are
    // still remembered, now without a task, which makes two.
    agents->applyBatches({claude({AgentSignal::of(Kind::turnCancelled)}), claude({AgentSignal::of(Kind::turnCompleted)}, QStringLiteral("idle"))});
    EXPECT_EQ(agents->sessionCount(), 2);
    awake.fakes.clock->advance(600s);
    // Exactly 600 seconds already count as ten minutes. The call carries no batches, so nothing in
    // it could renew a session's quiet time.
    agents->applyBatches({});
    EXPECT_EQ(agents->sessionCount(), 0) << "sessions without a task leave after ten quiet minutes";
}

TEST_F(AgentActivityControllerTest, LogsGrowingUnderFollowingBecomeTasksAndStoppingKeepsOrEndsThem) {
    const QString projects = home + QStringLiteral("/.claude/projects/-home-ada-talvorn");
    ASSERT_TRUE(QDir().mkpath(projects));
    follow();
    ASSERT_TRUE(agents->isFollowing());
    // Waiting here keeps the log written below out of this first reading, so it counts as one that
    // appeared while following.
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return !agents->isReading(); })) << "the sizes of the logs at the start";
    const QString log = projects + QStringLiteral("/5f3a.jsonl");
    {
        QFile file(log);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The last part of "cwd" gives the task its folder name, and the user message opens the
        // turn. The line feed matters too, as an unfinished line is held back until its end
        // arrives.
        file.write(R"({"parentUuid":null,"isSidechain":false,"userType":"external","cwd":"/home/ada/talvorn","sessionId":"5f3a","type":"user","message":{"role":"user","content":"Fix the build"},"timestamp":"2025-03-10T11:30:00.000Z"})"
                   "\n");
    }
    // A path reported twice, one outside every followed folder, and a change of an old period.
    agents->handleChanges({log}, QUuid::createUuid());
    // The random id cannot be the current period's, and a change that was accepted would have
    // started a read.
    EXPECT_FALSE(agents->isReading()) << "another period's change is ignored";
    ASSERT_TRUE(watch->onChange);
    // The join makes sure the callback has returned, but the controller reads the log afterwards,
    // hence the wait below. Three reported paths must end in one task: the repeat finds nothing
    // new, and the path outside the folders adds nothing.
    std::thread([onChange = watch->onChange, log, home = home] {
        onChange({log, log, home + QStringLiteral("/elsewhere/x.jsonl")});
    }).join();
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return monitor->tasks().size() == 1; }));
    const QUuid id = newest().id;
    EXPECT_EQ(newest().title, QStringLiteral("Claude Code · talvorn"));

    // Quitting stops following without a note: the monitor ends the task its own way.
    agents->stopFollowing(false);
    EXPECT_FALSE(task(id)->trackingEnded);
    // The sessions are dropped at once, although the task stays in the monitor's list.
    EXPECT_EQ(agents->sessionCount(), 0);

    // stopFollowing() left the stored preference on, so this starts following again without a new
    // save.
    agents->updateFollowing();
    agents->applyBatches({claude({AgentSignal::of(Kind::turnStarted)}, QStringLiteral("7b1c"))});
    const QUuid second = newest().id;
    auto preferences = agents->preferences();
    preferences.follows = false;
    ASSERT_TRUE(agents->savePreferences(preferences));
    // With the preference off, the stop is the user's choice: the open task's tracking ends and
    // the note explains it, unlike after stopFollowing(false) above.
    agents->updateFollowing();
    EXPECT_TRUE(task(second)->trackingEnded);
    EXPECT_EQ(task(second)->detail, AgentActivityController::followingOffNote);
}

TEST_F(AgentActivityControllerTest, APromptAppendedToALogOlderThanFollowingBecomesATask) {
    const QString projects = home + QStringLiteral("/.claude/projects/-home-ada-talvorn");
    ASSERT_TRUE(QDir().mkpath(projects));
    const QString log = projects + QStringLiteral("/5f3a.jsonl");
    const QByteArray prompt =
        R"({"cwd":"/home/ada/talvorn","sessionId":"5f3a","type":"user","message":{"role":"user","content":"Fix the build"}})"
        "\n";
    // The file is closed when the lambda returns, so the bytes are written out before a change is
    // reported.
    const auto append = [&](const QByteArray& bytes) {
        QFile file(log);
        ASSERT_TRUE(file.open(QIODevice::Append));
        ASSERT_EQ(file.write(bytes), bytes.size());
    };
    // A whole turn, prompt and end, so the old session has nothing open when following begins.
    append(prompt + R"({"sessionId":"5f3a","type":"assistant","message":{"stop_reason":"end_turn"}})" "\n");
    // Following begins a minute after the log was written: it is an old session's log.
    awake.fakes.clock->setWall(QDateTime::currentDateTimeUtc().addSecs(60));
    // The log's file time comes from the system's clock, so the fake wall clock was set relative
    // to that, and it had to be set before following began.
    follow();
    ASSERT_TRUE(agents->isFollowing());
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return !agents->isReading(); })) << "the sizes of the logs at the start";
    // Must come after the first reading has ended. Had the prompt been there already, it would be
    // part of the remembered size and be skipped.
    append(prompt);
    std::thread([onChange = watch->onChange, log] { onChange({log}); }).join();
    // One task, not two: the earlier prompt lies before the remembered size and is not replayed.
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return monitor->tasks().size() == 1; })) << "a task for the resumed session";
    EXPECT_EQ(newest().title, QStringLiteral("Claude Code · talvorn"));
    EXPECT_EQ(newest().detail, QStringLiteral("Working on a new request."));
}

TEST_F(AgentActivityControllerTest, MendingClaudeCodesSettingsFileClearsItsStatusWithoutTogglingFollow) {
    const QString settings = claudehook::settingsPath(home);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(settings).absolutePath()));
    // Rewrites the same file in place, in contrast to the rename at the end of the test.
    const auto save = [&](const QByteArray& bytes) {
        QFile file(settings);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    };
    // JSON that breaks off after a key, written before make() so that the new controller meets it
    // from the start.
    save("{\"model\": ");
    make();
    AgentSettingsView view(*agents);
    auto* button = view.findChild<QAbstractButton*>(QStringLiteral("ai-agents-hook"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(agents->claudeHook(), claudehook::Status::unreadable);
    // While the file cannot be read there is no connecting, so the button stays disabled until it
    // is mended.
    EXPECT_FALSE(button->isEnabled());
    save("{\"model\": \"opus\"}");
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return agents->claudeHook() == claudehook::Status::notConnected; }))
        << "the mended file is read again";
    EXPECT_TRUE(button->isEnabled());
    // The settings file is watched whether or not logs are followed; everything above happened
    // with following off.
    EXPECT_FALSE(agents->isFollowing());

    // Connected, then the file is spoiled by hand: the note of the connect goes with the state it named.
    agents->connectClaudeHook();
    ASSERT_EQ(agents->claudeHook(), claudehook::Status::connected);
    ASSERT_TRUE(agents->claudeHookNote().has_value());
    save("{\"hooks\": ");
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return agents->claudeHook() == claudehook::Status::unreadable; }));
    EXPECT_FALSE(agents->claudeHookNote().has_value()) << "no stale Connected line beside the unreadable file";
    save("{\"model\": \"opus\"}");
    // Valid JSON again, but the overwriting also removed the hook that connecting had written, so
    // the status is not connected.
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return agents->claudeHook() == claudehook::Status::notConnected; }));

    // An editor that saves by replacing the file is followed too.
    const QString replacement = settings + QStringLiteral(".new");
    {
        QFile file(replacement);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not json");
    }
    // The rename puts a different file at the path. A watch that held on to the earlier file would
    // see no further change.
    ASSERT_EQ(::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(settings).constData()), 0);
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return agents->claudeHook() == claudehook::Status::unreadable; }))
        << "the replaced file is read again";
}

TEST_F(AgentActivityControllerTest, TheSettingsSectionSwitchesFollowingAndShowsWhy) {
    AgentSettingsView view(*agents);
    view.resize(640, 240);
    auto* follows = view.findChild<QCheckBox*>(QStringLiteral("ai-agents-follows"));
    ASSERT_NE(follows, nullptr);
    // The click goes the whole way: it stores the preference, then tries to follow. The home has
    // no log folder, so the preference stays on while the label shows the reason.
    follows->click();
    EXPECT_TRUE(agents->preferences().follows);
    auto* issue = view.findChild<QLabel*>(QStringLiteral("ai-agents-issue"));
    ASSERT_NE(issue, nullptr);
    EXPECT_EQ(issue->text(), AgentActivityController::noLogsFound);
    talvorn::testing::writeShot(view, QStringLiteral("tasks-ai-agents"));
}

TEST_F(AgentActivityControllerTest, AHeldAgentProcessIsFocusedOnlyWhileItsStartHolds) {
    testing::ProcFixture proc;
    platform::FakeWindowSystem windows;
    // The agent, 102, is a child of the terminal, 100, and window 7 belongs to 100. The way from
    // the agent to its window therefore leads up through the parent process.
    proc.add({100, 1, "xterm", QStringLiteral("/usr/bin/xterm")});
    // The agent moved on to another folder than the one its session began in: only its pid leads to it.
    proc.add({102, 100, "claude", QStringLiteral("/usr/bin/claude"), QStringLiteral("/home/ada/elsewhere"), 0, 500});
    platform::WindowDescription xterm;
    xterm.id = 7;
    xterm.pid = 100;
    xterm.ownerName = QStringLiteral("XTerm");
    windows.addWindow(xterm);
    AgentSessionLocator::Dependencies dependencies;
    dependencies.procRoot = proc.root;
    dependencies.windows = &windows;
    dependencies.user = ::getuid();
    locator = std::make_shared<AgentSessionLocator>(std::move(dependencies));
    make();

    // A hook signal with no log behind it is enough to open a session and its task. The pid is
    // held together with the start the process has now, 500.
    agents->applyHookSignals({{QStringLiteral("5f3a"), QStringLiteral("/home/ada/talvorn"), claudehook::Signal::Kind::needsYou, 102}});
    const QUuid id = newest().id;
    ASSERT_TRUE(agents->hasSession(id));
    EXPECT_EQ(focus(id), (AgentFocusOutcome{AgentFocusOutcome::Kind::applicationActivated, QStringLiteral("XTerm"), {}}));
    EXPECT_EQ(windows.requests().last().window, 7u);

    // The agent ended and its pid went to another claude: that one is not the session's.
    windows.clearRequests();
    // Pid, name, path and folder are the same as before; the start alone differs, 900 instead of
    // 500.
    proc.add({102, 100, "claude", QStringLiteral("/usr/bin/claude"), QStringLiteral("/home/ada/elsewhere"), 0, 900});
    // With the pid given up, the search goes by the session's folder name, and the one claude
    // there runs in "elsewhere".
    EXPECT_EQ(focus(id), AgentFocusOutcome::notFound(QStringLiteral("No agent process is running in a folder named “talvorn”.")));
    EXPECT_TRUE(windows.requests().isEmpty());

    // A pid in a hook file that is no agent is never held; the folder still is.
    agents->applyHookSignals({{QStringLiteral("77aa"), std::nullopt, claudehook::Signal::Kind::needsYou, 100}});
    // Pid 100 is the xterm, and this signal names no folder either, so there is nothing to look
    // for and the task gets no session to go to.
    EXPECT_FALSE(agents->hasSession(newest().id));
    EXPECT_EQ(focus(QUuid::createUuid()).kind, AgentFocusOutcome::Kind::notFound) << "no session";
}

TEST_F(AgentActivityControllerTest, CodexTasksFromLogsCarryTheirThreadLink) {
    // Written in the form of a UUID, which is what earns the task its link; the second id further
    // down lacks that form.
    const QString thread = QStringLiteral("019a5b2c-7d41-7e10-9a2b-3c4d5e6f7a8b");
    agents->applyBatches({{AgentSource::codex, thread, QStringLiteral("api"), false, {AgentSignal::of(Kind::turnStarted)}}});
    const QUuid linked = newest().id;
    const auto& destinations = monitor->navigation()->destinations();
    ASSERT_TRUE(destinations.contains(linked));
    EXPECT_EQ(destinations.value(linked).url, QUrl(QStringLiteral("codex://threads/") + thread));

    agents->applyBatches({{AgentSource::codex, QStringLiteral("rollout-2026"), QStringLiteral("api"), false,
                           {AgentSignal::of(Kind::turnStarted)}}});
    EXPECT_FALSE(monitor->navigation()->destinations().contains(newest().id));
    EXPECT_FALSE(agents->issue().has_value()) << "an id that names no thread is no problem";

    // The record offers the agent's terminal and, for a linked thread, Codex.
    TaskMonitorView view(TaskMonitorView::Dependencies{*monitor, nullptr, {}, nullptr, [&](const QUuid& id) -> QWidget* {
                                                           // Made without a parent. The view puts it into its
                                                           // detail area, where it is found below, and so takes
                                                           // it over.
                                                           return new AgentSessionButton(*agents, id);
                                                       }});
    view.resize(900, 900);
    view.showTask(linked);
    ASSERT_NE(view.openInCodexButton(), nullptr);
    ASSERT_NE(view.detail()->findChild<AgentSessionButton*>(), nullptr);
    talvorn::testing::writeShot(view, QStringLiteral("tasks-agent-record"));
    view.showTask(newest().id);
    // Without a thread link the Codex button is missing, but the button for the terminal is there
    // for both tasks.
    EXPECT_EQ(view.openInCodexButton(), nullptr);
    EXPECT_NE(view.detail()->findChild<AgentSessionButton*>(), nullptr);
}

TEST_F(AgentActivityControllerTest, GoToTerminalShowsForFollowedSessionsAndSaysWhenOneIsGone) {
    // The same object under its concrete type, so the test can read its record and change its
    // outcome while the controller uses it.
    auto scripted = std::make_shared<ScriptedLocator>();
    locator = scripted;
    make();
    agents->applyBatches({claude({AgentSignal::of(Kind::turnStarted)}, QStringLiteral("a1"), std::nullopt)});
    const QUuid id = newest().id;
    QWidget holder;
    // Shared by the buttons of one list, so that the last outcome outlives any single button.
    auto outcomes = std::make_shared<AgentSessionButton::Outcomes>();
    auto* button = new AgentSessionButton(*agents, id, outcomes, &holder);
    // isVisible() is true for a widget only when its parents are shown too, so the holder must be
    // shown before the button is checked.
    holder.show();
    EXPECT_FALSE(button->isVisible()) << "a session without process or folder cannot be looked for";

    // The session learns its folder, and the button that already exists appears without being
    // built again.
    agents->applyBatches({claude({AgentSignal::session(QStringLiteral("a1"), QStringLiteral("talvorn"), false)}, QStringLiteral("a1"))});
    ASSERT_TRUE(button->isVisible());
    EXPECT_EQ(button->button()->text(), AgentSessionButton::title);

    button->button()->click();
    EXPECT_EQ(scripted->placed, QList<qint64>{77}) << "found by its folder";
    EXPECT_EQ(button->button()->text(), AgentSessionButton::notFoundTitle);
    EXPECT_EQ(button->button()->toolTip(), scripted->outcome.reason);
    // A list that builds its rows again keeps what the last press found.
    AgentSessionButton again(*agents, id, outcomes);
    EXPECT_EQ(again.button()->text(), AgentSessionButton::notFoundTitle);

    scripted->outcome = {AgentFocusOutcome::Kind::applicationActivated, QStringLiteral("XTerm"), {}};
    // A success takes the "not found" title back. This is the second press in the test, hence the
    // two focus calls below.
    button->button()->click();
    EXPECT_EQ(button->button()->text(), AgentSessionButton::title);
    EXPECT_EQ(scripted->focused, 2);

    agents->applyBatches({claude({AgentSignal::of(Kind::turnCompleted)}, QStringLiteral("a1"))});
    EXPECT_FALSE(button->isVisible()) << "the turn's task is no longer linked";
}

} // namespace
} // namespace talvorn
