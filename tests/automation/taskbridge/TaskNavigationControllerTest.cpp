/*
 * Checks how Codex links are attached to tasks, opened one at a time, and governed by a stored
 * choice about notifications. The navigation controller belongs to the task monitor and is reached
 * through it. The monitor gets a factory for an opener that keeps its callbacks, so a test can
 * leave one opening unanswered while the next one queues. Calling make again acts as a restart: a
 * new monitor reads the same fake defaults.
 */
#include "TALVORN/automation/taskbridge/TaskNavigationController.h"

#include "TALVORN/automation/taskbridge/TaskCodexOpening.h"
#include "TALVORN/automation/taskbridge/TaskNotificationController.h"
#include "TALVORN/automation/tasks/TaskMonitorController.h"
#include "TALVORN/power/keepawake/KeepAwakeController.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

using N = TaskNavigationController;
using Reporter = TrackedTask::Reporter;

// Upper case here and lower case in threadLink, so a match between the two proves that the ID was
// lowered on its way in.
const QString thread = QStringLiteral("3F2504E0-4F89-11D3-9A0C-0305E82C3301");
const QString threadLink = QStringLiteral("codex://threads/3f2504e0-4f89-11d3-9a0c-0305e82c3301");

// Delivers only when the test answers, so requests can overlap.
struct HeldOpener final : TaskCodexOpening {
    // Entries stay in this list but are taken out of answers, so its size counts openings so far,
    // while the size of answers counts those still waiting.
    QList<TaskCodexDestination> asked;
    QList<std::function<void(std::expected<void, TaskNavigationError>)>> answers;
    void open(const TaskCodexDestination& destination,
              std::function<void(std::expected<void, TaskNavigationError>)> done) override {
        asked.append(destination);
        answers.append(std::move(done));
    }
};

struct TaskNavigationControllerTest : ::testing::Test {
    platform::FakeDefaults defaults;
    platform::FakeContinuousClock clock;
    // The monitor owns the opener. The pointer is good only while that monitor lives and is set
    // again when the factory next runs.
    HeldOpener* opener = nullptr;
    std::unique_ptr<TaskMonitorController> monitor;

    void SetUp() override { make(); }
    void make() {
        // Assigning alone would build the new monitor before destroying the old one, and for a
        // moment two would work on the same defaults.
        monitor.reset();
        monitor = std::make_unique<TaskMonitorController>(TaskMonitorController::Dependencies{
            &defaults, nullptr, &clock, false, nullptr, [this] {
                auto made = std::make_unique<HeldOpener>();
                opener = made.get();
                return made;
            }});
        monitor->setEnabled(true);
    }
    N& links() { return *monitor->navigation(); }
    // A refused start gives a null ID without failing here, so it shows up only in the checks that
    // use the ID.
    QUuid start(TrackedTaskKind kind = TrackedTaskKind::codex, Reporter reporter = Reporter::manual) {
        return monitor->startTask(QStringLiteral("Fix the parser"), kind, reporter, 30, false).value_or(QUuid());
    }
};

TEST_F(TaskNavigationControllerTest, OnlyAManualCodexTaskTakesATypedLinkAndItIsKeptInLowerCase) {
    const QUuid codex = start();
    ASSERT_TRUE(links().saveLink(QStringLiteral("  \n") + thread + QStringLiteral(" \t"), codex).has_value());
    EXPECT_EQ(links().destinations().value(codex).url.toString(), threadLink);
    ASSERT_TRUE(links().saveLink(QStringLiteral("codex://threads/") + thread, codex).has_value());
    EXPECT_EQ(links().destinations().size(), 1) << "the same link, replaced";

    // Each form is close to a valid link. QUrl lowers a scheme and QUuid accepts braces, so the
    // first and fifth could pass if the check were left to those classes. The capital scheme also
    // shows that upper case is tolerated in the ID alone.
    for (const QString& refused : {QStringLiteral("CODEX://threads/") + thread, threadLink + QStringLiteral("/"),
                                   threadLink + QStringLiteral("?x=1"), QStringLiteral("codex:// threads/") + thread,
                                   QStringLiteral("{") + thread + QStringLiteral("}"),
                                   QStringLiteral("https://chatgpt.com/codex/tasks/") + thread}) {
        const auto saved = links().saveLink(refused, codex);
        ASSERT_FALSE(saved.has_value()) << refused.toStdString();
        EXPECT_EQ(saved.error(), TaskNavigationError::invalidLink) << refused.toStdString();
    }
    EXPECT_EQ(links().destinations().value(codex).url.toString(), threadLink) << "a refused link keeps the saved one";

    const QUuid build = start(TrackedTaskKind::build);
    const auto notCodex = links().saveLink(QStringLiteral("not a link"), build);
    ASSERT_FALSE(notCodex.has_value());
    EXPECT_EQ(notCodex.error(), TaskNavigationError::unavailable) << "eligibility is checked before parsing";

    const QUuid agent = start(TrackedTaskKind::codex, Reporter::agentLog);
    EXPECT_FALSE(links().saveLink(thread, agent).has_value());
    // The same link on the same task was refused just above: saveLink applies the rule about who
    // may type a link, and setDestination does not.
    links().setDestination(*TaskCodexDestination::fromLink(thread), agent);
    EXPECT_TRUE(links().destinations().contains(agent)) << "agent logs may link their task";
}

