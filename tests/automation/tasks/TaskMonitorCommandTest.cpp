/*
 * Follows a task command from its arguments to its effect on a monitor. The first tests cover
 * parsing: arguments become no command, an error or a command, and a command survives the trip
 * through JSON only if every value is exact. The later ones parse real argument lists and perform
 * them on a controller built on fakes, so what a script would get back is checked together with
 * the record it leaves. Parsing is lenient about spelling, while range and ID checks are left to
 * the performing step.
 */
#include "TALVORN/automation/tasks/TaskMonitorCommand.h"

#include "TALVORN/automation/tasks/TaskMonitorController.h"
#include "TALVORN/power/keepawake/KeepAwakeController.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/power/keepawake/PowerTestFixture.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using namespace std::chrono_literals;
using Verb = TaskMonitorCommand::Verb;
using S = TrackedTaskState;

// Puts a program name in front, since fromArguments takes the whole argument list. The result has
// three outcomes: an empty optional when there is no task verb, an error inside it when the verb
// is used wrongly, or the command.
std::optional<std::expected<TaskMonitorCommand, RecordError>> parse(const QStringList& arguments) {
    return TaskMonitorCommand::fromArguments(QStringList{QStringLiteral("TALVORN")} + arguments);
}

// The first test looks into the optional, the second into the expected. A failure is recorded
// without stopping the test, and a default command is returned so the caller can go on.
TaskMonitorCommand parsed(const QStringList& arguments) {
    const auto command = parse(arguments);
    EXPECT_TRUE(command && *command) << (command && !*command ? command->error().message.toStdString() : "no verb");
    return command && *command ? **command : TaskMonitorCommand{};
}

