/*
 * Turns pasted text into a Codex thread link, and each way such a link can fail into the message
 * shown for it. Parsing reduces the text to an identifier and builds the URL from that alone, so
 * two spellings of one thread give equal destinations. A refused text comes back as invalidLink,
 * never as a half-filled destination.
 */
#include "TALVORN/automation/taskbridge/TaskCodexDestination.h"

#include "TALVORN/automation/tasks/TrackedTask.h"

namespace talvorn {

const QString TaskCodexDestination::prefix = QStringLiteral("codex://threads/");

QString errorDescription(TaskNavigationError error) {
    switch (error) {
    case TaskNavigationError::invalidLink:
        return QStringLiteral(
            "Paste a local Codex task link (codex://threads/ followed by its Task ID), or the Task ID alone. "
            "Shared web links and links with extra options are not supported.");
    case TaskNavigationError::unavailable:
        return QStringLiteral("The Codex destination is unavailable. Enable Task Monitor and add the task "
                              "link again. Links are "
                              "kept only until you clear the record or quit TALVORN.");
    case TaskNavigationError::missingApplication:
        return QStringLiteral(
            "Codex could not be found on this computer. Open Codex manually to find your task. Its TALVORN "
            "record is still available.");
    case TaskNavigationError::openingFailed:
        return QStringLiteral(
            "The task link could not be delivered to Codex. Open Codex manually to find your task, or check "
            "the saved link.");
    }
    // Reached only by a value outside the enum. Without a default case, a compiler that checks
    // enum switches can report an enumerator that has no message.
    return {};
}

std::expected<TaskCodexDestination, TaskNavigationError> TaskCodexDestination::fromLink(const QString& link) {
    QString rest = link.trimmed();
    // The match is case-sensitive and takes the prefix off once. Whatever remains, a query or a
    // second prefix included, has to pass as a task identifier by itself.
    if (rest.startsWith(prefix))
        rest = rest.mid(prefix.size());
    const auto id = taskIdFromText(rest);
    if (!id)
        return std::unexpected(TaskNavigationError::invalidLink);
    const QUrl url(prefix + id->toString(QUuid::WithoutBraces).toLower(), QUrl::StrictMode);
    if (!url.isValid())
        return std::unexpected(TaskNavigationError::invalidLink);
    return TaskCodexDestination{*id, url};
}

} // namespace talvorn
