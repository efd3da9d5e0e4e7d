#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace talvorn {

// The terminal connection's stored choices, one JSON object under "talvorn.tasks.commands.v1".
struct TaskCommandPreferences {
    static const QString key;
    static constexpr qsizetype maxStoredBytes = 4096;

    int version = 1;
    // Reports from the terminal wrapper are accepted.
    bool enabled = false;
    // New commands ask the task monitor to keep the computer awake.
    bool keepAwake = false;
    // New commands may bring their working folder.
    bool includesWorkingFolder = false;

    friend bool operator==(const TaskCommandPreferences&, const TaskCommandPreferences&) = default;

    // The four keys, compact, in record order.
    QByteArray toJson() const;
    // All four keys required, each of its type; nothing when the bytes are not such an object.
    static std::optional<TaskCommandPreferences> fromJson(const QByteArray& data);
};

} // namespace talvorn