TEST(TaskMonitorCommandTest, ArgumentsMakeAVerbWithItsOptionsOrASentenceNamingWhatIsWrong) {
    // The optional itself is empty here. That is not an error: the arguments simply hold no task
    // command.
    EXPECT_FALSE(parse({QStringLiteral("--keep-awake-start"), QStringLiteral("Backup")})) << "not a task verb";
    EXPECT_FALSE(parse({QStringLiteral("--"), QStringLiteral("--task-get")})) << "after -- it is a file";

    // Comparing whole commands shows that a bare start sets the subject and leaves every other
    // field at its default.
    TaskMonitorCommand defaults;
    defaults.subject = QStringLiteral("Nightly build");
    EXPECT_EQ(parsed({QStringLiteral("--task-start"), QStringLiteral("Nightly build")}), defaults);

    TaskMonitorCommand full = defaults;
    full.kind = TrackedTaskKind::claudeCode;
    full.minutes = 90;
    full.keepAwake = true;
    // Mixes the two ways to give a value, after a space and after an equals sign. The kind is
    // written with a capital and a space here and as one lower-case word below; both are
    // understood.
    EXPECT_EQ(parsed({QStringLiteral("--task-start=Nightly build"), QStringLiteral("--kind"), QStringLiteral("Claude Code"),
                      QStringLiteral("--minutes=90"), QStringLiteral("--keep-awake")}),
              full);
    EXPECT_EQ(parsed({QStringLiteral("--task-start"), QStringLiteral("x"), QStringLiteral("--kind=claudecode")}).kind,
              TrackedTaskKind::claudeCode);
    // Minutes out of the monitor's range are its to refuse, with its own message.
    EXPECT_EQ(parsed({QStringLiteral("--task-start"), QStringLiteral("x"), QStringLiteral("--minutes"), QStringLiteral("0")}).minutes, 0);
    // The number does not fit an int, whose maximum is 2147483647 at the usual 32 bits. It is held
    // at that maximum instead of wrapping round to something that might look valid, so the monitor
    // can still refuse it as too long.
    EXPECT_EQ(parsed({QStringLiteral("--task-start"), QStringLiteral("x"), QStringLiteral("--minutes"),
                      QStringLiteral("99999999999999")})
                  .minutes,
              std::numeric_limits<int>::max());

    // The empty string after --note counts as a value, unlike an option with nothing after it,
    // which is an error in the table below.
    const TaskMonitorCommand report = parsed({QStringLiteral("--task-report"), QStringLiteral(" id "), QStringLiteral("--state"),
                                              QStringLiteral("Waiting for User"), QStringLiteral("--note"), QString()});
    EXPECT_EQ(report.verb, Verb::report);
    EXPECT_EQ(report.subject, QStringLiteral(" id ")) << "the ID is kept as written, for the strict read";
    EXPECT_EQ(report.state, S::waitingForUser);
    EXPECT_EQ(parsed({QStringLiteral("--task-report=ID"), QStringLiteral("--state=failed")}).state, S::failed);
    EXPECT_EQ(parsed({QStringLiteral("--task-get"), QStringLiteral("ID")}).verb, Verb::get);

    // Each text is a piece the message must contain, not the whole message. In the second row
    // --note follows --task-get directly: an option is not swallowed as the verb's value, so the
    // ID counts as missing.
    const struct {
        QStringList arguments;
        const char* names;
    } wrong[] = {
        {{QStringLiteral("--task-start")}, "--task-start needs a task name"},
        {{QStringLiteral("--task-get"), QStringLiteral("--note")}, "--task-get needs a task ID"},
        {{QStringLiteral("--task-start"), QStringLiteral("x"), QStringLiteral("--kind"), QStringLiteral("compile")}, "compile"},
        {{QStringLiteral("--task-start"), QStringLiteral("x"), QStringLiteral("--minutes"), QStringLiteral("1.5")}, "1.5"},
        {{QStringLiteral("--task-start"), QStringLiteral("x"), QStringLiteral("--minutes")}, "--minutes needs a value"},
        {{QStringLiteral("--task-start"), QStringLiteral("x"), QStringLiteral("--state"), QStringLiteral("failed")}, "--state"},
        {{QStringLiteral("--task-report"), QStringLiteral("x"), QStringLiteral("--state"), QStringLiteral("done")}, "done"},
        {{QStringLiteral("--task-report"), QStringLiteral("x"), QStringLiteral("--note=a"), QStringLiteral("--note=b")},
         "more than once"},
        {{QStringLiteral("--task-start"), QStringLiteral("x"), QStringLiteral("--keep-awake=yes")}, "takes no value"},
        {{QStringLiteral("--task-get"), QStringLiteral("x"), QStringLiteral("--task-start"), QStringLiteral("y")}, "one task verb"},
        {{QStringLiteral("--task-get"), QStringLiteral("x"), QStringLiteral("file.txt")}, "file.txt"},
    };
    for (const auto& c : wrong) {
        const auto command = parse(c.arguments);
        // Both layers are asserted because error() may be read only when the optional is full and
        // the expected holds no command.
        ASSERT_TRUE(command) << c.names;
        ASSERT_FALSE(*command) << c.names;
        EXPECT_TRUE(command->error().message.contains(QLatin1String(c.names))) << command->error().message.toStdString();
        // Whatever went wrong, the message also carries the usage text.
        EXPECT_TRUE(command->error().message.contains(QLatin1String("--task-report <task id>")));
    }
}

// Checks the JSON form in which a command is passed on. The subject "0e5c" is no complete task ID
// and still makes the round trip, because reading the JSON does not judge IDs; perform() does
// that.
TEST(TaskMonitorCommandTest, TheHandedOverFormIsReadStrictly) {
    TaskMonitorCommand command;
    command.verb = Verb::report;
    command.subject = QStringLiteral("0e5c");
    command.state = S::cancelled;
    command.note = QStringLiteral("Stopped by the user");
    const QJsonObject json = command.toJson();
    EXPECT_TRUE(TaskMonitorCommand::isTaskCommand(json));
    EXPECT_EQ(TaskMonitorCommand::fromJson(json), command);

    // Each row damages one value of a valid object. Types are not converted: 1 is no boolean, "60"
    // no number and 1.5 no minute count. The capital in "Build" is refused although the argument
    // parser accepts display names.
    const struct {
        const char* key;
        QJsonValue value;
    } broken[] = {{"verb", QStringLiteral("task-delete")}, {"kind", QStringLiteral("Build")}, {"state", QStringLiteral("done")},
                  {"minutes", 1.5},     {"minutes", QStringLiteral("60")},   {"keepAwake", 1},
                  {"note", QJsonValue()}, {"subject", QJsonValue::Undefined}};
    for (const auto& c : broken) {
        QJsonObject changed = json;
        // Undefined stands for a key that is left out, whereas the null in the note row is
        // inserted as a value; both must be refused.
        if (c.value.isUndefined())
            changed.remove(QLatin1String(c.key));
        else
            changed.insert(QLatin1String(c.key), c.value);
        EXPECT_FALSE(TaskMonitorCommand::fromJson(changed)) << c.key;
    }
    // Having a verb key is not enough; a bare "start" is not taken for a task verb.
    EXPECT_FALSE(TaskMonitorCommand::isTaskCommand(QJsonObject{{QStringLiteral("verb"), QStringLiteral("start")}}));
}

