/*
 * Turns a command line into a request to start or finish a keep-awake task, carries it as JSON and
 * runs it on the controller. A command is built by fromArguments or fromJson, each of which
 * refuses input it does not understand, and toJson writes the form that fromJson reads. perform
 * then hands the fields to the controller and returns a sentence or an error.
 */
#include "TALVORN/power/keepawake/KeepAwakeTaskCommand.h"

#include "TALVORN/power/keepawake/KeepAwakeController.h"
#include "TALVORN/power/keepawake/PowerJson.h"

#include <QSet>
#include <algorithm>
#include <array>
#include <functional>

namespace talvorn {
namespace {

const QString startFlag = QStringLiteral("--keep-awake-start");
const QString finishFlag = QStringLiteral("--keep-awake-finish");

// Each refusal in fromArguments ends with this text, so a new option should be described here too.
PowerRecordError usage() {
    return {QStringLiteral("Use --keep-awake-start <name> [--minutes <1-10080>] [--display], or "
                           "--keep-awake-finish <session id> [--outcome completed|failed|cancelled].")};
}

} // namespace

// No value means that neither verb's flag was given, so the command line is not a keep-awake
// request; an error means that it is one but is malformed.
std::optional<std::expected<KeepAwakeTaskCommand, PowerRecordError>>
KeepAwakeTaskCommand::fromArguments(const QStringList& arguments) {
    // A verb's flag, alone or with its subject joined by "=" ("--keep-awake-start=Backup").
    const auto flagIndex = [&arguments](const QString& flag) -> qsizetype {
        for (qsizetype i = 1; i < arguments.size(); ++i) {
            // A bare "--" ends the search, so a flag after it does not count.
            if (arguments[i] == QLatin1String("--"))
                break;
            // Requiring the "=" keeps a longer word that merely begins with the flag from
            // matching.
            if (arguments[i] == flag || arguments[i].startsWith(flag + QLatin1Char('=')))
                return i;
        }
        return -1;
    };
    const qsizetype start = flagIndex(startFlag);
    const qsizetype finish = flagIndex(finishFlag);
    if (start < 0 && finish < 0)
        return std::nullopt;
    if (start >= 0 && finish >= 0)
        return std::unexpected(usage());
    KeepAwakeTaskCommand command;
    command.verb = start >= 0 ? Verb::start : Verb::finish;
    const qsizetype at = start >= 0 ? start : finish;
    const QString& verbFlag = start >= 0 ? startFlag : finishFlag;
    // flagIndex accepts the bare flag or the flag followed by "=", so extra length can only mean a
    // joined subject. For "--keep-awake-start=Backup" the text after the "=" is taken, giving
    // "Backup".
    const bool joinedSubject = arguments[at].size() > verbFlag.size();
    // The argument that holds the subject: the flag's own when joined, else the next one.
    const qsizetype subjectAt = joinedSubject ? at : at + 1;
    const QString subject = joinedSubject                     ? arguments[at].mid(verbFlag.size() + 1)
                            : at + 1 < arguments.size()       ? arguments[at + 1]
                                                              : QString();
    // With "--keep-awake-start --display" the name was left out, and the option must not become
    // the name. A joined subject may begin with "--", since the "=" makes the meaning plain.
    if (subject.isEmpty() || (!joinedSubject && subject.startsWith(QStringLiteral("--"))))
        return std::unexpected(PowerRecordError{
            QStringLiteral("%1 needs %2. ").arg(verbFlag, command.verb == Verb::start ? QStringLiteral("a name")
                                                                                      : QStringLiteral("a session id")) +
            usage().message});
    command.subject = subject;

    // The verb's options: anything else on the command line is refused, so a mistyped option never
    // runs the task with a default the user did not ask for.
    struct Option {
        QString name;
        Verb verb;
        bool takesValue;
        // A sentence when the value is not one the option takes.
        std::function<std::optional<QString>(KeepAwakeTaskCommand&, const QString&)> apply;
    };
    // Each entry names the verb it belongs to and how its value is stored; the loop below needs no
    // change for a further option.
    const std::array<Option, 3> options{{
        {QStringLiteral("--minutes"), Verb::start, true,
         [](KeepAwakeTaskCommand& c, const QString& value) -> std::optional<QString> {
             bool ok = false;
             const qint64 minutes = value.toLongLong(&ok);
             // 10080 minutes is 7 days, the same bound as KeepAwakeLength::longestSeconds (604800
             // / 60). Text such as "1.5" fails the conversion and is refused with the same
             // sentence.
             if (!ok || minutes < 1 || minutes > 10'080)
                 return QStringLiteral("--minutes takes a whole number from 1 to 10080, not “%1”.").arg(value);
             c.minutes = minutes;
             return std::nullopt;
         }},
        {QStringLiteral("--display"), Verb::start, false,
         [](KeepAwakeTaskCommand& c, const QString&) -> std::optional<QString> {
             c.display = true;
             return std::nullopt;
         }},
        {QStringLiteral("--outcome"), Verb::finish, true,
         [](KeepAwakeTaskCommand& c, const QString& value) -> std::optional<QString> {
             const auto outcome = awakeTaskOutcomeFromText(value);
             if (!outcome)
                 return QStringLiteral("--outcome takes completed, failed or cancelled, not “%1”.").arg(value);
             c.outcome = *outcome;
             return std::nullopt;
         }},
    }};
    const auto refuse = [](const QString& sentence) {
        return std::unexpected(PowerRecordError{sentence + QLatin1Char(' ') + usage().message});
    };
    QSet<QString> given;
    // The first argument is the program.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        // Options may stand before or after the verb's flag, so the flag and its subject are
        // stepped over wherever they are. With a joined subject both indexes are equal.
        if (i == at || i == subjectAt)
            continue;
        const QString& argument = arguments[i];
        // "--minutes=30" splits into the name "--minutes" and the value "30". An argument without
        // leading dashes is not split, so the refusal quotes it whole.
        const qsizetype equals = argument.startsWith(QStringLiteral("--")) ? argument.indexOf(QLatin1Char('=')) : -1;
        const QString name = equals < 0 ? argument : argument.left(equals);
        const auto option = std::find_if(options.begin(), options.end(), [&](const Option& each) {
            // Matching the verb as well refuses "--outcome" with a start and "--minutes" with a
            // finish.
            return each.name == name && each.verb == command.verb;
        });
        if (option == options.end())
            return refuse(QStringLiteral("“%1” is not an option of %2.").arg(name, verbFlag));
        // The name is stored without its value, so "--minutes 5 --minutes=6" is caught as a
        // repeat.
        if (given.contains(name))
            return refuse(QStringLiteral("%1 is given more than once.").arg(name));
        given.insert(name);
        QString value;
        if (!option->takesValue) {
            if (equals >= 0)
                return refuse(QStringLiteral("%1 takes no value.").arg(name));
        } else if (equals >= 0) {
            value = argument.mid(equals + 1);
        } else if (i + 1 < arguments.size() && i + 1 != at) {
            // Advancing the index here keeps the loop from reading the value as an option. The
            // test against `at` stops "--minutes --keep-awake-start Backup" from taking the verb's
            // flag as the number of minutes.
            value = arguments[++i];
        } else {
            return refuse(QStringLiteral("%1 needs a value.").arg(name));
        }
        // apply writes into the command directly; after a refusal that command is dropped.
        if (const auto wrong = option->apply(command, value))
            return refuse(*wrong);
    }
    return command;
}

// A null controller is reported as the disabled error. A start returns the controller's own
// result, while a finish words its success here.
std::expected<QString, AwakeTaskError> KeepAwakeTaskCommand::perform(KeepAwakeController* controller) const {
    if (!controller)
        return std::unexpected(AwakeTaskError::make(AwakeTaskError::Kind::disabled));
    if (verb == Verb::start)
        return controller->startTaskSession(subject, minutes, display);
    auto finished = controller->finishTaskSession(subject, outcome);
    if (!finished)
        return std::unexpected(finished.error());
    // A script's log should show that the verb did something, not only that it did not fail.
    return QStringLiteral("Keep-awake task %1 finished (%2); this computer may sleep again unless another "
                          "session keeps it awake.")
        .arg(subject.toUpper(), awakeTaskOutcomeText(outcome));
}

QJsonObject KeepAwakeTaskCommand::toJson() const {
    // The five members are written for either verb, because fromJson requires them all even where
    // the verb makes no use of one.
    return {
        {QStringLiteral("verb"), verb == Verb::start ? QStringLiteral("start") : QStringLiteral("finish")},
        {QStringLiteral("subject"), subject},
        {QStringLiteral("minutes"), minutes},
        {QStringLiteral("display"), display},
        {QStringLiteral("outcome"), awakeTaskOutcomeText(outcome)},
    };
}

std::expected<KeepAwakeTaskCommand, PowerRecordError> KeepAwakeTaskCommand::fromJson(const QJsonObject& object) {
    const QString record = QStringLiteral("keep-awake task");
    auto verb = powerjson::string(object, QStringLiteral("verb"), record);
    // A request of another kind altogether (a newer copy's, a stray client's) is not a keep-awake
    // request missing its parts.
    if (!verb || (*verb != QStringLiteral("start") && *verb != QStringLiteral("finish")))
        return std::unexpected(PowerRecordError{QStringLiteral("The request is not one this copy of TALVORN knows.")});
    auto subject = powerjson::string(object, QStringLiteral("subject"), record);
    auto minutes = powerjson::integer(object, QStringLiteral("minutes"), record);
    auto display = powerjson::boolean(object, QStringLiteral("display"), record);
    auto outcomeText = powerjson::string(object, QStringLiteral("outcome"), record);
    // One general sentence replaces the separate errors of the members, so the caller does not
    // learn which was missing or of the wrong kind.
    if (!verb || !subject || !minutes || !display || !outcomeText)
        return std::unexpected(PowerRecordError{QStringLiteral("The keep-awake task request is incomplete.")});
    // The outcome must be a known text in a start request too, although perform uses it for a
    // finish alone.
    const auto outcome = awakeTaskOutcomeFromText(*outcomeText);
    if (!outcome)
        return std::unexpected(PowerRecordError{QStringLiteral("The keep-awake task request is not one TALVORN knows.")});
    KeepAwakeTaskCommand command;
    command.verb = *verb == QStringLiteral("start") ? Verb::start : Verb::finish;
    command.subject = *subject;
    command.minutes = *minutes;
    command.display = *display;
    command.outcome = *outcome;
    return command;
}

} // namespace talvorn
