/*
 * Checks the draft behind the keep-awake session form: typed text and choices go in, and a
 * duration, a button title, a validation message and finally a controller request come out. The
 * first two tests treat the draft as a plain value and hand it a fixed time, so no result depends
 * on the wall clock. The last one sends the draft to a controller built on fakes and reads the
 * outcome back from the controller's running and pending sessions.
 */
#include "TALVORN/power/editor/KeepAwakeSessionDraft.h"

#include "TALVORN/power/keepawake/KeepAwakeController.h"
#include "tests/power/keepawake/PowerTestFixture.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

// One instant serves as both the draft's creation time and the time of validation, so the edges of
// the seven-day range can be hit to the second.
const QDateTime now(QDate(2026, 3, 9), QTime(9, 0), Qt::UTC);

// The same text is read by two rules. The duration tolerates surrounding spaces and needs 1 to
// 10,080 minutes, while the preset takes any whole number but no spaces: " 45 " gives 2700 seconds
// and no preset, and "10081" gives a preset and no duration.
TEST(KeepAwakeSessionDraftTest, minutesReadStrictlyAndTitleTheSession) {
    const struct {
        const char* typed;
        std::optional<double> seconds;
        // Whole hours are shown as hours and the rest as minutes: 60 becomes "1 h", 90 stays "90
        // min". Text without a valid duration leaves the bare title.
        const char* title;
        std::optional<qint64> preset;
    } cases[] = {
        {"30", 1800, "Stay Awake for 30 min", 30},
        {"60", 3600, "Stay Awake for 1 h", 60},
        {"90", 5400, "Stay Awake for 90 min", 90},
        {"10080", 604'800, "Stay Awake for 168 h", 10080},
        {"+45", 2700, "Stay Awake for 45 min", 45},
        {" 45 ", 2700, "Stay Awake for 45 min", std::nullopt},
        {"0", std::nullopt, "Stay Awake", 0},
        {"-5", std::nullopt, "Stay Awake", -5},
        {"10081", std::nullopt, "Stay Awake", 10081},
        {"1.5", std::nullopt, "Stay Awake", std::nullopt},
        {"3O", std::nullopt, "Stay Awake", std::nullopt},
        {"", std::nullopt, "Stay Awake", std::nullopt},
        {"45\n", std::nullopt, "Stay Awake", std::nullopt},
        {"99999999999999999999", std::nullopt, "Stay Awake", std::nullopt},
    };
    for (const auto& [typed, seconds, title, preset] : cases) {
        KeepAwakeSessionDraft draft = KeepAwakeSessionDraft::fresh(now);
        draft.minutesText = QString::fromLatin1(typed);
        EXPECT_EQ(draft.durationSeconds(), seconds) << typed;
        EXPECT_EQ(draft.startTitle(), QString::fromLatin1(title)) << typed;
        EXPECT_EQ(draft.typedMinutes(), preset) << typed;
        // The expected message is derived from the expected duration, so the draft may complain
        // exactly when it yields no seconds.
        EXPECT_EQ(draft.validationMessage(now),
                  seconds ? std::nullopt : std::optional(QStringLiteral("Enter 1 to 10,080 minutes.")))
            << typed;
    }
}

TEST(KeepAwakeSessionDraftTest, eachKindChecksOnlyItsOwnField) {
    KeepAwakeSessionDraft draft = KeepAwakeSessionDraft::fresh(now);
    // The file is chosen first and must survive the changes of kind below, without affecting the
    // checks of the other kinds.
    draft.selectedFile = QUrl::fromLocalFile(QStringLiteral("/tmp/download.part"));
    draft.lengthChoice = KeepAwakeSessionKind::until;
    EXPECT_EQ(draft.validationMessage(now), std::nullopt);
    // An end time equal to now is already too late; it has to lie strictly ahead.
    draft.endTime = now;
    EXPECT_EQ(draft.validationMessage(now), QStringLiteral("Choose a future end time or a duration of up to 7 days."));
    draft.endTime = now.addSecs(604'800);
    EXPECT_EQ(draft.validationMessage(now), std::nullopt) << "exactly seven days";
    draft.endTime = now.addSecs(604'801);
    EXPECT_TRUE(draft.validationMessage(now).has_value());
    // 90,000 seconds after 09:00 is 10:00 on the next day, and the title shows only the time. The
    // British locale pins the 24-hour form.
    draft.endTime = now.addSecs(86'400 + 3600);
    EXPECT_EQ(draft.startTitle(QLocale(QLocale::English, QLocale::UnitedKingdom)), QStringLiteral("Stay Awake until 10:00"));

    draft.lengthChoice = KeepAwakeSessionKind::application;
    EXPECT_EQ(draft.startTitle(), QStringLiteral("Stay Awake"));
    EXPECT_EQ(draft.validationMessage(now), QStringLiteral("Pick an app."));
    draft.selectedApplication = AwakeApplication{{10, now}, QStringLiteral("Editor"), std::nullopt};
    EXPECT_EQ(draft.startTitle(), QStringLiteral("Stay Awake while Editor is open"));
    draft.lengthChoice = KeepAwakeSessionKind::file;
    EXPECT_EQ(draft.startTitle(), QStringLiteral("Stay Awake until it finishes"));
    EXPECT_EQ(draft.validationMessage(now), std::nullopt) << "the file chosen earlier is kept";
    draft.lengthChoice = KeepAwakeSessionKind::process;
    EXPECT_EQ(draft.startTitle(), QStringLiteral("Stay Awake while it runs"));
    EXPECT_EQ(draft.validationMessage(now), QStringLiteral("Pick a task."));

    // Ten characters over the limit, so limitName has to cut the text to 120.
    draft.name = QString(130, QLatin1Char('a'));
    draft.limitName();
    EXPECT_EQ(draft.name.size(), 120);
}

TEST(KeepAwakeSessionDraftTest, startSendsTheKindsRequest) {
    testing::PowerFakes fakes;
    KeepAwakeController controller(KeepAwakeController::Dependencies{
        KeepAwakeSettings(fakes.defaults), fakes.power, std::make_unique<testing::RecordingShortcutRegistry>(), nullptr,
        nullptr, [] { return std::make_unique<testing::ScriptedWatcher>(); }, {}});
    // Enabled before the first start, so that the sessions counted below can come about.
    controller.setEnabled(true);
    KeepAwakeSessionDraft draft = KeepAwakeSessionDraft::fresh(fakes.clock->wallNow());
    // The spaces are accepted here too: 45 × 60 gives the 2700 seconds between start and end.
    draft.minutesText = QStringLiteral(" 45 ");
    draft.name = QStringLiteral("Backup");
    draft.start(controller);
    ASSERT_EQ(controller.sessions().size(), 1);
    EXPECT_EQ(controller.sessions().first().startedAt.secsTo(*controller.sessions().first().endsAt), 2700);
    EXPECT_EQ(controller.sessions().first().name, QStringLiteral("Backup"));

    draft.lengthChoice = KeepAwakeSessionKind::file;
    // Still without a file, so start has to refuse by itself instead of passing on an incomplete
    // request.
    draft.start(controller);
    EXPECT_TRUE(controller.pendingSessions().isEmpty()) << "no file, nothing sent";
    draft.selectedFile = QUrl::fromLocalFile(QStringLiteral("/tmp/download.part"));
    draft.start(controller);
    ASSERT_EQ(controller.pendingSessions().size(), 1);
    // The test sets neither value, so 14,400 seconds (four hours) and 120 seconds of inactivity
    // are what a fresh draft supplies for a file.
    EXPECT_EQ(controller.pendingSessions().first().maximumDuration, 14'400);
    EXPECT_EQ(std::get<KeepAwakeCondition::File>(controller.pendingSessions().first().condition.value).inactivity, 120);
}

} // namespace
} // namespace talvorn
