#pragma once

#include "shared/RecordError.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>
#include <expected>
#include <optional>

namespace talvorn {

// The task monitor's plain records: one tracked task, the monitor's preferences, the saved task list,
// the exports' source and preferences, and the errors every reporting path shows. They are the saved
// form (JSON, version 1), the form the views and the command-line verbs are handed, and the form the
// image and PDF tools report their exports through. Values only; no behaviour beyond validity, defaults
// and texts.

// What kind of job a task is, in the order every picker lists them.
enum class TrackedTaskKind { build, render, terminal, exportJob, codex, claudeCode, other };
// The last state reported for a task.
enum class TrackedTaskState { running, waitingForUser, completed, failed, cancelled, unknown };
// What happens to a task's keep-awake session while it waits for the user.
enum class TaskWaitingAwakePolicy { keepAwake, endSession };

namespace trackedtask {

// The raw value ("build", "waitingForUser", "keepAwake"…) as it is saved and as the verbs take it.
QString rawValue(TrackedTaskKind kind);
QString rawValue(TrackedTaskState state);
QString rawValue(TaskWaitingAwakePolicy policy);
std::optional<TrackedTaskKind> kindFromRaw(const QString& raw);
std::optional<TrackedTaskState> stateFromRaw(const QString& raw);
std::optional<TaskWaitingAwakePolicy> policyFromRaw(const QString& raw);
// "Build", "Waiting for User"…
QString title(TrackedTaskKind kind);
QString title(TrackedTaskState state);
// Completed, failed and cancelled are outcomes; unknown is not.
bool isFinal(TrackedTaskState state);
const QList<TrackedTaskKind>& allKinds();
const QList<TrackedTaskState>& allStates();
const QList<TaskWaitingAwakePolicy>& allPolicies();

} // namespace trackedtask

// The text trimmed of white space and line breaks at both ends, or nothing when the trimmed text has
// more than `limit` user-perceived characters, more than 4 × `limit` bytes of UTF-8, or a control or
// format character anywhere (a line break inside, a zero-width joiner).
std::optional<QString> boundedTrimmedText(const QString& text, int limit);

struct TrackedTask {
    // How a task was started; every later report about it must come the same way.
    enum class Reporter { manual, shortcut, imageExport, pdfExport, terminalCommand, videoPreparation, agentLog };

    static constexpr int maxTitleCharacters = 120;
    static constexpr int maxDetailCharacters = 512;
    static constexpr qint64 maxTrackingSeconds = 604800;
    static constexpr int maxTrackingMinutes = 10080;

    QUuid id;
    QString title;
    TrackedTaskKind kind = TrackedTaskKind::other;
    Reporter reporter = Reporter::manual;
    QDateTime startedAt;
    QDateTime deadline;
    QDateTime updatedAt;
    TrackedTaskState state = TrackedTaskState::running;
    QString detail;
    bool trackingEnded = false;
    bool requestedAwake = false;

    friend bool operator==(const TrackedTask&, const TrackedTask&) = default;

    // A trimmed title of 1–120 characters and a trimmed one-line note of up to 512, valid times, a
    // deadline after the start by at most 7 days, and an outcome only on a task no longer tracked.
    bool isValid() const;

    QJsonObject toJson() const;
    // Every key required; a wrong type or an unknown raw value makes the whole record unreadable.
    static std::expected<TrackedTask, RecordError> fromJson(const QJsonObject& object);

    static QString rawValue(Reporter reporter);
    static std::optional<Reporter> reporterFromRaw(const QString& raw);
    // "Reported manually", "Reported by a script"… as the views and the copied details show it.
    static QString reporterText(Reporter reporter);
};

// The task ID as a person or a script quotes it: exactly 36 characters of hyphenated hex, any case.
// Braces, spaces around it or anything after it are no ID.
std::optional<QUuid> taskIdFromText(const QString& text);
// The ID as it is shown and written: upper-case hyphenated hex.
QString taskIdText(const QUuid& id);

// The monitor's settings, saved under "talvorn.tasks.preferences.v1".
struct TaskMonitorPreferences {
    static const QString key;
    static constexpr int maxMinutes = TrackedTask::maxTrackingMinutes;

    int version = 1;
    // The maximum tracking time of tasks that bring none of their own (the exports).
    int maximumMinutes = 60;
    // Records are saved and read back at the next launch.
    bool retainsTasks = false;
    TaskWaitingAwakePolicy waitingAwakePolicy = TaskWaitingAwakePolicy::keepAwake;

    friend bool operator==(const TaskMonitorPreferences&, const TaskMonitorPreferences&) = default;

    bool isValid() const { return version == 1 && maximumMinutes >= 1 && maximumMinutes <= maxMinutes; }
    QJsonObject toJson() const;
    // "waitingAwakePolicy" may be missing (keep awake); the other three are required.
    static std::expected<TaskMonitorPreferences, RecordError> fromJson(const QJsonObject& object);
};

// The saved task list, under "talvorn.tasks.archive.v1".
struct TaskMonitorArchive {
    static const QString key;
    static constexpr qsizetype maxRecords = 128;

    int version = 1;
    QList<TrackedTask> tasks;

    friend bool operator==(const TaskMonitorArchive&, const TaskMonitorArchive&) = default;

    // Version 1, at most 128 records, no id twice, every record valid.
    bool isValid() const;
    QJsonObject toJson() const;
    static std::expected<TaskMonitorArchive, RecordError> fromJson(const QJsonObject& object);
};

// The tool an export runs in; never saved.
enum class TaskExportSource { images, pdf };

namespace trackedtask {
// "Image Tools" / "PDF Tools", in the reports' notes.
QString toolName(TaskExportSource source);
// "Image Export" / "PDF Export", the task's title.
QString taskTitle(TaskExportSource source);
TrackedTask::Reporter reporter(TaskExportSource source);
} // namespace trackedtask

// Whether the image and PDF tools' exports are tracked as tasks, under "talvorn.tasks.exports.v1".
struct TaskExportPreferences {
    static const QString key;
    static constexpr qsizetype maxStoredBytes = 4096;

    int version = 1;
    bool enabled = false;
    bool keepAwake = false;

    friend bool operator==(const TaskExportPreferences&, const TaskExportPreferences&) = default;

    QJsonObject toJson() const;
    // All three keys required.
    static std::expected<TaskExportPreferences, RecordError> fromJson(const QJsonObject& object);
    // The stored value as the monitor takes it at start: at most 4,096 bytes, decoding, version 1;
    // otherwise nothing (the defaults stay, without a message).
    static std::optional<TaskExportPreferences> fromStored(const QByteArray& data);
};

// The task monitor's failures; each case's message is shown word for word by every caller.
enum class TaskMonitorError { disabled, invalid, full, missing, ended, wrongReporter, unavailable, quitting, cannotResumeAwake };

QString errorDescription(TaskMonitorError error);

} // namespace talvorn
