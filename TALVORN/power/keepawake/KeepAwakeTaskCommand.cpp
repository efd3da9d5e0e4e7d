#include "TALVORN/power/keepawake/KeepAwakeTaskCommand.h"

#include "TALVORN/power/keepawake/KeepAwakeController.h"
#include "TALVORN/power/keepawake/PowerJson.h"

namespace talvorn {
namespace {

const QString startFlag = QStringLiteral("--keep-awake-start");
const QString finishFlag = QStringLiteral("--keep-awake-finish");

PowerRecordError usage() {
    return {QStringLiteral("Use --keep-awake-start <name> [--minutes <1-10080>] [--display], or "
                           "--keep-awake-finish <session id> [--outcome completed|failed|cancelled].")};
}

} // namespace

std::optional<std::expected<KeepAwakeTaskCommand, PowerRecordError>>
KeepAwakeTaskCommand::fromArguments(const QStringList& arguments) {
    const qsizetype start = arguments.indexOf(startFlag);
    const qsizetype finish = arguments.indexOf(finishFlag);
    if (start < 0 && finish < 0)
        return std::nullopt;
    if (start >= 0 && finish >= 0)
        return std::unexpected(usage());
    KeepAwakeTaskCommand command;
    command.verb = start >= 0 ? Verb::start : Verb::finish;
    const qsizetype at = start >= 0 ? start : finish;
    if (at + 1 >= arguments.size())
        return std::unexpected(usage());
    command.subject = arguments[at + 1];
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (i == at || i == at + 1)
            continue;
        const QString& argument = arguments[i];
        if (command.verb == Verb::start && argument == QStringLiteral("--display")) {
            command.display = true;
        } else if (command.verb == Verb::start && argument == QStringLiteral("--minutes")) {
            bool ok = false;
            command.minutes = i + 1 < arguments.size() ? arguments[i + 1].toLongLong(&ok) : 0;
            if (!ok)
                return std::unexpected(usage());
            ++i;
        } else if (command.verb == Verb::finish && argument == QStringLiteral("--outcome")) {
            const auto outcome = i + 1 < arguments.size() ? awakeTaskOutcomeFromText(arguments[i + 1]) : std::nullopt;
            if (!outcome)
                return std::unexpected(usage());
            command.outcome = *outcome;
            ++i;
        }
    }
    return command;
}

std::expected<QString, AwakeTaskError> KeepAwakeTaskCommand::perform(KeepAwakeController* controller) const {
    if (!controller)
        return std::unexpected(AwakeTaskError::make(AwakeTaskError::Kind::disabled));
    if (verb == Verb::start)
        return controller->startTaskSession(subject, minutes, display);
    auto finished = controller->finishTaskSession(subject, outcome);
    if (!finished)
        return std::unexpected(finished.error());
    return QString();
}

QJsonObject KeepAwakeTaskCommand::toJson() const {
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
    auto subject = powerjson::string(object, QStringLiteral("subject"), record);
    auto minutes = powerjson::integer(object, QStringLiteral("minutes"), record);
    auto display = powerjson::boolean(object, QStringLiteral("display"), record);
    auto outcomeText = powerjson::string(object, QStringLiteral("outcome"), record);
    if (!verb || !subject || !minutes || !display || !outcomeText)
        return std::unexpected(PowerRecordError{QStringLiteral("The keep-awake task request is incomplete.")});
    const auto outcome = awakeTaskOutcomeFromText(*outcomeText);
    if ((*verb != QStringLiteral("start") && *verb != QStringLiteral("finish")) || !outcome)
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
