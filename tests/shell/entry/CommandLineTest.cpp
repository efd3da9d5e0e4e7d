/*
 * Checks what CommandLine::answerBeforeStart decides before the application starts: no value means
 * that start-up goes on, otherwise the answer carries a text, its stream and an exit status. The
 * first tests inject a Session whose callbacks play the running copy. Two more put a real
 * ActivationChannel in this process and pump its events while another thread asks. The last ones
 * run the real program in a private environment. In the expectations 0 is success, 1 a copy that
 * refused or did not answer in time, 2 a bad command line or an impossible start, and 69 a task
 * verb with no copy running.
 */
#include "TALVORN/shell/entry/CommandLine.h"

#include "platform/instances/ActivationChannel.h"
#include "tests/support/OwnXServer.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QElapsedTimer>
#include <QJsonObject>
#include <future>
#include <csignal>
#include <gtest/gtest.h>
#include <thread>

namespace talvorn {
namespace {

using platform::ActivationReply;
using platform::ActivationRequest;
using platform::PlatformError;
using HandOverResult = std::expected<std::optional<ActivationReply>, PlatformError>;

TEST(CommandLineTest, AnswersHelpVersionUnknownOptionsAndVerbsBeforeStarting) {
    const QString program = QStringLiteral("/usr/bin/TALVORN");
    // Builds a hand-over that gives one fixed reply. The reply is captured by value, so it
    // outlives the call that made it and each table row keeps its own.
    const auto running = [](ActivationReply reply) {
        return [reply](const ActivationRequest&) -> HandOverResult { return reply; };
    };
    // A hand-over has three outcomes: a reply, no value when no copy runs, and an error when a
    // copy runs but cannot be reached. The last two must stay apart: with a display, a start verb
    // goes on to start-up after the first and ends with status 1 after the second.
    const CommandLine::HandOver nobodyRuns = [](const ActivationRequest&) -> HandOverResult { return std::nullopt; };
    const CommandLine::HandOver unreachable = [](const ActivationRequest&) -> HandOverResult {
        return std::unexpected(PlatformError{QStringLiteral("The running copy of TALVORN did not answer.")});
    };
    // A task verb and a keep-awake verb are kept at hand because they part ways when no copy runs:
    // the task verb never starts one and ends with 69, while the keep-awake verb fails with 2 only
    // because it cannot start one.
    const QStringList taskGet{program, QStringLiteral("--task-get"), QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF")};
    const QStringList finish{program, QStringLiteral("--keep-awake-finish"), QStringLiteral("ID"),
                             QStringLiteral("--outcome=failed")};
    const struct {
        const char* name;
        // The program name comes first, as in argv. Files stop the start only when none of them
        // can be opened: b.png beside notes.txt goes on, while notes.txt and x.odt alone give 2
        // with one sentence for each, naming the file without its folder.
        QStringList arguments;
        // A default session counts as having a display: the bare program goes on with {} and ends
        // with 2 for {false, {}}. The positional order is display, hand-over, reason for having no
        // display; rows that skip a field name the ones they set.
        CommandLine::Session session;
        // No value means that there is nothing to print and the process carries on to become the
        // application, so the two fields after it are then not looked at.
        std::optional<int> exitStatus;
        bool toStandardError;
        // Only a prefix is compared, so a row can fix the decisive words and leave the rest of a
        // longer text, such as the help, free to change.
        QString textStart;
    } cases[] = {
        {"nothing asked", {program}, {}, std::nullopt, false, {}},
        {"files only", {program, QStringLiteral("/tmp/a.zip")}, {}, std::nullopt, false, {}},
        {"a picture and a file no tool opens", {program, QStringLiteral("/tmp/b.png"), QStringLiteral("notes.txt")}, {},
         std::nullopt, false, {}},
        {"only files no tool opens", {program, QStringLiteral("notes.txt"), QStringLiteral("/tmp/x.odt")}, {}, 2, true,
         QStringLiteral("TALVORN has no tool that opens “notes.txt”: it opens archives, pictures and PDF documents.\n"
                        "TALVORN has no tool that opens “x.odt”")},
        {"safe mode and Qt's own options",
         {program, QStringLiteral("--safe-mode"), QStringLiteral("-style"), QStringLiteral("fusion"),
          QStringLiteral("--platform=xcb"), QStringLiteral("-reverse")},
         {}, std::nullopt, false, {}},
        {"help", {program, QStringLiteral("--help")}, {}, 0, false, QStringLiteral("Usage: TALVORN")},
        {"short help among files", {program, QStringLiteral("a.zip"), QStringLiteral("-h")}, {}, 0, false,
         QStringLiteral("Usage: TALVORN")},
        {"help without a display", {program, QStringLiteral("--help")}, {false, {}}, 0, false,
         QStringLiteral("Usage: TALVORN")},
        {"version", {program, QStringLiteral("--version")}, {}, 0, false, QStringLiteral("TALVORN ") + CommandLine::version()},
        {"a file named --help after --", {program, QStringLiteral("--"), QStringLiteral("--help")}, {}, 2, true,
         QStringLiteral("TALVORN has no tool that opens “--help”")},
        {"an unknown option", {program, QStringLiteral("--bogus")}, {}, 2, true,
         QStringLiteral("TALVORN has no option “--bogus”.")},
        {"an unknown option after files", {program, QStringLiteral("a.zip"), QStringLiteral("-x=1")}, {}, 2, true,
         QStringLiteral("TALVORN has no option “-x=1”.")},
        {"a verb's option without the verb", {program, QStringLiteral("--minutes"), QStringLiteral("5")}, {}, 2, true,
         QStringLiteral("TALVORN has no option “--minutes”.")},
        {"no display to start on", {program}, {false, {}}, 2, true, QStringLiteral("TALVORN cannot start: no display")},
        {"no display, but an offscreen platform", {program, QStringLiteral("-platform"), QStringLiteral("offscreen")},
         {false, {}}, std::nullopt, false, {}},
        {"a good verb with nobody to hand it to starts", {program, QStringLiteral("--keep-awake-start"), QStringLiteral("Backup")},
         {true, nobodyRuns}, std::nullopt, false, {}},
        {"a verb with an option it does not take",
         {program, QStringLiteral("--keep-awake-start"), QStringLiteral("Backup"), QStringLiteral("--outcome"),
          QStringLiteral("failed")},
         {true, nobodyRuns}, 2, true, QStringLiteral("“--outcome” is not an option")},
        {"a verb without its subject", {program, QStringLiteral("--keep-awake-finish")}, {}, 2, true, {}},
        {"a verb the running copy performs", {program, QStringLiteral("--keep-awake-start=build")},
         {false, running({true, QStringLiteral("6F1C")})}, 0, false, QStringLiteral("6F1C\n")},
        {"a finish the running copy refuses", finish,
         {false, running({false, QStringLiteral("This task session has already ended.")})}, 1, true,
         QStringLiteral("This task session has already ended.")},
        {"a running copy that does not answer", finish, {true, unreachable}, 1, true,
         QStringLiteral("The running copy of TALVORN did not answer.")},
        {"a verb with no copy running and no display", finish, {false, nobodyRuns}, 2, true,
         QStringLiteral("TALVORN is not running, and it cannot start to perform the task: no display")},
        {"a display that does not answer", {program}, {false, {}, QStringLiteral("no X server answers on the display :7.")},
         2, true, QStringLiteral("TALVORN cannot start: no X server answers on the display :7.")},
        {"a verb with no copy running and a display that does not answer", finish,
         {false, nobodyRuns, QStringLiteral("no X server answers on the display :7.")}, 2, true,
         QStringLiteral("TALVORN is not running, and it cannot start to perform the task: no X server answers")},
        {"a task verb left to the start-up", taskGet, {}, std::nullopt, false, {}},
        {"a task verb with no copy running starts none", taskGet, {true, nobodyRuns}, 69, true,
         QStringLiteral("Open TALVORN and enable Task Monitor before reporting a task.\n")},
        {"a task verb without a display", taskGet, {false, nobodyRuns}, 69, true,
         QStringLiteral("TALVORN is not running, and it cannot start here: no display")},
        {"a task verb on a Wayland session without X11", taskGet,
         {.hasDisplay = false, .handOver = nobodyRuns, .noDisplayReason = CommandLine::waylandOnly}, 69, true,
         QStringLiteral("TALVORN is not running, and it cannot start here. TALVORN needs an X11 session")},
        {"Qt told to use Wayland on the command line", {program, QStringLiteral("-platform"), QStringLiteral("wayland")},
         {false, {}}, 2, true, QStringLiteral("TALVORN needs an X11 session, and the Qt platform “wayland” was chosen")},
        {"Qt told to use Wayland by its variable, with a display",
         {program}, {.hasDisplay = true, .qtPlatform = QStringLiteral("wayland-egl")}, 2, true,
         QStringLiteral("TALVORN needs an X11 session, and the Qt platform “wayland-egl” was chosen")},
        {"the offscreen platform by its variable, no display", {program},
         {.hasDisplay = false, .qtPlatform = QStringLiteral("offscreen")}, std::nullopt, false, {}},
        {"an \"=\" form Qt does not take chooses nothing", {program, QStringLiteral("--platform=offscreen")},
         {false, {}}, 2, true, QStringLiteral("TALVORN cannot start: no display")},
        {"a task verb the running copy performs", taskGet, {false, running({true, QStringLiteral("Waiting for User")})}, 0,
         false, QStringLiteral("Waiting for User\n")},
        {"a task report the running copy refuses", {program, QStringLiteral("--task-report"), QStringLiteral("ID")},
         {true, running({false, QStringLiteral("This Task ID is unavailable.")})}, 1, true,
         QStringLiteral("This Task ID is unavailable.\n")},
        {"a task verb with an unknown kind",
         {program, QStringLiteral("--task-start"), QStringLiteral("Build"), QStringLiteral("--kind"), QStringLiteral("compile")},
         {true, nobodyRuns}, 2, true, QStringLiteral("--kind takes build, render")},
        {"a task verb beside a keep-awake verb",
         {program, QStringLiteral("--task-get"), QStringLiteral("ID"), QStringLiteral("--keep-awake-finish"), QStringLiteral("ID")},
         {true, nobodyRuns}, 2, true, QStringLiteral("“--keep-awake-finish” is not an option of --task-get.")},
    };
    for (const auto& c : cases) {
        const auto answer = CommandLine::answerBeforeStart(c.arguments, c.session);
        // Stops the test on a mismatch, because the lines below read both optionals and may do so
        // only when both hold a value.
        ASSERT_EQ(answer.has_value(), c.exitStatus.has_value()) << c.name;
        if (!answer)
            continue;
        EXPECT_EQ(answer->exitStatus, *c.exitStatus) << c.name;
        EXPECT_EQ(answer->toStandardError, c.toStandardError) << c.name;
        EXPECT_TRUE(answer->text.startsWith(c.textStart)) << c.name << ": " << answer->text.toStdString();
        // Each failure must read as a full sentence. The text may end in a newline, so it is
        // trimmed before the full stop is looked for.
        if (*c.exitStatus != 0) {
            EXPECT_TRUE(answer->text.trimmed().endsWith(QLatin1Char('.'))) << c.name << " says a sentence";
        }
    }
    EXPECT_FALSE(CommandLine::version().isEmpty());
    // The closing bracket in the last entry matters: without it the text would already be found
    // inside --keep-awake-start, and a missing --keep-awake would go unnoticed.
    for (const char* verb : {"--keep-awake-start", "--keep-awake-finish", "--outcome", "--minutes", "--display", "--task-start",
                             "--task-report", "--task-get", "--kind", "--state", "--note", "--keep-awake]"})
        EXPECT_TRUE(CommandLine::helpText().contains(QLatin1String(verb))) << verb;
}

// With no copy running, a keep-awake verb starts one of its own and hands itself to it: the caller gets
// the new copy's answer and its own process ends, whatever happens to the copy.
TEST(CommandLineTest, AVerbWithNoCopyRunningStartsOneAndReturnsItsAnswer) {
    const QStringList start{QStringLiteral("TALVORN"), QStringLiteral("--keep-awake-start"), QStringLiteral("Backup")};
    // The state of one pretended start, shared by the session's callbacks, so that the test can
    // set the course beforehand and read afterwards what was called.
    struct Script {
        int startedCopies = 0;
        // With 3, the first three hand-overs after the start find nobody and the fourth is
        // accepted, so the caller has to keep trying instead of asking once.
        int refusalsBeforeTheCopyHolds = 3;
        bool copyEnds = false;
        std::optional<ActivationRequest> handed;
    };
    // The callbacks hold script by reference, so the script must outlive the session made from it.
    // The start result is copied into its callback.
    const auto sessionFor = [](Script& script, std::expected<qint64, PlatformError> started) {
        CommandLine::Session session;
        // Shortens the time the verb waits for its new copy, so the case that runs into the limit
        // costs about two seconds.
        session.startLimit = std::chrono::milliseconds(2000);
        session.startCopy = [&script, started]() -> std::expected<qint64, PlatformError> {
            ++script.startedCopies;
            return started;
        };
        // 4242 is the process number the successful cases return from startCopy, so this also
        // checks that the same number is passed on here.
        session.stillRuns = [&script](qint64 pid) { return pid == 4242 && !script.copyEnds; };
        // The request asked before the start does not use up a refusal: the first test in the
        // condition ends it before the counter is decremented. With 3 the counter then goes 3, 2,
        // 1 through refusals, and the request that finds 0 is accepted.
        session.handOver = [&script](const ActivationRequest& request) -> HandOverResult {
            // Nobody holds the session until the new copy has come up that far.
            if (script.startedCopies == 0 || script.refusalsBeforeTheCopyHolds-- > 0)
                return std::nullopt;
            // Kept so that the test can see that the copy got the caller's own request and not
            // just that some request arrived.
            script.handed = request;
            return ActivationReply{true, QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF")};
        };
        return session;
    };

    {
        Script script;
        const auto answer = CommandLine::answerBeforeStart(start, sessionFor(script, qint64(4242)));
        ASSERT_TRUE(answer.has_value()) << "this process never becomes the application";
        // A successful reply is printed on standard output with a newline added, which suits a
        // script that reads the identifier.
        EXPECT_EQ(*answer, (CommandLine::Answer{QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF\n"), false, 0}));
        EXPECT_EQ(script.startedCopies, 1);
        ASSERT_TRUE(script.handed.has_value());
        EXPECT_EQ(script.handed->command->value(QStringLiteral("subject")).toString(), QStringLiteral("Backup"));
    }
    {
        Script script;
        // The start itself fails here, so no copy exists to ask; the launcher's reason is put into
        // the sentence behind the colon.
        const auto answer = CommandLine::answerBeforeStart(
            start, sessionFor(script, std::unexpected(PlatformError{QStringLiteral("/opt/TALVORN could not be run.")})));
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->exitStatus, 2);
        EXPECT_EQ(answer->text, QStringLiteral("TALVORN is not running, and it could not be started to perform the "
                                               "task: /opt/TALVORN could not be run.\n"));
    }
    {
        Script script;
        // The copy is gone at the first look while hand-overs still find nobody. The verb must
        // notice this and end with 2 rather than wait out its limit.
        script.copyEnds = true;
        const auto answer = CommandLine::answerBeforeStart(start, sessionFor(script, qint64(4242)));
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->exitStatus, 2);
        EXPECT_TRUE(answer->text.contains(QStringLiteral("ended before it could"))) << answer->text.toStdString();
    }
    {
        // A copy that runs but never takes the request: the verb gives up at its bound.
        Script script;
        // More than a thousand million refusals cannot be used up within the two-second limit, so
        // the time limit is what ends this case.
        script.refusalsBeforeTheCopyHolds = 1 << 30;
        QElapsedTimer timer;
        timer.start();
        const auto answer = CommandLine::answerBeforeStart(start, sessionFor(script, qint64(4242)));
        ASSERT_TRUE(answer.has_value());
        // Status 1 and not 2: a copy was started and still runs, it just did not take the request.
        EXPECT_EQ(answer->exitStatus, 1);
        EXPECT_TRUE(answer->text.contains(QStringLiteral("did not take the request"))) << answer->text.toStdString();
        // Five times the start limit: loose enough for a slow machine, yet it catches a wait
        // without a bound.
        EXPECT_LT(timer.elapsed(), 10000);
    }
}

TEST(CommandLineTest, AWaylandSessionWithoutX11EndsEveryStartAndVerbWithASentence) {
    CommandLine::Session wayland;
    wayland.hasDisplay = false;
    wayland.noDisplayReason = CommandLine::waylandOnly;
    // With nobody to hand the verb to, the missing display decides the outcome for the verb as it
    // does for the plain start.
    wayland.handOver = [](const ActivationRequest&) -> HandOverResult { return std::nullopt; };
    const auto start = CommandLine::answerBeforeStart({QStringLiteral("TALVORN")}, wayland);
    ASSERT_TRUE(start.has_value());
    EXPECT_EQ(start->exitStatus, 2);
    EXPECT_TRUE(start->text.startsWith(QStringLiteral("TALVORN needs an X11 session"))) << start->text.toStdString();
    const auto verb = CommandLine::answerBeforeStart(
        {QStringLiteral("TALVORN"), QStringLiteral("--keep-awake-start"), QStringLiteral("Backup")}, wayland);
    ASSERT_TRUE(verb.has_value());
    EXPECT_EQ(verb->exitStatus, 2);
    // For the plain start the sentence must come first; for the verb it may stand behind other
    // words, so only its presence is checked.
    EXPECT_TRUE(verb->text.contains(QStringLiteral("TALVORN needs an X11 session"))) << verb->text.toStdString();
}

// The verb reaches the running copy through the session's socket, with no application object in the
// asking process, and that copy's answer is what is printed.
TEST(CommandLineTest, AVerbIsHandedToTheCopyThatRunsThroughItsSocket) {
    // A fresh folder gives the test its own lock and socket, so a copy of the program running on
    // the same machine can neither answer nor be disturbed.
    const QString runtime = testing::temporaryFolder();
    const QStringList arguments{QStringLiteral("TALVORN"), QStringLiteral("--keep-awake-finish"), QStringLiteral("AB12"),
                                QStringLiteral("--outcome=failed")};
    // The question blocks until a reply comes, and the channel that replies lives on this thread
    // and needs its event loop. Asking from here directly would leave nobody to answer, hence the
    // second thread and the pumping loop.
    const auto ask = [&] {
        auto asked = std::async(std::launch::async, [&] {
            return CommandLine::answerBeforeStart(arguments, CommandLine::Session::fromEnvironment(runtime));
        });
        QElapsedTimer timer;
        timer.start();
        // A wait of zero only polls the future, so this thread goes straight back to handling
        // events, for at most 15 s.
        while (asked.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready && timer.elapsed() < 15000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // An EXPECT because the lambda returns a value, and ASSERT works only in functions
        // returning void. After a timeout get() still blocks until the other thread ends.
        EXPECT_EQ(asked.wait_for(std::chrono::milliseconds(0)), std::future_status::ready) << "no answer in 15 s";
        return asked.get();
    };

    {
        // No copy runs: with a display this process would start and perform the verb itself.
        const auto alone = CommandLine::answerBeforeStart(arguments, CommandLine::Session::fromEnvironment(runtime));
        // The session is read from the machine's real environment, so what to expect depends on
        // it: with none of these variables set there is no place to start and an answer must come,
        // otherwise start-up goes on.
        if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
            qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            ASSERT_TRUE(alone.has_value());
        } else {
            EXPECT_FALSE(alone.has_value()) << "with a display this process would start and perform it";
        }
    }

    // Created only after the question above, so that question truly finds no copy, and the claim
    // that follows can show that the lock is free again.
    platform::ActivationChannel runningCopy(runtime);
    ASSERT_EQ(runningCopy.claim({}), platform::ActivationChannel::Claim::thisCopyRuns)
        << "the asking process let go of the lock it took";
    ASSERT_TRUE(runningCopy.listen([](const ActivationRequest&) {}).has_value());
    QJsonObject received;
    // Commands come in here, apart from the activations passed to listen. The request is copied
    // out before replying, since the reply lets the asking side finish.
    runningCopy.setCommandHandler([&received](const ActivationRequest& request, platform::ActivationChannel::Reply reply) {
        received = request.command.value_or(QJsonObject());
        reply({false, QStringLiteral("This task session has already ended.")});
    });
    const auto answer = ask();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->exitStatus, 1);
    EXPECT_EQ(answer->text, QStringLiteral("This task session has already ended.\n"));
    // The bare argument travels as the subject and the option under its name without dashes,
    // whether it was written with = or as a separate argument.
    EXPECT_EQ(received.value(QStringLiteral("subject")).toString(), QStringLiteral("AB12"));
    EXPECT_EQ(received.value(QStringLiteral("outcome")).toString(), QStringLiteral("failed"));
}

// A task verb on a private runtime folder: with no copy running it is refused at once and leaves the
// session's lock free; a copy that runs answers it.
TEST(CommandLineTest, ATaskVerbReachesOnlyACopyThatRuns) {
    // As above, a folder of its own keeps the lock and the socket apart from those of a real
    // session.
    const QString runtime = testing::temporaryFolder();
    const QStringList arguments{QStringLiteral("TALVORN"), QStringLiteral("--task-report"),
                                QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff"), QStringLiteral("--state=Completed"),
                                QStringLiteral("--note"), QStringLiteral("All green")};
    const auto alone = CommandLine::answerBeforeStart(arguments, CommandLine::Session::fromEnvironment(runtime));
    ASSERT_TRUE(alone.has_value());
    // The whole answer is compared, so the newline, the error stream and status 69 are all fixed
    // for callers that test for them.
    EXPECT_EQ(*alone, (CommandLine::Answer{QStringLiteral("Open TALVORN and enable Task Monitor before reporting a task.\n"),
                                            true, 69}));

    platform::ActivationChannel runningCopy(runtime);
    ASSERT_EQ(runningCopy.claim({}), platform::ActivationChannel::Claim::thisCopyRuns);
    // Fails the test if called: a task verb must reach the command handler below and must not also
    // count as a request to bring the application forward.
    ASSERT_TRUE(runningCopy.listen([](const ActivationRequest&) { ADD_FAILURE() << "a verb is no activation"; }).has_value());
    QJsonObject received;
    runningCopy.setCommandHandler([&received](const ActivationRequest& request, platform::ActivationChannel::Reply reply) {
        received = request.command.value_or(QJsonObject());
        // Success with nothing to say: the expected answer has an empty text, without the newline
        // that other replies get.
        reply({true, QString()});
    });
    // Asked on a second thread for the same reason as in the test before: the reply needs this
    // thread's event loop.
    auto asked = std::async(std::launch::async, [&] {
        return CommandLine::answerBeforeStart(arguments, CommandLine::Session::fromEnvironment(runtime));
    });
    QElapsedTimer timer;
    timer.start();
    while (asked.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready && timer.elapsed() < 15000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // ASSERT can be used in a test body. It reports a timeout before get() would block on the
    // unfinished question.
    ASSERT_EQ(asked.wait_for(std::chrono::milliseconds(0)), std::future_status::ready) << "no answer in 15 s";
    EXPECT_EQ(asked.get(), std::optional(CommandLine::Answer{QString(), false, 0}));
    // The verb travels without its dashes. The state is normalised on the way, so Completed
    // arrives as completed, while the note keeps its capitals.
    EXPECT_EQ(received.value(QStringLiteral("verb")).toString(), QStringLiteral("task-report"));
    EXPECT_EQ(received.value(QStringLiteral("state")).toString(), QStringLiteral("completed"));
    EXPECT_EQ(received.value(QStringLiteral("note")).toString(), QStringLiteral("All green"));
}

// A display no X server listens on: no socket file and no abstract socket of that number.
QString deadDisplay() {
    // The kernel lists bound Unix sockets here, abstract ones included, which have no file to test
    // for. If the list cannot be read it counts as empty and the file test alone decides.
    QFile sockets(QStringLiteral("/proc/net/unix"));
    const QByteArray listening = sockets.open(QIODevice::ReadOnly) ? sockets.readAll() : QByteArray();
    // Starts high, well away from the low numbers that real servers and forwarded sessions usually
    // take.
    for (int number = 731; number < 1000; ++number) {
        // The search adds a newline to this name, so that the whole name has to match: X731 is
        // then not found inside a line ending in X7310.
        const QByteArray socket = "/tmp/.X11-unix/X" + QByteArray::number(number);
        if (!QFile::exists(QString::fromLatin1(socket)) && !listening.contains(socket + '\n'))
            return QStringLiteral(":%1").arg(number);
    }
    // No number was free. The caller tests for this, since an empty DISPLAY would check another
    // case than a server that is gone.
    return {};
}

// The real program, with DISPLAY naming a server that is gone (a stale ssh -X session): Qt's
// application object would abort it; every start and verb ends with a sentence instead.
TEST(CommandLineTest, ADisplayThatDoesNotAnswerEndsEveryStartAndVerbWithASentence) {
    const QString display = deadDisplay();
    ASSERT_FALSE(display.isEmpty()) << "every display number from :731 is taken";
    const QString home = testing::temporaryFolder();
    // Starts from the inherited environment, so that library paths and the like still work, and
    // then takes out the variables that could lead Qt past the dead display.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("HOME"), home);
    // Each folder must exist before the program starts, and it belongs to the owner alone, which
    // is what the XDG rules require of the runtime folder. With all of them private, no running
    // copy can answer and no real settings are touched.
    for (const char* name : {"XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        const QString folder = home + u'/' + QString::fromLatin1(name);
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        environment.insert(QString::fromLatin1(name), folder);
    }
    const struct {
        // Without the program name, unlike the lists given to answerBeforeStart, because QProcess
        // takes the program separately.
        QStringList arguments;
        int exitStatus;
        QString says;
    } cases[] = {
        {{}, 2, QStringLiteral("TALVORN cannot start: no X server answers on the display ") + display},
        {{QStringLiteral("--keep-awake-finish"), QStringLiteral("abc"), QStringLiteral("--outcome=failed")}, 2,
         QStringLiteral("TALVORN is not running, and it cannot start to perform the task: no X server answers on the display ") +
             display},
        {{QStringLiteral("--keep-awake-start"), QStringLiteral("Backup")}, 2,
         QStringLiteral("TALVORN is not running, and it cannot start to perform the task: no X server answers")},
        {{QStringLiteral("--task-get"), QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF")}, 69,
         QStringLiteral("TALVORN is not running, and it cannot start here: no X server answers on the display ") +
             display},
    };
    for (const auto& c : cases) {
        // A new process object for each case; should the assertion below leave the loop, its
        // destructor kills a program that still runs.
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(TALVORN_PROGRAM), c.arguments);
        // False also when the program could not be started at all, not just after the 30 s.
        ASSERT_TRUE(program.waitForFinished(30000)) << "TALVORN " << c.arguments.join(u' ').toStdString()
                                                    << " did not end within 30 s";
        const QString said = QString::fromUtf8(program.readAllStandardError());
        // This tells an abort, which counts as a crash exit, from an ordinary end. The exit code
        // on the next line has a meaning only after a normal exit.
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << said.toStdString();
        EXPECT_EQ(program.exitCode(), c.exitStatus) << c.arguments.join(u' ').toStdString() << ": " << said.toStdString();
        // The sentence must be the very first output on the error stream, so a Qt warning printed
        // before it would fail the case too.
        EXPECT_TRUE(said.startsWith(c.says)) << said.toStdString();
        EXPECT_TRUE(said.trimmed().endsWith(u'.')) << said.toStdString();
    }
}

// A private home with every XDG folder in it, for the real program.
QProcessEnvironment privateEnvironment(const QString& home) {
    // Takes out DISPLAY as well, so the result offers no display of any kind until the caller adds
    // the one its test is about.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "DISPLAY"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("HOME"), home);
    for (const char* name : {"XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        const QString folder = home + u'/' + QString::fromLatin1(name);
        QDir().mkpath(folder);
        // Read, write and search for the owner alone, as the XDG rules ask for the runtime folder
        // that holds the session's lock and socket.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        environment.insert(QString::fromLatin1(name), folder);
    }
    return environment;
}

// The real program on a Wayland session whose socket is gone, and with no DISPLAY: Qt would abort it;
// every start and verb ends with the sentence instead.
TEST(CommandLineTest, TheProgramOnAWaylandSessionWithoutX11SaysItNeedsOne) {
    const QString home = testing::temporaryFolder();
    QProcessEnvironment environment = privateEnvironment(home);
    // The name is looked up in the runtime folder, which is new and empty, so no compositor can
    // answer, while the session still looks like a Wayland one.
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-talvorn-gone"));
    // The first list is the plain start and the second a verb that would need a new copy; both
    // must come to the same sentence and status.
    for (const QStringList& arguments :
         {QStringList{}, QStringList{QStringLiteral("--keep-awake-start"), QStringLiteral("Backup")}}) {
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(TALVORN_PROGRAM), arguments);
        ASSERT_TRUE(program.waitForFinished(30000)) << "did not end within 30 s";
        const QString said = QString::fromUtf8(program.readAllStandardError());
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << said.toStdString();
        EXPECT_EQ(program.exitCode(), 2) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("TALVORN needs an X11 session"))) << said.toStdString();
    }
}

// What a script does: `ID=$(TALVORN --keep-awake-start …)` with no copy running. The command
// substitution ends with the answer while the copy started for it goes on.
TEST(CommandLineTest, AKeepAwakeVerbInACommandSubstitutionReturnsWhileTheCopyItStartedRuns) {
    // Declared first and so destroyed last: the display stays up until the script's process object
    // is gone.
    testing::OwnXServer server;
    ASSERT_FALSE(server.display().isEmpty()) << "Xvfb did not start";
    const QString home = testing::temporaryFolder();
    QProcessEnvironment environment = privateEnvironment(home);
    // Added after privateEnvironment, which removes any inherited DISPLAY, so the program can
    // reach no server but this one.
    environment.insert(QStringLiteral("DISPLAY"), server.display());
    // The test looks for the started copy in the same folder that the program gets, which is how
    // it finds a process it did not start itself.
    const QString runtime = environment.value(QStringLiteral("XDG_RUNTIME_DIR"));

    QProcess script;
    script.setProcessEnvironment(environment);
    // The argument behind the script text becomes $0, so the program's path needs no quoting in
    // the script. The status is saved at once, because the assignment passes on the status of the
    // substitution and a later command would replace it. The substitution ends only when the pipe
    // is closed by all who hold it, so a started copy that kept the inherited output open would
    // hang the script here.
    script.start(QStringLiteral("/bin/sh"),
                 {QStringLiteral("-c"),
                  QStringLiteral("ID=$(\"$0\" --keep-awake-start Backup --minutes 5 2>&1); status=$?; printf '%s|%s' \"$status\" \"$ID\""),
                  QStringLiteral(TALVORN_PROGRAM)});
    // Only remembered for now. An assertion at this point would leave the test while the started
    // copy still runs.
    const bool ended = script.waitForFinished(60000);
    // The copy that was started, whatever the verb came to.
    const auto copy = platform::ActivationChannel(runtime).otherHolder();
    // A polite end first, so that the copy can shut down properly.
    if (copy) {
        ::kill(pid_t(*copy), SIGTERM);
        // Signal 0 delivers nothing and only tells whether the process still exists. 100 rounds of
        // 50 ms allow it about 5 s before SIGKILL follows.
        for (int waited = 0; waited < 100 && ::kill(pid_t(*copy), 0) == 0; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ::kill(pid_t(*copy), SIGKILL);
    }
    // With the copy stopped, a script still hanging is ended as well, and from here on assertions
    // may leave the test.
    if (!ended)
        script.kill();
    ASSERT_TRUE(ended) << "the command substitution had not returned after 60 s";
    // Standard output is enough, because the script sends the program's error text into the same
    // substitution.
    const QString said = QString::fromUtf8(script.readAllStandardOutput());
    // The part before the first bar is the exit status and all that follows is the answer, even if
    // it holds a bar itself: 0|6F96… gives the status 0 and the identifier.
    const QString status = said.section(u'|', 0, 0);
    const QString answer = said.section(u'|', 1).trimmed();
    // Checked only now, so that the message can quote what the program said.
    ASSERT_TRUE(copy.has_value()) << "no copy holds the session: " << said.toStdString();
    // Keep Awake may be off in a new profile; then the copy says so. Either way the verb has its answer.
    if (status == QStringLiteral("0"))
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$")).match(answer).hasMatch())
            << answer.toStdString();
    else {
        // The copy's refusal has to arrive as status 1 with a sentence. A status of 2 would mean
        // that no copy came up to answer.
        EXPECT_EQ(status, QStringLiteral("1")) << said.toStdString();
        EXPECT_TRUE(answer.endsWith(u'.')) << answer.toStdString();
    }
}

} // namespace
} // namespace talvorn
