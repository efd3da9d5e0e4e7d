#pragma once

#include "TALVORN/automation/taskbridge/TaskCommandError.h"
#include "TALVORN/automation/tasks/TrackedTask.h"

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <expected>
#include <optional>

namespace talvorn {

// One validated report of the terminal wrapper: a command run's start, its end with exit status, or
// its abandonment. Nine lines of UTF-8, each ended by a line feed; titles and folders travel in Base64
// so that no byte of them can break the line structure.
struct TaskCommandReport {
    static constexpr qsizetype maxBytes = 8192;
    static constexpr int maxTitleCharacters = 120;
    static constexpr int maxFolderCharacters = 4096;

    QUuid session;
    QUuid invocation;
    TrackedTaskKind kind = TrackedTaskKind::terminal;
    QString title;
    bool abandoned = false;
    // Only for an end report: 0–255.
    std::optional<int> exitCode;
    // 0, 1, 2 or 15: none, hang-up, interrupt, terminate.
    int signal = 0;
    std::optional<QString> workingFolder;

    friend bool operator==(const TaskCommandReport&, const TaskCommandReport&) = default;

    // `fileName` is the report's name in the inbox, which must be the invocation's upper-case form +
    // ".report". Any fault is `invalid`.
    static std::expected<TaskCommandReport, TaskCommandError> parse(const QByteArray& data,
                                                                    const QString& fileName);

    // Nothing while running or abandoned; completed for exit 0, cancelled when the exit code is 128 + a
    // signal that ended it, failed otherwise.
    std::optional<TrackedTaskState> outcome() const;
};

} // namespace talvorn