// The verbs against a working monitor on a switched-on keep-awake controller with a virtual clock that
// wakes nothing, so only the read itself can end an overdue task.
struct TaskMonitorCommandPerformTest : ::testing::Test {
    testing::AwakeOnFakes awake;
    platform::FakeDefaults defaults;
    // Declared after awake and defaults because it keeps pointers to them and must be destroyed
    // first.
    std::unique_ptr<TaskMonitorController> monitor = std::make_unique<TaskMonitorController>(
        TaskMonitorController::Dependencies{&defaults, awake.controller.get(), awake.fakes.clock, false});

    void SetUp() override { monitor->setEnabled(true); }
    // The monitor goes first, then pending events run while the fakes it used still exist.
    void TearDown() override {
        monitor.reset();
        testing::pumpEvents();
    }
    // Goes through the real parser, so each call tests arguments and effect together. The value is
    // what the verb returns: an ID for a start, a state name for a get and an empty string for a
    // report.
    std::expected<QString, TaskMonitorError> run(const QStringList& arguments) {
        return parsed(arguments).perform(monitor.get());
    }
};

TEST_F(TaskMonitorCommandPerformTest, AScriptStartsReportsAndReadsItsOwnTasks) {
    const auto started = run({QStringLiteral("--task-start"), QStringLiteral("  Render the film  ")});
    ASSERT_TRUE(started) << errorDescription(started.error()).toStdString();
    // Eight digits, three groups of four and a last group of twelve: 36 characters with the
    // hyphens, upper case and without braces.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$")).match(*started).hasMatch())
        << started->toStdString();
    // New tasks go to the front. The reference is used only until the next command, since a change
    // to the list could invalidate it.
    const TrackedTask& task = monitor->tasks().front();
    EXPECT_EQ(task.title, QStringLiteral("Render the film"));
    EXPECT_EQ(task.kind, TrackedTaskKind::other);
    EXPECT_EQ(task.reporter, TrackedTask::Reporter::shortcut);
    EXPECT_EQ(task.deadline, task.startedAt.addSecs(60 * 60));
    EXPECT_FALSE(task.requestedAwake);

    EXPECT_EQ(run({QStringLiteral("--task-get"), *started}), QStringLiteral("Running"));
    EXPECT_EQ(run({QStringLiteral("--task-report"), started->toLower(), QStringLiteral("--state"), QStringLiteral("waitingForUser"),
                   QStringLiteral("--note"), QStringLiteral("Needs a review")}),
              QString())
        << "any case";
    EXPECT_EQ(monitor->tasks().front().detail, QStringLiteral("Needs a review"));
    // A report without --note clears the earlier note; it does not keep it.
    EXPECT_EQ(run({QStringLiteral("--task-report"), *started}), QString());
    EXPECT_EQ(monitor->tasks().front().detail, QString()) << "the default note is empty";
    // Completed is final: a later report is refused as ended, but the task can still be read.
    EXPECT_EQ(run({QStringLiteral("--task-report"), *started, QStringLiteral("--state=Completed")}), QString());
    EXPECT_EQ(run({QStringLiteral("--task-report"), *started, QStringLiteral("--state=running")}),
              std::unexpected(TaskMonitorError::ended));
    EXPECT_EQ(run({QStringLiteral("--task-get"), *started}), QStringLiteral("Completed"));

    // Only a strict ID names a task; nothing else is touched.
    const QString open = *run({QStringLiteral("--task-start"), QStringLiteral("Build"), QStringLiteral("--kind=build")});
    // Padding, braces, one character too many, 35 of the 36 characters and nothing at all. QUuid
    // would parse the braced form, so the check has to be stricter than that. The equals sign lets
    // even the empty ID arrive as a given value.
    for (const QString& id : {QStringLiteral(" ") + open, open + QStringLiteral(" "), QStringLiteral("{%1}").arg(open),
                              open + QStringLiteral("x"), open.left(35), QString()}) {
        EXPECT_EQ(run({QStringLiteral("--task-report=") + id, QStringLiteral("--state=failed")}),
                  std::unexpected(TaskMonitorError::missing))
            << id.toStdString();
        EXPECT_EQ(run({QStringLiteral("--task-get=") + id}), std::unexpected(TaskMonitorError::missing)) << id.toStdString();
    }
    // A well-formed ID that no task has gets the same answer as a malformed one.
    EXPECT_EQ(run({QStringLiteral("--task-get"), QUuid::createUuid().toString(QUuid::WithoutBraces)}),
              std::unexpected(TaskMonitorError::missing));
    // Still running, so none of the failed reports above reached it.
    EXPECT_EQ(run({QStringLiteral("--task-get"), open}), QStringLiteral("Running"));

    // A task the user started by hand is not the script's to report.
    const auto manual = monitor->startTask(QStringLiteral("By hand"), TrackedTaskKind::other, TrackedTask::Reporter::manual, 5, false);
    ASSERT_TRUE(manual);
    // The ID is right this time; the refusal comes from the reporter, as the verbs report as a
    // shortcut and this task was started as manual.
    EXPECT_EQ(run({QStringLiteral("--task-report"), taskIdText(*manual), QStringLiteral("--state=completed")}),
              std::unexpected(TaskMonitorError::wrongReporter));
}

