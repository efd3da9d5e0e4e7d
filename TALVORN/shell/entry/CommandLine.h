#pragma once

#include "platform/PlatformError.h"
#include "platform/instances/ActivationReply.h"
#include "platform/instances/ActivationRequest.h"

#include <QString>
#include <QStringList>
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

    struct Session {
        // Whether Qt can show windows here: an X display that answers, a Wayland display, or a Qt
        // platform chosen.
        bool hasDisplay = true;
        // Empty: keep-awake verbs are left to the start-up (tests of the other answers).
        HandOver handOver;
        // Without a display, why not, as the end of a sentence; empty: none is set at all.
        QString noDisplayReason = {};

        // Read from this process's environment, with the running copy reached through `runtimeFolder`'s
        // single-instance socket. A DISPLAY that is set is opened once, to see that a server answers.
        static Session fromEnvironment(const QString& runtimeFolder);
    };

    // None: start as usual (and, with a keep-awake verb, perform it, since no copy runs yet).
    // `arguments` begin with the program.
    static std::optional<Answer> answerBeforeStart(const QStringList& arguments, const Session& session);
    // With a display, and the verbs left to the start-up.
    static std::optional<Answer> answerBeforeStart(const QStringList& arguments);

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
