#pragma once

#include "platform/PlatformError.h"
#include "platform/instances/ActivationReply.h"
#include "platform/instances/ActivationRequest.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <expected>
#include <functional>
#include <optional>

namespace talvorn {

struct TaskMonitorCommand;

// What the command line asks for that is answered before anything opens a display: the help, the
// version, an option TALVORN does not know, a keep-awake or task verb (handed to the running copy, whose
// answer is printed), and a start that cannot happen because there is no display. Needs no application
// object, so it runs before one is built (which aborts without a display).
class CommandLine final {
public:
    // An answer printed at once instead of starting.
    struct Answer {
        QString text;
        bool toStandardError = false;
        int exitStatus = 0;

        friend bool operator==(const Answer&, const Answer&) = default;
    };

    // Hands a request with a command to the copy of TALVORN that runs in this session: that copy's
    // answer; none when no copy runs (nothing was handed over); a sentence when handing it over failed.
    using HandOver = std::function<std::expected<std::optional<platform::ActivationReply>, platform::PlatformError>(
        const platform::ActivationRequest& request)>;

    // Starts a copy of TALVORN of its own, detached from this process and its standard streams, so a
    // verb's caller (`ID=$(TALVORN --keep-awake-start …)`) gets its answer and returns while the copy
    // goes on. Gives the copy's process id, or a sentence when it could not start.
    using StartCopy = std::function<std::expected<qint64, platform::PlatformError>()>;
    // Whether the process `pid` still runs.
    using StillRuns = std::function<bool(qint64 pid)>;

    struct Session {
        // Whether an X display answers here (a Qt platform that draws nowhere needs none).
        bool hasDisplay = true;
        // Empty: keep-awake verbs are left to the start-up (tests of the other answers).
        HandOver handOver = {};
        // Without a display, why not, as the end of a sentence; empty: none is set at all.
        QString noDisplayReason = {};
        // With no copy running, a keep-awake verb starts one with this and hands itself to it; empty:
        // this process starts and performs the verb itself (tests of the other answers).
        StartCopy startCopy = {};
        StillRuns stillRuns = {};
        // How long a verb waits for the copy it started to take its request.
        std::chrono::milliseconds startLimit{20000};
        // QT_QPA_PLATFORM as set; a "-platform" on the command line comes before it, as in Qt.
        QString qtPlatform = {};

        // Read from this process's environment, with the running copy reached through `runtimeFolder`'s
        // single-instance socket. A DISPLAY that is set is opened once, to see that a server answers.
        // `program` is started for a verb when no copy runs; empty: none is started.
        static Session fromEnvironment(const QString& runtimeFolder, const QString& program = {});
    };

    // None: start as usual (and, with a keep-awake verb and no way to start a copy of its own, perform
    // it, since no copy runs yet).
    // `arguments` begin with the program.
    static std::optional<Answer> answerBeforeStart(const QStringList& arguments, const Session& session);
    // With a display, and the verbs left to the start-up.
    static std::optional<Answer> answerBeforeStart(const QStringList& arguments);

    // The files the command line names, as written: what is no option (nor the value of a Qt option),
    // and everything after "--".
    static QStringList fileArguments(const QStringList& arguments);
    // Why nothing starts on a Wayland session that has no X11 display: a whole sentence.
    static const QString waylandOnly;

    // The version this build carries, as `TALVORN --version` and the About window show it.
    static QString version();
    static QString helpText();
    // A task verb handed to the copy that runs: its answer, the disabled text with status 69 when no
    // copy runs (none starts for a task verb), status 1 when it could not be handed over.
    static Answer handTaskOver(const TaskMonitorCommand& command, const HandOver& handOver);
    // The first argument that is an option neither TALVORN nor Qt takes, as it was written; none when
    // all are known. Arguments after "--" are files.
    static std::optional<QString> unknownOption(const QStringList& arguments);
};

} // namespace talvorn
