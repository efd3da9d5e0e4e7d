#pragma once

#include "TALVORN/automation/tasks/TrackedTask.h"
#include "shared/RecordError.h"

#include <QJsonObject>
#include <QStringList>
#include <expected>
#include <optional>

namespace talvorn {

class TaskMonitorController;

// A task monitor action asked for on the command line, for scripts that report their long work:
//   TALVORN --task-start <name> [--kind <kind>] [--minutes <n>] [--keep-awake]
//   TALVORN --task-report <task id> [--state <state>] [--note <text>]
//   TALVORN --task-get <task id>
// A later copy of TALVORN hands it to the running one, which performs it on its task monitor with the
// reporter "shortcut", so only these verbs can report the tasks they started.
struct TaskMonitorCommand {
    enum class Verb { start, report, get };

    Verb verb = Verb::start;
    // The task's name (start, trimmed and checked by the monitor) or the task ID as it was written
    // (report, get: read strictly, never trimmed).
    QString subject;
    TrackedTaskKind kind = TrackedTaskKind::other;
    // Checked by the monitor, which takes 1 to 10,080.
    int minutes = 60;
    bool keepAwake = false;
    TrackedTaskState state = TrackedTaskState::running;
    QString note;

    // None when the arguments hold no task verb; a sentence naming the argument when they hold one
    // badly: two verbs, an option the verb does not take, a missing value, a kind or state that is
    // neither a raw value nor a title ("waitingForUser", "Waiting for User", any case), minutes that are
    // no whole number, an option given twice. A value may follow its option or be joined with "=".
    // The first argument is the program.
    static std::optional<std::expected<TaskMonitorCommand, RecordError>> fromArguments(const QStringList& arguments);

    // Runs on the main thread against the monitor (null: the model has none). The start answers the
    // new task's upper-case ID, the report an empty text, the read the state's title.
    std::expected<QString, TaskMonitorError> perform(TaskMonitorController* monitor) const;

    // {"verb": "task-start"|"task-report"|"task-get", "subject", "kind", "minutes", "keepAwake",
    //  "state", "note"}: every key required, types and raw values checked.
    QJsonObject toJson() const;
    static std::expected<TaskMonitorCommand, RecordError> fromJson(const QJsonObject& object);
    // Whether a handed-over command is one of these (its verb begins with "task-").
    static bool isTaskCommand(const QJsonObject& object);

    // What a process ends with when no copy of TALVORN runs to perform the verb.
    static constexpr int notRunningStatus = 69;

    friend bool operator==(const TaskMonitorCommand&, const TaskMonitorCommand&) = default;
};

} // namespace talvorn