TEST_F(TaskMonitorCommandPerformTest, TheMonitorsRefusalsAreTheVerbsAndAnOverdueTaskReadsAsUnknown) {
    const qsizetype before = monitor->tasks().size();
    // An empty name, then the minutes on either side of the accepted range of 1 to 10080.
    for (const QStringList& arguments : {QStringList{QStringLiteral("--task-start"), QString()},
                                         QStringList{QStringLiteral("--task-start"), QStringLiteral("x"), QStringLiteral("--minutes=0")},
                                         QStringList{QStringLiteral("--task-start"), QStringLiteral("x"), QStringLiteral("--minutes=10081")}})
        EXPECT_EQ(run(arguments), std::unexpected(TaskMonitorError::invalid)) << arguments.join(u' ').toStdString();
    EXPECT_EQ(monitor->tasks().size(), before);

    const QString id = *run({QStringLiteral("--task-start"), QStringLiteral("Export"), QStringLiteral("--minutes=1"),
                             QStringLiteral("--keep-awake")});
    EXPECT_TRUE(monitor->tasks().front().requestedAwake);
    EXPECT_EQ(monitor->awakeOwners().size(), 1);
    // Two minutes take the clock past the one-minute deadline. No events are pumped, so the get
    // has to notice this itself before it answers.
    awake.fakes.clock->advance(2min);
    EXPECT_EQ(run({QStringLiteral("--task-get"), id}), QStringLiteral("Unknown")) << "ended before it is read";
    EXPECT_TRUE(monitor->tasks().front().trackingEnded);

    monitor->setEnabled(false);
    for (const QStringList& arguments : {QStringList{QStringLiteral("--task-start"), QStringLiteral("x")},
                                         QStringList{QStringLiteral("--task-report"), id}, QStringList{QStringLiteral("--task-get"), id}}) {
        // Being switched off is reported ahead of any question about the ID, and having no monitor
        // at all gives the same answer.
        EXPECT_EQ(run(arguments), std::unexpected(TaskMonitorError::disabled));
        EXPECT_EQ(parsed(arguments).perform(nullptr), std::unexpected(TaskMonitorError::disabled));
    }
}

} // namespace
} // namespace talvorn
