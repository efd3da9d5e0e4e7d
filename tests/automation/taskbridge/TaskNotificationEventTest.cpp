/*
 * Builds notification events from sample tasks and checks their wording, identity and identifier,
 * then checks the JSON form of the notification preferences. The title depends on the task's state
 * and on who reported it, while a flag decides whether the body names the task. Preferences are
 * written out, damaged one key at a time and read back.
 */
#include "TALVORN/automation/taskbridge/TaskNotificationEvent.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using S = TrackedTaskState;
using R = TrackedTask::Reporter;

// Fixes the ID, title and note so that a test varies only what it passes. The detail text is there
// to be searched for in the body, where it must not appear.
TrackedTask task(S state, R reporter = R::shortcut, TrackedTaskKind kind = TrackedTaskKind::codex) {
    TrackedTask t;
    t.id = QUuid::fromString(QStringLiteral("{6f1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d}"));
    t.title = QStringLiteral("Nightly build");
    t.detail = QStringLiteral("secret note");
    t.state = state;
    t.reporter = reporter;
    t.kind = kind;
    return t;
}

TEST(TaskNotificationEventTest, TitlesAndBodiesFollowTheStateAndWhoReported) {
    // The kind is codex in every row, yet only agentLog rows name Codex: a completed task gives
    // "Task Completed" when reported by hand and "Codex Finished Its Turn" from the log. The
    // running and unknown rows pin the "Updated" wording.
    const struct {
        S state;
        R reporter;
        const char* title;
    } cases[] = {{S::waitingForUser, R::shortcut, "Task Needs Your Input"}, {S::completed, R::manual, "Task Completed"},
                 {S::failed, R::terminalCommand, "Task Failed"},           {S::running, R::manual, "Task Updated"},
                 {S::waitingForUser, R::agentLog, "Codex Needs Your Input"}, {S::completed, R::agentLog, "Codex Finished Its Turn"},
                 {S::failed, R::agentLog, "Codex Stopped with an Error"},  {S::unknown, R::agentLog, "Codex Updated"}};
    for (const auto& c : cases)
        EXPECT_EQ(TaskNotificationEvent::make(task(c.state, c.reporter), false).title, QString::fromLatin1(c.title)) << c.title;
    const TaskNotificationEvent plain = TaskNotificationEvent::make(task(S::waitingForUser), false);
    EXPECT_EQ(plain.body, QStringLiteral("Open Task Monitor to review the latest report."));
    const TaskNotificationEvent named = TaskNotificationEvent::make(task(S::waitingForUser), true);
    EXPECT_EQ(named.body, QStringLiteral("Nightly build. Open Task Monitor to review the latest report."));
    EXPECT_EQ(named.title, plain.title);
    EXPECT_FALSE(named.body.contains(QStringLiteral("secret"))) << "the note is never shown";
    EXPECT_NE(plain, TaskNotificationEvent::make(task(S::waitingForUser), false)) << "every event has its own revision";
    // The ID was given in lower case with braces; the identifier carries it in upper case without
    // them.
    EXPECT_EQ(plain.identifier(), QStringLiteral("talvorn.task.6F1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"));
}

TEST(TaskNotificationEventTest, PreferencesNeedAllSixKeys) {
    TaskNotificationPreferences preferences;
    preferences.enabled = true;
    preferences.includesTaskNames = true;
    EXPECT_EQ(TaskNotificationPreferences::fromJson(preferences.toJson()), preferences);
    for (const char* key : {"version", "enabled", "waitingForUser", "completed", "failed", "includesTaskNames"}) {
        // Starts from a complete object each time, so the one removed key is the cause of the
        // refusal. A missing key is not filled in with its default.
        QJsonObject object = QJsonDocument::fromJson(preferences.toJson()).object();
        object.remove(QLatin1String(key));
        EXPECT_EQ(TaskNotificationPreferences::fromJson(QJsonDocument(object).toJson()), std::nullopt) << key;
    }
    // failed was left at its default, so this also pins that default as on. Cancelled has no key
    // among the six.
    EXPECT_TRUE(preferences.announces(S::failed));
    EXPECT_FALSE(preferences.announces(S::cancelled));
    preferences.completed = false;
    EXPECT_FALSE(preferences.announces(S::completed));
}

} // namespace
} // namespace talvorn
