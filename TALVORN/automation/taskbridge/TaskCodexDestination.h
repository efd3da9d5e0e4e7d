#pragma once

#include <QString>
#include <QUrl>
#include <QUuid>
#include <expected>

namespace talvorn {

// Why a Codex link cannot be used; each message is shown word for word.
enum class TaskNavigationError { invalidLink, unavailable, missingApplication, openingFailed };

QString errorDescription(TaskNavigationError error);

// A Codex thread a tracked task links to. The link is rebuilt from the parsed identifier, so nothing
// of the pasted text but the identifier ever reaches Codex.
struct TaskCodexDestination {
    static const QString prefix;

    QUuid threadID;
    // "codex://threads/" + the identifier in lower case.
    QUrl url;

    friend bool operator==(const TaskCodexDestination&, const TaskCodexDestination&) = default;

    // "codex://threads/<UUID>" or the bare UUID, white space around it allowed; nothing else.
    static std::expected<TaskCodexDestination, TaskNavigationError> fromLink(const QString& link);
};

} // namespace talvorn
