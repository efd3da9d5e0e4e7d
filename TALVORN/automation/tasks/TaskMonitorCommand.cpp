/*
 * Turns a task verb on the command line into a TaskMonitorCommand, carries it as JSON and runs it
 * on a TaskMonitorController. fromArguments() first finds the one verb, then its subject, then
 * checks the remaining arguments against that verb's options. toJson() and fromJson() name the
 * verbs through the same table the parser uses. perform() answers with a text or the monitor's
 * error. Parsing does not judge whether the minutes are in range; the monitor does that when the
 * command runs.
 */
#include "TALVORN/automation/tasks/TaskMonitorCommand.h"

#include "TALVORN/automation/tasks/TaskMonitorController.h"
#include "shared/JsonFields.h"

#include <QSet>
#include <algorithm>
#include <array>
#include <functional>
#include <limits>

namespace talvorn {
namespace {

struct VerbFlag {
    TaskMonitorCommand::Verb verb;
    const char* flag;
    const char* json;
    const char* subjectNoun;
};

// Each verb needs a row here: flagOf() dereferences what it finds without a test, and both parsers
// go through this table.
constexpr std::array<VerbFlag, 3> verbFlags{{
    {TaskMonitorCommand::Verb::start, "--task-start", "task-start", "a task name"},
    {TaskMonitorCommand::Verb::report, "--task-report", "task-report", "a task ID"},
    {TaskMonitorCommand::Verb::get, "--task-get", "task-get", "a task ID"},
}};

const VerbFlag& flagOf(TaskMonitorCommand::Verb verb) {
    return *std::find_if(verbFlags.begin(), verbFlags.end(), [verb](const VerbFlag& each) { return each.verb == verb; });
}

// With no sentence the rule stands alone; otherwise the sentence comes first, as in "--minutes
// needs a value. Use --task-start ...".
RecordError usage(const QString& sentence = {}) {
    const QString rule = QStringLiteral(
        "Use --task-start <name> [--kind <kind>] [--minutes <1-10080>] [--keep-awake], "
        "--task-report <task id> [--state <state>] [--note <text>], or --task-get <task id>.");
    return {sentence.isEmpty() ? rule : sentence + QLatin1Char(' ') + rule};
}

// A kind or state by its raw value or its title, in any case: "waitingForUser", "Waiting for User".
template <class Enum>
std::optional<Enum> byRawOrTitle(const QList<Enum>& cases, const QString& text) {
    // Cases are tried in list order, the raw value before the title, and the first match wins.
    for (const Enum value : cases) {
        if (text.compare(trackedtask::rawValue(value), Qt::CaseInsensitive) == 0 ||
            text.compare(trackedtask::title(value), Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

QString listed(const QStringList& names) {
    return names.join(QStringLiteral(", "));
}

template <class Enum>
QString rawValues(const QList<Enum>& cases) {
    QStringList names;
    for (const Enum value : cases)
        names.push_back(trackedtask::rawValue(value));
    return listed(names);
}

// A whole number written in digits (a sign allowed). One that does not fit is kept out of the
// monitor's range on its own side, so the monitor refuses it as it refuses 0 or 10,081.
std::optional<int> wholeNumber(const QString& text) {
    // Skips one leading sign: "-5" is checked from index 1, while a lone "-" or an empty text
    // leaves no digits and is refused.
    const qsizetype digitsFrom = text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+')) ? 1 : 0;
    // Only the ASCII digits 0 to 9 pass, so spaces, decimals and digits of other scripts are
    // refused before Qt reads the text.
    if (text.size() <= digitsFrom ||
        !std::all_of(text.begin() + digitsFrom, text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    bool fits = false;
    const qlonglong value = text.toLongLong(&fits);
    if (!fits)
        return text.startsWith(QLatin1Char('-')) ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    // A value can fit 64 bits and still not an int: 3000000000 becomes 2147483647, which is above
    // the monitor's limit and so is refused there rather than wrapped.
    return int(std::clamp<qlonglong>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

std::optional<std::expected<TaskMonitorCommand, RecordError>>
TaskMonitorCommand::fromArguments(const QStringList& arguments) {
    // A verb's flag, alone or with its subject joined by "=" ("--task-get=0E5C…").
    const auto isFlag = [](const QString& argument, const char* flag) {
        // The test for "=" keeps a longer word such as "--task-starting" from being read as
        // "--task-start".
        const QLatin1String name(flag);
        return argument == name || (argument.startsWith(name) && argument.size() > name.size() &&
                                    argument.at(name.size()) == QLatin1Char('='));
    };
    qsizetype at = -1;
    const VerbFlag* found = nullptr;
    // Index 0 is the program. The scan goes on after the first verb so that a second one is
    // caught; it ends at a bare "--".
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--"))
            break;
        for (const VerbFlag& each : verbFlags) {
            if (!isFlag(arguments[i], each.flag))
                continue;
            if (found)
                return std::unexpected(usage(QStringLiteral("Give one task verb at a time.")));
            found = &each;
            at = i;
        }
    }
    if (!found)
        return std::nullopt;

    TaskMonitorCommand command;
    command.verb = found->verb;
    const QLatin1String verbFlag(found->flag);
    // The argument is longer than its flag only when isFlag() accepted it with an "=". In "TALVORN
    // --task-get=AB" both at and subjectAt are 1; in "TALVORN --task-get AB" at is 1 and subjectAt
    // is 2.
    const bool joinedSubject = arguments[at].size() > verbFlag.size();
    const qsizetype subjectAt = joinedSubject ? at : at + 1;
    // A separate subject may not begin with "--", or a forgotten name would swallow the next
    // option; such a name can still be given joined with "=".
    const bool hasSubject = joinedSubject || (at + 1 < arguments.size() && !arguments[at + 1].startsWith(QStringLiteral("--")));
    if (!hasSubject)
        return std::unexpected(usage(QStringLiteral("%1 needs %2.").arg(verbFlag, QLatin1String(found->subjectNoun))));
    command.subject = joinedSubject ? arguments[at].mid(verbFlag.size() + 1) : arguments[subjectAt];

    // The verb's options: anything else on the command line is refused, so a mistyped option never
    // reports a task with a default the script did not ask for.
    struct Option {
        const char* name;
        Verb verb;
        bool takesValue;
        // A sentence when the value is not one the option takes.
        std::function<std::optional<QString>(TaskMonitorCommand&, const QString&)> apply;
    };
    const std::array<Option, 5> options{{
        {"--kind", Verb::start, true,
         [](TaskMonitorCommand& c, const QString& value) -> std::optional<QString> {
             const auto kind = byRawOrTitle(trackedtask::allKinds(), value);
             if (!kind)
                 return QStringLiteral("--kind takes %1, not \u201c%2\u201d.").arg(rawValues(trackedtask::allKinds()), value);
             c.kind = *kind;
             return std::nullopt;
         }},
        {"--minutes", Verb::start, true,
         [](TaskMonitorCommand& c, const QString& value) -> std::optional<QString> {
             const auto minutes = wholeNumber(value);
             if (!minutes)
                 return QStringLiteral("--minutes takes a whole number, not \u201c%1\u201d.").arg(value);
             c.minutes = *minutes;
             return std::nullopt;
         }},
        {"--keep-awake", Verb::start, false,
         [](TaskMonitorCommand& c, const QString&) -> std::optional<QString> {
             c.keepAwake = true;
             return std::nullopt;
         }},
        {"--state", Verb::report, true,
         [](TaskMonitorCommand& c, const QString& value) -> std::optional<QString> {
             const auto state = byRawOrTitle(trackedtask::allStates(), value);
             if (!state)
                 return QStringLiteral("--state takes %1, not \u201c%2\u201d.").arg(rawValues(trackedtask::allStates()), value);
             c.state = *state;
             return std::nullopt;
         }},
        {"--note", Verb::report, true,
         [](TaskMonitorCommand& c, const QString& value) -> std::optional<QString> {
             c.note = value;
             return std::nullopt;
         }},
    }};
    QSet<QString> given;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (i == at || i == subjectAt)
            continue;
        const QString& argument = arguments[i];
        // Splits at the first "=" only, so "--note=a=b" gives the name --note and the value "a=b".
        const qsizetype equals = argument.startsWith(QStringLiteral("--")) ? argument.indexOf(QLatin1Char('=')) : -1;
        const QString name = equals < 0 ? argument : argument.left(equals);
        // Name and verb must both match: --note is a known option, yet after --task-start it is
        // refused as not an option of that verb.
        const auto option = std::find_if(options.begin(), options.end(), [&](const Option& each) {
            return name == QLatin1String(each.name) && each.verb == command.verb;
        });
        if (option == options.end())
            return std::unexpected(usage(QStringLiteral("\u201c%1\u201d is not an option of %2.").arg(name, verbFlag)));
        // Checked by name, so "--minutes 5" and "--minutes=5" count as the same option.
        if (given.contains(name))
            return std::unexpected(usage(QStringLiteral("%1 is given more than once.").arg(name)));
        given.insert(name);
        QString value;
        if (!option->takesValue) {
            if (equals >= 0)
                return std::unexpected(usage(QStringLiteral("%1 takes no value.").arg(name)));
        } else if (equals >= 0) {
            value = argument.mid(equals + 1);
        } else if (i + 1 < arguments.size() && i + 1 != at) {
            // The value is taken as it stands, even when it starts with "--", and the increment
            // keeps the loop from reading it as an option. The test against at stops an option
            // placed before the verb from taking the verb's flag as its value.
            value = arguments[++i];
        } else {
            return std::unexpected(usage(QStringLiteral("%1 needs a value.").arg(name)));
        }
        if (const auto wrong = option->apply(command, value))
            return std::unexpected(usage(*wrong));
    }
    return command;
}

std::expected<QString, TaskMonitorError> TaskMonitorCommand::perform(TaskMonitorController* monitor) const {
    // A missing monitor and one that is turned off give the same answer.
    if (!monitor || !monitor->isEnabled())
        return std::unexpected(TaskMonitorError::disabled);
    constexpr auto reporter = TrackedTask::Reporter::shortcut;
    switch (verb) {
    case Verb::start: {
        // The parsed minutes go on unchecked; startTask() refuses a value out of range, and its
        // error is handed back as it is.
        const auto started = monitor->startTask(subject, kind, reporter, minutes, keepAwake);
        if (!started)
            return std::unexpected(started.error());
        return taskIdText(*started);
    }
    case Verb::report: {
        // Text that is no task ID gets the same answer as an ID the monitor does not hold.
        const std::optional<QUuid> id = taskIdFromText(subject);
        if (!id)
            return std::unexpected(TaskMonitorError::missing);
        const auto reported = monitor->report(*id, state, note, reporter);
        if (!reported)
            return std::unexpected(reported.error());
        return QString();
    }
    case Verb::get: {
        // An overdue task reads as ended, never as still running.
        monitor->expireOverdueTasks();
        const std::optional<QUuid> id = taskIdFromText(subject);
        if (!id)
            return std::unexpected(TaskMonitorError::missing);
        // Looks the task up by ID alone; unlike a report, reading does not ask who started it.
        const QList<TrackedTask>& tasks = monitor->tasks();
        const auto task = std::find_if(tasks.begin(), tasks.end(), [&](const TrackedTask& each) { return each.id == *id; });
        if (task == tasks.end())
            return std::unexpected(TaskMonitorError::missing);
        return trackedtask::title(task->state);
    }
    }
    return std::unexpected(TaskMonitorError::missing);
}

QJsonObject TaskMonitorCommand::toJson() const {
    // Writes every field whatever the verb, since fromJson() requires them all.
    return {
        {QStringLiteral("verb"), QLatin1String(flagOf(verb).json)},
        {QStringLiteral("subject"), subject},
        {QStringLiteral("kind"), trackedtask::rawValue(kind)},
        {QStringLiteral("minutes"), minutes},
        {QStringLiteral("keepAwake"), keepAwake},
        {QStringLiteral("state"), trackedtask::rawValue(state)},
        {QStringLiteral("note"), note},
    };
}

bool TaskMonitorCommand::isTaskCommand(const QJsonObject& object) {
    const QJsonValue verb = object.value(QStringLiteral("verb"));
    // Only the prefix is looked at, so an unknown verb such as "task-stop" is claimed here and
    // then refused by fromJson().
    return verb.isString() && verb.toString().startsWith(QLatin1String("task-"));
}

std::expected<TaskMonitorCommand, RecordError> TaskMonitorCommand::fromJson(const QJsonObject& object) {
    TALVORN_JSON_FIELD(verbText, json::requiredString(object, QStringLiteral("verb")));
    TALVORN_JSON_FIELD(subject, json::requiredString(object, QStringLiteral("subject")));
    TALVORN_JSON_FIELD(kindText, json::requiredString(object, QStringLiteral("kind")));
    TALVORN_JSON_FIELD(minutes, json::requiredInteger(object, QStringLiteral("minutes")));
    TALVORN_JSON_FIELD(keepAwake, json::requiredBool(object, QStringLiteral("keepAwake")));
    TALVORN_JSON_FIELD(stateText, json::requiredString(object, QStringLiteral("state")));
    TALVORN_JSON_FIELD(note, json::requiredString(object, QStringLiteral("note")));
    const auto verb = std::find_if(verbFlags.begin(), verbFlags.end(),
                                   [&](const VerbFlag& each) { return verbText == QLatin1String(each.json); });
    const auto kind = trackedtask::kindFromRaw(kindText);
    const auto state = trackedtask::stateFromRaw(stateText);
    // The bounds are tested before the cast to int, so a huge number is refused instead of
    // wrapping into a plausible one. Whether the value is an allowed tracking time is left to the
    // monitor.
    if (verb == verbFlags.end() || !kind || !state || minutes < std::numeric_limits<int>::min() ||
        minutes > std::numeric_limits<int>::max())
        return std::unexpected(RecordError{QStringLiteral("The task monitor request is not one TALVORN knows.")});
    TaskMonitorCommand command;
    command.verb = verb->verb;
    command.subject = subject;
    command.kind = *kind;
    command.minutes = int(minutes);
    command.keepAwake = keepAwake;
    command.state = *state;
    command.note = note;
    return command;
}

} // namespace talvorn
