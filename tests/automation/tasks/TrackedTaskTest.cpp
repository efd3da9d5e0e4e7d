#include "TALVORN/automation/tasks/TrackedTask.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <functional>
#include <tuple>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

QString repeated(const QString& unit, int count) {
    QString text;
    for (int n = 0; n < count; ++n)
        text += unit;
    return text;
}

TrackedTask task(QString title = QStringLiteral("Nightly build")) {
    TrackedTask t;
    t.id = QUuid::fromString(QStringLiteral("6f1c2b9e-1d2a-4c3b-9e8f-0a1b2c3d4e5f"));
    t.title = std::move(title);
    t.kind = TrackedTaskKind::build;
    t.reporter = TrackedTask::Reporter::shortcut;
    t.startedAt = QDateTime(QDate(2026, 12, 29), QTime(1, 0), Qt::UTC);
    t.deadline = t.startedAt.addSecs(3600);
    t.updatedAt = t.startedAt.addSecs(5);
    t.state = TrackedTaskState::running;
    t.detail = QStringLiteral("Linking");
    return t;
}

TEST(TrackedTask, BoundedTextCountsCharactersBytesAndControls) {
    const QString flag = QStringLiteral("\U0001F1EB\U0001F1F7"); // one character, 8 bytes
    const struct {
        QString text;
        int limit;
        std::optional<QString> result;
    } cases[] = {
        {repeated(QStringLiteral("a"), 120), 120, repeated(QStringLiteral("a"), 120)},
        {repeated(QStringLiteral("a"), 121), 120, std::nullopt},
        {repeated(QStringLiteral("e\u0301"), 120), 120, repeated(QStringLiteral("e\u0301"), 120)},
        {repeated(flag, 60), 120, repeated(flag, 60)},
        {repeated(flag, 120), 120, std::nullopt}, // 960 bytes is more than 480
        {QStringLiteral("\U0001F468\u200D\U0001F4BB"), 120, std::nullopt},
        {QStringLiteral("  words  "), 120, QStringLiteral("words")},
        {QStringLiteral("two\nlines"), 512, std::nullopt},
        {QStringLiteral("a note\n"), 512, QStringLiteral("a note")},
        {QStringLiteral("tab\tinside"), 512, std::nullopt},
        {QStringLiteral("\u2028 "), 512, QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(boundedTrimmedText(c.text, c.limit), c.result) << c.text.left(12).toStdString();
}

TEST(TrackedTask, ValidityHoldsTheLimitsOfTitlesNotesDeadlinesAndOutcomes) {
    EXPECT_TRUE(task().isValid());
    const struct {
        const char* why;
        std::function<void(TrackedTask&)> change;
        bool valid;
    } cases[] = {
        {"title untrimmed", [](TrackedTask& t) { t.title = QStringLiteral(" Build "); }, false},
        {"title empty", [](TrackedTask& t) { t.title.clear(); }, false},
        {"note with a line break", [](TrackedTask& t) { t.detail = QStringLiteral("a\nb"); }, false},
        {"note empty", [](TrackedTask& t) { t.detail.clear(); }, true},
        {"deadline at the start", [](TrackedTask& t) { t.deadline = t.startedAt; }, false},
        {"deadline 7 days on", [](TrackedTask& t) { t.deadline = t.startedAt.addSecs(604800); }, true},
        {"deadline a second past 7 days", [](TrackedTask& t) { t.deadline = t.startedAt.addSecs(604801); }, false},
        {"no update time", [](TrackedTask& t) { t.updatedAt = QDateTime(); }, false},
        {"outcome still tracked", [](TrackedTask& t) { t.state = TrackedTaskState::completed; }, false},
        {"outcome ended",
         [](TrackedTask& t) {
             t.state = TrackedTaskState::failed;
             t.trackingEnded = true;
         },
         true},
        {"unknown ended",
         [](TrackedTask& t) {
             t.state = TrackedTaskState::unknown;
             t.trackingEnded = true;
         },
         true},
    };
    for (const auto& c : cases) {
        TrackedTask t = task();
        c.change(t);
        EXPECT_EQ(t.isValid(), c.valid) << c.why;
    }
}

TEST(TrackedTask, RecordsRoundTripAndAnUnknownValueOrMissingKeyIsUnreadable) {
    const TrackedTask original = task();
    const QJsonObject json = original.toJson();
    EXPECT_EQ(json.value(QStringLiteral("id")).toString(), QStringLiteral("6F1C2B9E-1D2A-4C3B-9E8F-0A1B2C3D4E5F"))
        << "written upper-case";
    EXPECT_EQ(json.value(QStringLiteral("kind")).toString(), QStringLiteral("build"));
    EXPECT_EQ(TrackedTask::fromJson(json), original);

    QJsonObject lower = json;
    lower.insert(QStringLiteral("id"), QStringLiteral("6f1c2b9e-1d2a-4c3b-9e8f-0a1b2c3d4e5f"));
    lower.insert(QStringLiteral("extra"), 1);
    EXPECT_EQ(TrackedTask::fromJson(lower), original) << "any case read, other keys ignored";
    for (const char* key : {"id", "title", "kind", "reporter", "startedAt", "deadline", "updatedAt", "state", "detail",
                            "trackingEnded", "requestedAwake"}) {
        QJsonObject missing = json;
        missing.remove(QLatin1String(key));
        EXPECT_FALSE(TrackedTask::fromJson(missing)) << key;
    }
    QJsonObject shortened = json;
    shortened.insert(QStringLiteral("state"), QStringLiteral("waiting"));
    EXPECT_FALSE(TrackedTask::fromJson(shortened)) << "nothing is guessed";
    QJsonObject wrongType = json;
    wrongType.insert(QStringLiteral("trackingEnded"), 0);
    EXPECT_FALSE(TrackedTask::fromJson(wrongType));

    TrackedTask exported = original;
    exported.kind = TrackedTaskKind::exportJob;
    EXPECT_EQ(exported.toJson().value(QStringLiteral("kind")).toString(), QStringLiteral("export"));
    EXPECT_EQ(TrackedTask::reporterText(TrackedTask::Reporter::shortcut), QStringLiteral("Reported by a script"));
    EXPECT_EQ(trackedtask::title(TrackedTaskState::waitingForUser), QStringLiteral("Waiting for User"));
    EXPECT_EQ(trackedtask::allKinds().size(), 7);
    EXPECT_EQ(trackedtask::allKinds()[5], TrackedTaskKind::claudeCode) << "the table's order";
}

TEST(TrackedTask, TaskIdsAreParsedStrictly) {
    const QUuid id = task().id;
    EXPECT_EQ(taskIdFromText(QStringLiteral("6F1C2B9E-1D2A-4C3B-9E8F-0A1B2C3D4E5F")), id);
    EXPECT_EQ(taskIdFromText(QStringLiteral("6f1c2b9e-1d2a-4c3b-9e8f-0a1b2c3d4e5f")), id);
    for (const char* text : {" 6F1C2B9E-1D2A-4C3B-9E8F-0A1B2C3D4E5F", "{6F1C2B9E-1D2A-4C3B-9E8F-0A1B2C3D4E5F}",
                             "6F1C2B9E-1D2A-4C3B-9E8F-0A1B2C3D4E5F junk", "6F1C2B9E1D2A4C3B9E8F0A1B2C3D4E5F",
                             "6F1C2B9E-1D2A-4C3B-9E8F-0A1B2C3D4E5G", "6F1C2B9E+1D2A-4C3B-9E8F-0A1B2C3D4E5F", ""})
        EXPECT_FALSE(taskIdFromText(QString::fromLatin1(text))) << text;
    EXPECT_EQ(taskIdText(id), QStringLiteral("6F1C2B9E-1D2A-4C3B-9E8F-0A1B2C3D4E5F"));
}

TEST(TrackedTask, PreferencesArchiveAndExportSettingsFollowTheirRules) {
    auto preferences = TaskMonitorPreferences::fromJson(
        QJsonObject{{QStringLiteral("version"), 1}, {QStringLiteral("maximumMinutes"), 90}, {QStringLiteral("retainsTasks"), true}});
    ASSERT_TRUE(preferences);
    EXPECT_EQ(preferences->waitingAwakePolicy, TaskWaitingAwakePolicy::keepAwake) << "absent: keep awake";
    EXPECT_TRUE(preferences->isValid());
    EXPECT_EQ(TaskMonitorPreferences::fromJson(preferences->toJson()), *preferences);
    for (const auto& [minutes, version, valid] : {std::tuple{0, 1, false}, {10081, 1, false}, {10080, 1, true}, {60, 2, false}}) {
        TaskMonitorPreferences p;
        p.maximumMinutes = minutes;
        p.version = version;
        EXPECT_EQ(p.isValid(), valid) << minutes << " " << version;
    }
    EXPECT_FALSE(TaskMonitorPreferences::fromJson(QJsonObject{{QStringLiteral("version"), 1},
                                                              {QStringLiteral("maximumMinutes"), 60.5},
                                                              {QStringLiteral("retainsTasks"), false}}))
        << "minutes are whole";

    TaskMonitorArchive archive;
    for (int n = 0; n < 128; ++n) {
        TrackedTask t = task();
        t.id = QUuid::createUuid();
        archive.tasks.push_back(t);
    }
    EXPECT_TRUE(archive.isValid());
    EXPECT_EQ(TaskMonitorArchive::fromJson(archive.toJson()), archive);
    TaskMonitorArchive tooMany = archive;
    tooMany.tasks.push_back(task());
    EXPECT_FALSE(tooMany.isValid()) << "129 records";
    TaskMonitorArchive twice = archive;
    twice.tasks[1].id = twice.tasks[0].id;
    EXPECT_FALSE(twice.isValid()) << "the same id twice";
    QJsonObject broken = archive.toJson();
    QJsonArray list = broken.value(QStringLiteral("tasks")).toArray();
    QJsonObject bad = list[3].toObject();
    bad.insert(QStringLiteral("reporter"), QStringLiteral("somebody"));
    list[3] = bad;
    broken.insert(QStringLiteral("tasks"), list);
    EXPECT_FALSE(TaskMonitorArchive::fromJson(broken)) << "one unreadable record makes the archive unreadable";

    const TaskExportPreferences on{1, true, true};
    EXPECT_EQ(TaskExportPreferences::fromStored(QJsonDocument(on.toJson()).toJson()), on);
    EXPECT_FALSE(TaskExportPreferences::fromStored(QByteArrayLiteral("{\"version\":2,\"enabled\":true,\"keepAwake\":false}")));
    EXPECT_FALSE(TaskExportPreferences::fromStored(QByteArrayLiteral("{\"version\":1,\"enabled\":true}")));
    QByteArray large = QJsonDocument(on.toJson()).toJson();
    large.insert(1, QByteArray(4096, ' '));
    EXPECT_FALSE(TaskExportPreferences::fromStored(large)) << "over 4,096 bytes is not read";
    EXPECT_EQ(trackedtask::taskTitle(TaskExportSource::pdf), QStringLiteral("PDF Export"));
    EXPECT_EQ(trackedtask::reporter(TaskExportSource::images), TrackedTask::Reporter::imageExport);
    EXPECT_TRUE(errorDescription(TaskMonitorError::invalid).contains(QStringLiteral("1\u2013120")));
}

} // namespace
} // namespace talvorn