TEST_F(TaskNavigationControllerTest, OpeningsRunOneAfterAnotherAndOnlyTheLatestSpeaks) {
    const QUuid codex = start();
    ASSERT_TRUE(links().saveLink(thread, codex).has_value());
    // An empty optional means that the callback has not run, which a plain bool could not tell
    // from a failed opening.
    std::optional<bool> first, second;
    links().openCodexThread(codex, false, [&](bool opened) { first = opened; });
    links().openCodexThread(codex, false, [&](bool opened) { second = opened; });
    ASSERT_NE(opener, nullptr);
    ASSERT_EQ(opener->asked.size(), 1) << "the second waits for the first";
    EXPECT_EQ(links().openingTaskID(), codex);

    // The answer works through synchronously: the first callback runs and the second request
    // reaches the opener before this call returns, so no event loop is needed.
    opener->answers.takeFirst()(std::unexpected(TaskNavigationError::openingFailed));
    EXPECT_EQ(first, false);
    EXPECT_FALSE(links().issue().has_value()) << "a superseded request's failure is not shown";
    ASSERT_EQ(opener->asked.size(), 2) << "then the second has its turn";
    // The empty braces make an expected without an error, which is success.
    opener->answers.takeFirst()({});
    EXPECT_EQ(second, true);
    EXPECT_FALSE(links().openingTaskID().has_value()) << "idle once the latest request finished";

    std::optional<bool> third;
    links().openCodexThread(codex, false, [&](bool opened) { third = opened; });
    ASSERT_EQ(opener->answers.size(), 1);
    // This request has no later one behind it, so its failure is shown, unlike that of the first.
    opener->answers.takeFirst()(std::unexpected(TaskNavigationError::missingApplication));
    EXPECT_EQ(third, false);
    EXPECT_EQ(links().issue(), errorDescription(TaskNavigationError::missingApplication));
    EXPECT_TRUE(links().destinations().contains(codex)) << "the link is kept";

    links().openCodexThread(codex, false, [&](bool opened) { third = opened; });
    opener->answers.takeFirst()({});
    EXPECT_EQ(third, true);
    EXPECT_EQ(opener->asked.back().url.toString(), threadLink);
}

TEST_F(TaskNavigationControllerTest, ANotificationOpensCodexOnlyWhenBothChoicesAllowIt) {
    const QUuid codex = start();
    std::optional<bool> opened;
    const auto open = [&](const QUuid& id, bool fromNotification) {
        // Cleared first, so that a result left from an earlier call cannot pass for the new one.
        opened.reset();
        links().openCodexThread(id, fromNotification, [&](bool result) { opened = result; });
    };

    // This is a second task, without a link. The notification choice is off as well, yet the issue
    // names availability, so the link is looked at before the choice.
    open(start(), true);
    EXPECT_EQ(opened, false) << "no link at all fails availability first";
    EXPECT_EQ(links().issue(), errorDescription(TaskNavigationError::unavailable));

    ASSERT_TRUE(links().saveLink(thread, codex).has_value());
    open(codex, true);
    EXPECT_EQ(opened, false);
    // The request ends at once without reaching the opener, and the issue from the previous call
    // is gone.
    EXPECT_FALSE(links().issue().has_value()) << "a choice that is off is no failure";
    EXPECT_TRUE(opener->asked.isEmpty());

    // Two switches in two controllers are needed: this one, and notifications being enabled, which
    // is set just below.
    links().setOpensCodexFromNotifications(true);
    TaskNotificationPreferences on;
    on.enabled = true;
    monitor->notifications()->setPreferences(on);
    open(codex, true);
    ASSERT_EQ(opener->answers.size(), 1);
    opener->answers.takeFirst()({});
    EXPECT_EQ(opened, true);

    // Cleared records take their links along; a link removed before its turn is unavailable.
    ASSERT_TRUE(monitor->report(codex, TrackedTaskState::completed, QString(), Reporter::manual).has_value());
    // Clearing takes ended tasks only, which is why the completed report has to come first.
    monitor->clearEndedTasks();
    EXPECT_FALSE(links().destinations().contains(codex));
}

