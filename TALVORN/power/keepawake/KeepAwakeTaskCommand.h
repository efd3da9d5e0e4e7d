#pragma once

#include "TALVORN/power/keepawake/AwakeTaskError.h"
#include "TALVORN/power/keepawake/AwakeTaskOutcome.h"
#include "TALVORN/power/keepawake/PowerRecordError.h"

#include <QJsonObject>
#include <QStringList>
#include <expected>
#include <optional>

namespace talvorn {

class KeepAwakeController;

// A keep-awake task action asked for on the command line, for automations that keep the computer
// awake while an outside task runs:
//   TALVORN --keep-awake-start <name> [--minutes <1…10080>] [--display]
//   TALVORN --keep-awake-finish <session id> [--outcome completed|failed|cancelled]
// The start answers the new session's id, which the finish takes. A later copy of TALVORN forwards the
// command to the running one, which performs it on its controller.
struct KeepAwakeTaskCommand {
    enum class Verb { start, finish };

    Verb verb = Verb::start;
    // The task's name (start) or the session id (finish).
    QString subject;
    qint64 minutes = 60;
    bool display = false;
    AwakeTaskOutcome outcome = AwakeTaskOutcome::completed;

    // None when the arguments hold no keep-awake verb; a sentence naming the argument when they hold one
    // badly: an option the verb does not take, a missing or malformed value, an option given twice. An
    // option's value may follow it or be joined with "=" ("--outcome=failed"). The first argument is
    // the program. Needs no application object, so it can decide before anything opens a display.
    static std::optional<std::expected<KeepAwakeTaskCommand, PowerRecordError>> fromArguments(const QStringList& arguments);

    // Performs it on the controller (none: Keep Awake is not running here). The start answers the
    // session id in upper-case text, the finish one sentence saying which session ended, and how.
    std::expected<QString, AwakeTaskError> perform(KeepAwakeController* controller) const;

    // {"verb": "start"|"finish", "subject": …, "minutes": …, "display": …, "outcome": …}
    QJsonObject toJson() const;
    static std::expected<KeepAwakeTaskCommand, PowerRecordError> fromJson(const QJsonObject& object);

    friend bool operator==(const KeepAwakeTaskCommand&, const KeepAwakeTaskCommand&) = default;
};

} // namespace talvorn
