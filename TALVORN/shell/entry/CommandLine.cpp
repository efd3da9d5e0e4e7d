#include "TALVORN/shell/entry/CommandLine.h"

#include "TALVORN/automation/tasks/TaskMonitorCommand.h"
#include "TALVORN/power/keepawake/KeepAwakeTaskCommand.h"
#include "TALVORN/shell/delegate/StatisticsTerminationDelegate.h"
#include "platform/instances/ActivationChannel.h"
#include "platform/x11/DisplaySession.h"

#include <QFile>
#include <QProcess>
#include <QtGlobal>
#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <thread>

namespace talvorn {
namespace {

// TALVORN's own options without a verb (the verbs check their own).
constexpr std::array ownOptions{"--safe-mode", "-h", "--help", "-v", "--version"};

struct QtOption {
    const char* name;
    bool takesValue;
};

// The options Qt's application object reads, written with one dash or two, a value after them or
// joined with "=".
constexpr std::array qtOptions{
    QtOption{"platform", true},    QtOption{"platformpluginpath", true}, QtOption{"platformtheme", true},
    QtOption{"plugin", true},      QtOption{"qwindowgeometry", true},    QtOption{"qwindowicon", true},
    QtOption{"qwindowtitle", true}, QtOption{"reverse", false},          QtOption{"session", true},
    QtOption{"display", true},     QtOption{"geometry", true},           QtOption{"style", true},
    QtOption{"stylesheet", true},  QtOption{"widgetcount", false},       QtOption{"qmljsdebugger", true},
};

// Qt's option that `argument` is, if it is one.
const QtOption* qtOption(const QString& argument) {
    const QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1).section(QLatin1Char('='), 0, 0);
    const auto found = std::find_if(qtOptions.begin(), qtOptions.end(),
                                    [&](const QtOption& option) { return name == QLatin1String(option.name); });
    return found == qtOptions.end() ? nullptr : &*found;
}

// The platform Qt is told to use, as Qt reads it: "-platform NAME" or "--platform NAME" (Qt takes no
// "=" form) before "--", else QT_QPA_PLATFORM; its options after ":" left off. Empty: Qt's own choice.
QString chosenPlatform(const QStringList& arguments, const QString& environment) {
    for (qsizetype index = 1; index + 1 < arguments.size(); ++index) {
        const QString& argument = arguments.at(index);
        if (argument == QLatin1String("--"))
            break;
        if (argument == QLatin1String("-platform") || argument == QLatin1String("--platform"))
            return arguments.at(index + 1).section(QLatin1Char(':'), 0, 0);
    }
    return environment.section(QLatin1Char(':'), 0, 0);
}

// Qt's platforms that draw nowhere need no display; every tool here needs X11, so any other platform
// but xcb would end in Qt's abort or in tools with nothing to work with.
bool drawsNowhere(const QString& platform) {
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

QString unusablePlatform(const QString& platform) {
    return QStringLiteral("TALVORN needs an X11 session, and the Qt platform “%1” was chosen (QT_QPA_PLATFORM or "
                          "-platform). Unset it, or choose xcb, and start TALVORN again.")
        .arg(platform);
}

const QString noDisplaySet = QStringLiteral(
    "no display is set here (DISPLAY and WAYLAND_DISPLAY are empty). Start TALVORN on your desktop, or set "
    "DISPLAY to the desktop's display.");

// The answer of a running copy to a handed-over verb, as printed.
CommandLine::Answer printed(const platform::ActivationReply& reply) {
    return CommandLine::Answer{reply.text.isEmpty() ? QString() : reply.text + QLatin1Char('\n'), !reply.succeeded,
                               reply.succeeded ? 0 : 1};
}

// How often a verb looks whether the copy it started holds the session yet.
constexpr std::chrono::milliseconds startProbeInterval{50};

// With no copy running, a verb starts one on its own and hands itself to it once that copy holds the
// session; the caller's standard streams are never the copy's, so `$(TALVORN --keep-awake-start …)`
// returns with the answer.
CommandLine::Answer startCopyFor(const platform::ActivationRequest& request, const CommandLine::Session& session) {
    const auto started = session.startCopy();
    if (!started)
        return CommandLine::Answer{QStringLiteral("TALVORN is not running, and it could not be started to perform the "
                                                  "task: ") +
                                       started.error().message + QLatin1Char('\n'),
                                   true, 2};
    const auto deadline = std::chrono::steady_clock::now() + session.startLimit;
    for (;;) {
        if (session.stillRuns && !session.stillRuns(*started))
            return CommandLine::Answer{
                QStringLiteral("TALVORN is not running, and the copy started to perform the task ended before it "
                               "could. Start TALVORN on its own to see why.\n"),
                true, 2};
        // Until the new copy holds the session's lock, claiming takes it for a moment and lets go again.
        const auto handed = session.handOver(request);
        if (!handed)
            return CommandLine::Answer{handed.error().message + QLatin1Char('\n'), true, 1};
        if (*handed)
            return printed(**handed);
        if (std::chrono::steady_clock::now() >= deadline)
            return CommandLine::Answer{QStringLiteral("TALVORN was started to perform the task, but it did not take "
                                                      "the request within %1 seconds. Try again in a moment.\n")
                                           .arg(std::chrono::duration_cast<std::chrono::seconds>(session.startLimit).count()),
                                       true, 1};
        std::this_thread::sleep_for(startProbeInterval);
    }
}

} // namespace

QStringList CommandLine::fileArguments(const QStringList& arguments) {
    QStringList files;
    bool optionsEnded = false;
    for (qsizetype index = 1; index < arguments.size(); ++index) {
        const QString& argument = arguments.at(index);
        if (!optionsEnded && argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && argument.startsWith(QLatin1Char('-'))) {
            if (const QtOption* option = qtOption(argument); option && option->takesValue && !argument.contains(u'='))
                ++index;
            continue;
        }
        files.append(argument);
    }
    return files;
}

const QString CommandLine::waylandOnly = QStringLiteral(
    "TALVORN needs an X11 session, and this is a Wayland session without one (WAYLAND_DISPLAY is set, DISPLAY is "
    "not). Log in to an X11 session, or turn on XWayland, and start TALVORN again.");

CommandLine::Answer CommandLine::handTaskOver(const TaskMonitorCommand& command, const HandOver& handOver) {
    platform::ActivationRequest request;
    request.command = command.toJson();
    const auto handed = handOver(request);
    if (!handed)
        return Answer{handed.error().message + QLatin1Char('\n'), true, 1};
    if (!*handed)
        return Answer{errorDescription(TaskMonitorError::disabled) + QLatin1Char('\n'), true,
                      TaskMonitorCommand::notRunningStatus};
    const platform::ActivationReply& reply = **handed;
    return Answer{reply.text.isEmpty() ? QString() : reply.text + QLatin1Char('\n'), !reply.succeeded,
                  reply.succeeded ? 0 : 1};
}

QString CommandLine::version() {
    return QStringLiteral(TALVORN_VERSION);
}

QString CommandLine::helpText() {
    return QStringLiteral(
        "Usage: TALVORN [options] [files…]\n"
        "\n"
        "Everyday tools behind one tray item, one main window and global shortcuts. Files are handed to\n"
        "the tool that opens them; a second copy hands its files and requests to the running one.\n"
        "\n"
        "Options:\n"
        "  --safe-mode                 Start in safe mode: the modules start off until you keep your\n"
        "                              choices (holding Shift at launch does the same).\n"
        "  -h, --help                  Print this help and exit.\n"
        "  -v, --version               Print the version and exit.\n"
        "\n"
        "Tasks (performed by the running copy of TALVORN; they need no display of their own):\n"
        "  --keep-awake-start <name> [--minutes <1…10080>] [--display]\n"
        "                              Keep the computer awake while an outside task runs, for at most\n"
        "                              the minutes given (60 when none), and the screen on too with\n"
        "                              --display; prints the session id. When TALVORN is not running,\n"
        "                              it is started for the task and the command returns.\n"
        "  --keep-awake-finish <session id> [--outcome completed|failed|cancelled]\n"
        "                              End a task session started with --keep-awake-start.\n"
        "  --task-start <name> [--kind <kind>] [--minutes <1…10080>] [--keep-awake]\n"
        "                              Track a script's task in Task Monitor for at most the minutes\n"
        "                              given (60 when none), keeping the computer awake with\n"
        "                              --keep-awake; kinds: build, render, terminal, export, codex,\n"
        "                              claudeCode, other (the default); prints the task ID.\n"
        "  --task-report <task id> [--state <state>] [--note <text>]\n"
        "                              Report a task started with --task-start; states: running (the\n"
        "                              default), waitingForUser, completed, failed, cancelled, unknown.\n"
        "  --task-get <task id>        Print the task's last reported state.\n"
        "  An option's value may follow it or be joined with \"=\" (--outcome=failed); a kind or state\n"
        "  may also be given by its title (\"Waiting for User\").\n"
        "\n"
        "Exit status: 0 done; 1 the running copy did not perform the task or could not be reached;\n"
        "2 the command line was wrong, or nothing could start here; 69 a task verb found no running\n"
        "copy of TALVORN.\n");
}

std::optional<QString> CommandLine::unknownOption(const QStringList& arguments) {
    for (qsizetype index = 1; index < arguments.size(); ++index) {
        const QString& argument = arguments.at(index);
        if (argument == QLatin1String("--"))
            break;
        if (!argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-"))
            continue;
        if (std::find(ownOptions.begin(), ownOptions.end(), argument) != ownOptions.end())
            continue;
        const QtOption* option = qtOption(argument);
        if (!option)
            return argument;
        if (option->takesValue && !argument.contains(QLatin1Char('=')))
            ++index;
    }
    return std::nullopt;
}

std::optional<CommandLine::Answer> CommandLine::answerBeforeStart(const QStringList& arguments, const Session& session) {
    for (qsizetype index = 1; index < arguments.size(); ++index) {
        const QString& argument = arguments.at(index);
        if (argument == QLatin1String("--"))
            break;
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h"))
            return Answer{helpText(), false, 0};
        if (argument == QLatin1String("--version") || argument == QLatin1String("-v"))
            return Answer{QStringLiteral("TALVORN %1\n").arg(version()), false, 0};
    }
    const QString platform = chosenPlatform(arguments, session.qtPlatform);
    const bool unusable = !platform.isEmpty() && !drawsNowhere(platform) && platform != QLatin1String("xcb");
    const bool hasDisplay = !unusable && (session.hasDisplay || drawsNowhere(platform));
    // A whole sentence of its own (not the end of "cannot start: …").
    const bool ownSentence = unusable || (!session.hasDisplay && session.noDisplayReason == waylandOnly);
    const QString noDisplay = unusable                           ? unusablePlatform(platform)
                              : session.noDisplayReason.isEmpty() ? noDisplaySet
                                                                  : session.noDisplayReason;
    // A task verb only ever reports to a copy that runs: none is started for it, so it never counts as
    // a launch, never meets safe mode and never opens a window.
    if (const auto task = TaskMonitorCommand::fromArguments(arguments)) {
        if (!*task)
            return Answer{task->error().message + QLatin1Char('\n'), true, 2};
        if (!session.handOver)
            return std::nullopt;
        // Where no copy could ever start, a task verb with none running is told why, not to open one.
        const Answer answer = handTaskOver(**task, session.handOver);
        if (!hasDisplay && answer.exitStatus == TaskMonitorCommand::notRunningStatus)
            return Answer{ownSentence ? QStringLiteral("TALVORN is not running, and it cannot start here. ") + noDisplay +
                                            QLatin1Char('\n')
                                      : QStringLiteral("TALVORN is not running, and it cannot start here: ") +
                                            noDisplay + QLatin1Char('\n'),
                          true, TaskMonitorCommand::notRunningStatus};
        return answer;
    }
    const auto verb = KeepAwakeTaskCommand::fromArguments(arguments);
    if (verb && !*verb)
        return Answer{verb->error().message + QLatin1Char('\n'), true, 2};
    if (!verb) {
        if (const auto unknown = unknownOption(arguments))
            return Answer{QStringLiteral("TALVORN has no option “%1”. Run TALVORN --help to see the options.\n").arg(*unknown),
                          true, 2};
        // Files of which no tool opens any: said here, instead of a start that does nothing with them.
        const QStringList files = fileArguments(arguments);
        if (!files.isEmpty() && std::none_of(files.cbegin(), files.cend(), [](const QString& file) {
                return StatisticsTerminationDelegate::toolForFile(file).has_value();
            })) {
            QStringList sentences;
            for (const QString& file : files)
                sentences.append(StatisticsTerminationDelegate::cannotOpenSentence(file));
            return Answer{sentences.join(QLatin1Char('\n')) + QLatin1Char('\n'), true, 2};
        }
        if (!hasDisplay && ownSentence)
            return Answer{noDisplay + QLatin1Char('\n'), true, 2};
        if (!hasDisplay)
            return Answer{QStringLiteral("TALVORN cannot start: ") + noDisplay + QLatin1Char('\n'), true, 2};
        return std::nullopt;
    }
    if (!session.handOver)
        return std::nullopt;
    platform::ActivationRequest request;
    request.command = (*verb)->toJson();
    const auto handed = session.handOver(request);
    if (!handed)
        return Answer{handed.error().message + QLatin1Char('\n'), true, 1};
    if (*handed)
        return printed(**handed);
    // No copy runs: one is started for the verb, where one can start at all.
    if (!hasDisplay && ownSentence)
        return Answer{QStringLiteral("TALVORN is not running, and it cannot start here to perform the task. ") + noDisplay +
                          QLatin1Char('\n'),
                      true, 2};
    if (!hasDisplay)
        return Answer{QStringLiteral("TALVORN is not running, and it cannot start to perform the task: ") + noDisplay +
                          QLatin1Char('\n'),
                      true, 2};
    if (session.startCopy)
        return startCopyFor(request, session);
    return std::nullopt;
}

std::optional<CommandLine::Answer> CommandLine::answerBeforeStart(const QStringList& arguments) {
    return answerBeforeStart(arguments, Session{});
}

CommandLine::Session CommandLine::Session::fromEnvironment(const QString& runtimeFolder, const QString& program) {
    Session session;
    const QString display = qEnvironmentVariable("DISPLAY");
    session.qtPlatform = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (!display.isEmpty()) {
        // A stale ssh -X session or a cron job's copied DISPLAY names a server that is gone.
        session.hasDisplay = platform::DisplaySession::reachable(display);
        if (!session.hasDisplay)
            session.noDisplayReason =
                QStringLiteral("no X server answers on the display %1 (DISPLAY). Start TALVORN on your desktop, or "
                               "set DISPLAY to the desktop's display.")
                    .arg(display);
    } else if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        // Qt would try the Wayland display and abort when it is gone; and where it answers, the window,
        // clipboard and shortcut tools have nothing to work with without X11.
        session.hasDisplay = false;
        session.noDisplayReason = waylandOnly;
    } else {
        session.hasDisplay = false;
    }
    session.handOver = [runtimeFolder](const platform::ActivationRequest& request)
        -> std::expected<std::optional<platform::ActivationReply>, platform::PlatformError> {
        // Claiming takes the session's lock when no copy holds it; the channel lets go of it as it goes,
        // so the start-up that follows claims the session as usual.
        platform::ActivationChannel channel(runtimeFolder);
        const auto claimed = channel.claim(request);
        if (!claimed)
            return std::unexpected(claimed.error());
        if (*claimed == platform::ActivationChannel::Claim::thisCopyRuns)
            return std::nullopt;
        if (!channel.commandReply())
            return std::unexpected(platform::PlatformError{QStringLiteral(
                "The running copy of TALVORN did not perform the request. Quit it and try again.")});
        return channel.commandReply();
    };
    if (program.isEmpty())
        return session;
    session.startCopy = [program]() -> std::expected<qint64, platform::PlatformError> {
        QProcess copy;
        copy.setProgram(program);
        copy.setStandardInputFile(QProcess::nullDevice());
        copy.setStandardOutputFile(QProcess::nullDevice());
        copy.setStandardErrorFile(QProcess::nullDevice());
        qint64 pid = 0;
        if (!copy.startDetached(&pid) || pid <= 0)
            return std::unexpected(platform::PlatformError{
                QStringLiteral("%1 could not be run (%2).").arg(program, copy.errorString())});
        return pid;
    };
    session.stillRuns = [](qint64 pid) { return ::kill(pid_t(pid), 0) == 0 || errno == EPERM; };
    return session;
}

} // namespace talvorn