TEST_F(TaskNavigationControllerTest, StoredChoiceIsReadStrictlyAndWrittenVersionFirst) {
    links().setOpensCodexFromNotifications(true);
    // Compared byte for byte, so the order of the keys and the lack of spaces belong to the stored
    // format.
    EXPECT_EQ(defaults.data(TaskNavigationPreferences::key),
              QByteArrayLiteral("{\"version\":1,\"opensCodexFromNotifications\":true}"));
    QByteArray padded = QByteArrayLiteral("{\"version\":1,\"opensCodexFromNotifications\":true}");
    // JSON allows spaces after the opening brace, so the content stays the same while the length
    // grows to 4096 bytes. That is still read; one more space makes 4097 and is refused.
    padded.insert(1, QByteArray(4096 - padded.size(), ' '));
    for (const auto& [stored, readable] :
         {std::pair{padded, true}, std::pair{QByteArray(" ") + padded, false},
          std::pair{QByteArrayLiteral("{\"version\":2,\"opensCodexFromNotifications\":true}"), false},
          std::pair{QByteArrayLiteral("{\"opensCodexFromNotifications\":true}"), false}}) {
        ASSERT_TRUE(defaults.setValue(TaskNavigationPreferences::key, stored).has_value());
        // The stored choice is read while the monitor is built, so each case needs a new one.
        make();
        EXPECT_EQ(links().preferences().opensCodexFromNotifications, readable) << stored.size();
        EXPECT_EQ(links().issue() == N::preferencesUnreadable, !readable) << stored.size();
    }
    defaults.failWrites(platform::PlatformError{QStringLiteral("disk full")});
    // The last case was unreadable and left the choice off. A failed write must keep it off and
    // not turn it on in memory alone.
    links().setOpensCodexFromNotifications(true);
    EXPECT_EQ(links().issue(), N::preferencesNotSaved);
    EXPECT_FALSE(links().preferences().opensCodexFromNotifications);
}

} // namespace
} // namespace talvorn

namespace talvorn {
namespace {

TEST_F(TaskNavigationControllerTest, AManualCodexTaskStartsWithItsLinkAndABadLinkStartsNothing) {
    const auto linked = monitor->startTask(QStringLiteral("Review"), TrackedTaskKind::codex, Reporter::manual, 30, false,
                                           QStringLiteral(" codex://threads/") + thread);
    ASSERT_TRUE(linked.has_value());
    EXPECT_EQ(links().destinations().value(*linked).url.toString(), threadLink);

    const qsizetype before = monitor->tasks().size();
    // All three get the text for an invalid link, even where the kind or the reporter is the
    // reason, while saveLink answers unavailable for a build task.
    for (const auto& [kind, reporter, link] :
         {std::tuple{TrackedTaskKind::codex, Reporter::manual, QStringLiteral("codex://threads/nope")},
          std::tuple{TrackedTaskKind::build, Reporter::manual, thread},
          std::tuple{TrackedTaskKind::codex, Reporter::shortcut, thread}}) {
        const auto refused = monitor->startTask(QStringLiteral("Review"), kind, reporter, 30, false, link);
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error(), errorDescription(TaskNavigationError::invalidLink));
    }
    EXPECT_EQ(monitor->tasks().size(), before) << "a refused link starts no task";
    EXPECT_TRUE(monitor->startTask(QStringLiteral("Plain"), TrackedTaskKind::codex, Reporter::manual, 30, false, QStringLiteral("  "))
                    .has_value())
        << "white space is no link";
}

} // namespace
} // namespace talvorn
