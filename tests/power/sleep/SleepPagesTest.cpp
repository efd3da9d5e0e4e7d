/*
 * Drives the sleep pages and the application model's sleep parts over prepared diaries and checks
 * the texts, figures and exports they show. The page tests store a journal first and make the
 * controller after it, so that it starts from those events; the views refer to that controller and
 * are gone before TearDown drops it. After a change a test turns the event loop with settle() or
 * waits for a result, because the pages may redraw on a later turn.
 */
#include "TALVORN/shell/tools/ToolDependencies.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2Empty.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/kit/V3Page.h"
#include "TALVORN/shell/mainwindow/NavigationRouter.h"
#include "TALVORN/shell/settings/BackgroundActivitySettings.h"
#include "TALVORN/power/pages/KeepAwakePageV2.h"
#include "TALVORN/power/pages/SleepSummary.h"
#include "TALVORN/power/sleep/SleepDiagnosticsView.h"
#include "TALVORN/power/sleep/SleepDiaryText.h"
#include "TALVORN/power/sleep/SleepHistoryView.h"
#include "platform/testing/FakePower.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeKeepAwake.h"
#include "platform/testing/FakeProcessExits.h"
#include "platform/testing/FakeSystemReadings.h"
#include "tests/shell/entry/scenes/SceneTestModel.h"
#include "tests/kit/KitShots.h"
#include "tests/power/sleep/SleepDiaryFixture.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using Kind = SleepDiagnosticEvent::Kind;

// Turns the event loop ten times for at least a millisecond each, so queued redraws and deferred
// deletions are handled even when one sets off the next.
void settle() {
    for (int turn = 0; turn < 10; ++turn)
        QTest::qWait(1);
}

// Follows the order in which findChildren walks the widget tree, which is what the tests compare
// positions in. isVisibleTo asks whether a text would show if root did, so the view itself need
// not be shown.
QStringList texts(QWidget& root) {
    QStringList found;
    for (const KitText* text : root.findChildren<KitText*>())
        if (text->isVisibleTo(&root))
            found.append(text->text());
    return found;
}

// Takes the first visible match, or null when there is none. A redraw can replace the widget, so
// tests look it up again after settle() instead of keeping the pointer.
template <typename T> T* named(QWidget& root, const QString& name) {
    // Replaced content is hidden at once and deleted a turn later.
    for (T* child : root.findChildren<T*>(name))
        if (child->isVisibleTo(&root))
            return child;
    return nullptr;
}

void shoot(QWidget& view, const QString& name, int height = 1100) {
    view.resize(900, height);
    view.show();
    KitEnvironment::setAppearance(&view, testing::lightAppearance());
    settle();
    testing::writeShot(view, name);
}

// A diary on fakes with events at wall times in Berlin, and the time of reading moved to "now".
class SleepPages : public ::testing::Test {
protected:
    testing::SleepDiaryFakes fakes;
    std::unique_ptr<SleepDiagnosticsController> diary;

    void SetUp() override {
        fakes.clock = berlin("2026-05-10T12:00:00");
        fakes.battery.reset();
    }
    void TearDown() override {
        diary.reset();
        settle();
    }
    QDateTime berlin(const QString& text) const {
        QDateTime time = QDateTime::fromString(text, Qt::ISODate);
        // setTimeZone keeps the wall time and changes only the zone, so 2026-05-10T12:00:00
        // becomes noon in Berlin, and toUTC() gives 10:00. The text must therefore carry no
        // offset.
        time.setTimeZone(fakes.zone);
        return time.toUTC();
    }
    // Stores a diary whose events stand at the given Berlin times, then makes the controller over it.
    void seed(const QList<std::tuple<Kind, QString, std::optional<qint64>>>& events, bool recording = true) {
        SleepDiagnosticJournal journal;
        journal.recordingEnabled = recording;
        for (const auto& [kind, when, battery] : events) {
            SleepDiagnosticEvent event;
            event.id = QUuid::createUuid();
            event.date = SleepDiagnosticEvent::dateFrom(berlin(when));
            event.kind = kind;
            event.detail = SleepDiaryText::kindTitle(kind) + QStringLiteral(" noted by the test.");
            event.batteryPercentage = battery;
            if (battery) {
                // A seeded reading is 30 seconds older than its event and taken on battery power;
                // an event without a percentage gets neither value.
                event.batteryMeasuredAt = event.date - 30;
                event.isExternalPower = false;
            }
            journal.events.append(event);
        }
        // The journal is stored and Keep Awake switched off before the controller is made, so it
        // starts from the seeded events. Even with recordingEnabled set, recording does not run
        // until a test turns Keep Awake on.
        fakes.defaults->setValue(QString(SleepDiagnosticsController::storageKey), journal.toJson());
        fakes.awake.controller->setEnabled(false);
        diary = fakes.make();
    }
};

TEST_F(SleepPages, theHistoryPageOpensOnLastNightWithItsFiguresAndListsTheNewestFirst) {
    seed({{Kind::recordingStarted, "2026-05-09T21:00:00", {}},
          {Kind::sleepRequested, "2026-05-09T23:00:00", 80},
          {Kind::battery, "2026-05-10T03:00:00", 77},
          {Kind::woke, "2026-05-10T07:05:00", 74}});
    SleepHistoryView view(*diary);
    EXPECT_EQ(view.period(), SleepDiagnosticPeriod::lastNight);
    // From 23:00 to 07:05 is 8 h 5 min asleep with one wake, and from 80 to 74 percent is a change
    // of -6. The reading of 77 in between does not alter that, and without a session nothing
    // counts as kept awake.
    EXPECT_EQ(view.figures(), (QList<SleepFigure>{{"sun.max.fill", "1", "Wake"},
                                                  {"moon.zzz.fill", "8 h 5 min", "Asleep"},
                                                  {"cup.and.saucer.fill", "0 min", "Kept awake"},
                                                  {"battery.50", "-6 %", "Battery"}}));
    ASSERT_EQ(view.listedEvents().size(), 3) << "battery observations are not listed";
    const QStringList shown = texts(view);
    EXPECT_LT(shown.indexOf("Computer woke"), shown.indexOf("Sleep requested")) << "newest first";
    EXPECT_TRUE(shown.contains("Battery 74 % \u00B7 on battery"));
    EXPECT_TRUE(
        shown.contains(QStringLiteral("See which apps are asking the system to stay awake right now.")));
    shoot(view, QStringLiteral("sleep-history"));
}

TEST_F(SleepPages, theHistoryPageShowsTheEmptyStateTheSwitchAsksForAndStillExportsBatteryOnlyPeriods) {
    // The one battery observation is not listed, so the page shows its empty state, yet it can be
    // exported: the file below holds an array of one.
    seed({{Kind::battery, "2026-05-10T03:00:00", 77}}, false);
    SleepHistoryView view(*diary);
    auto* empty = named<V2Empty>(view, "eventsEmpty");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->textView()->text(),
              "Turn on the sleep diary to start. It only notes what happens from now on.");
    auto* exportButton = named<QAbstractButton>(view, "exportButton");
    ASSERT_TRUE(exportButton && exportButton->isEnabled());
    const QString path = testing::temporaryFolder() + QStringLiteral("/history.json");
    QString proposed;
    view.setChooseExport([&](QWidget*, const QString& name) {
        proposed = name;
        return path;
    });
    view.exportPeriod();
    EXPECT_EQ(proposed, "TALVORN-sleep-history.json");
    EXPECT_EQ(view.transferMessage(), "Exported.");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(file.readAll()).array().size(), 1);

    // The folder does not exist, so writing fails. Only the start of the message is compared, as
    // the rest may depend on the system.
    view.setChooseExport(
        [](QWidget*, const QString&) { return QStringLiteral("/nonexistent/folder/x.json"); });
    view.exportPeriod();
    EXPECT_TRUE(view.transferMessage()->startsWith("Export failed: "));

    // Keep Awake is still off from seed(), so the switch is now on without a recording running,
    // and the empty text has to change all the same.
    diary->setRecording(true);
    settle();
    EXPECT_EQ(named<V2Empty>(view, "eventsEmpty")->textView()->text(),
              "No sleeps, wakes or Keep Awake in this period yet.")
        << "the text follows the switch, not whether recording runs";
}

TEST_F(SleepPages, theHistoryListShowsTheLast120EventsAndTimesAloneOnlyForToday) {
    QList<std::tuple<Kind, QString, std::optional<qint64>>> many;
    // The events run from 08:00:00 to 08:21:30, ten seconds apart, and are 10 more than the list
    // shows. Their texts have no offset, so seed() reads them as Berlin time whatever the zone of
    // the machine.
    for (int index = 0; index < 130; ++index)
        many.append({Kind::clockChanged,
                     QDateTime(QDate(2026, 5, 10), QTime(8, 0)).addSecs(index * 10).toString(Qt::ISODate),
                     {}});
    seed(many);
    SleepHistoryView view(*diary);
    EXPECT_EQ(view.findChildren<QWidget*>("eventRow").size(), 120);
    EXPECT_TRUE(named<KitText>(view, "eventTime")->text().contains("2026"));
    view.setPeriod(SleepDiagnosticPeriod::today);
    settle();
    EXPECT_FALSE(named<KitText>(view, "eventTime")->text().contains("2026"));
}

TEST_F(SleepPages, blockersAreCheckedFromThePagesOnlyWhileKeepAwakeIsOn) {
    seed({});
    SleepHistoryView history(*diary);
    SleepDiagnosticsView diagnostics(*diary);
    EXPECT_FALSE(named<QAbstractButton>(history, "checkNow")->isEnabled());
    EXPECT_FALSE(named<QAbstractButton>(diagnostics, "refreshButton")->isEnabled());
    fakes.awake.controller->setEnabled(true);
    settle();
    ASSERT_TRUE(named<QAbstractButton>(history, "checkNow")->isEnabled());
    named<QAbstractButton>(history, "checkNow")->click();
    // The answer can come later than the click. The measuring time is set by an empty answer too,
    // so it can be waited for where the list of blockers could not.
    ASSERT_TRUE(testing::waitUntil([&] { return diary->blockersMeasuredAt().has_value(); }));
    settle();
    ASSERT_NE(named<V2Empty>(history, "noBlockers"), nullptr);
    EXPECT_EQ(named<V2Empty>(history, "noBlockers")->textView()->text(),
              "Nothing is holding your computer awake. It can sleep normally.");
    EXPECT_TRUE(named<KitText>(history, "checkedText")->text().startsWith("Checked "));
    EXPECT_EQ(named<KitText>(diagnostics, "noBlockers")->text(),
              "The system reported no active assertions in this snapshot.");

    // Process 42 holds one assertion of type sleep with an empty reason. The first check has
    // already set the measuring time, so the wait below looks at the list instead.
    fakes.assertions->setHolders({{42, {{1, QStringLiteral("sleep"), QString()}}}});
    named<QAbstractButton>(history, "checkButton")->click();
    ASSERT_TRUE(testing::waitUntil([&] { return !diary->blockers().isEmpty(); }));
    settle();
    const QStringList shown = texts(history);
    EXPECT_EQ(shown.count("sleep"), 2) << "an empty reason shows the type as subtitle and as trailing text";
}

// Pressing "Check Now" far down the page redraws the blockers; the page stays where the user is.
TEST_F(SleepPages, checkingBlockersKeepsThePageWhereItWas) {
    QList<std::tuple<Kind, QString, std::optional<qint64>>> many;
    // Forty rows make the page much taller than the 400 pixel scroll area, which puts the button
    // out of view at first.
    for (int index = 0; index < 40; ++index)
        many.append({Kind::clockChanged,
                     QDateTime(QDate(2026, 5, 10), QTime(8, 0)).addSecs(index * 10).toString(Qt::ISODate),
                     {}});
    seed(many);
    fakes.awake.controller->setEnabled(true);
    QScrollArea area;
    area.setWidgetResizable(true);
    auto* view = new SleepHistoryView(*diary);
    area.setWidget(view);
    area.resize(700, 400);
    area.show();
    area.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&area));
    settle();
    auto* checkNow = named<QAbstractButton>(*view, "checkNow");
    ASSERT_TRUE(checkNow && checkNow->isEnabled());
    area.ensureWidgetVisible(checkNow);
    // When a focused button is hidden, disabled or deleted, Qt passes the focus on, and a scroll
    // area scrolls to the widget that receives it this way. A redraw that loses the button would
    // so make the page jump. The widget holds the focus only in an active window, hence the wait
    // above.
    checkNow->setFocus();
    settle();
    // Read after the focus change has settled, so that later movement comes from the check. The
    // bound of 200 keeps the final comparison from passing on a page that never scrolled.
    const int scrolled = area.verticalScrollBar()->value();
    ASSERT_GT(scrolled, 200) << "the button is well below the top";
    QTest::keyClick(checkNow, Qt::Key_Space);
    ASSERT_TRUE(testing::waitUntil([&] { return diary->blockersMeasuredAt().has_value(); }));
    settle();
    EXPECT_EQ(area.verticalScrollBar()->value(), scrolled);
}

TEST_F(SleepPages, theDiagnosticsPageSummarisesThePeriodAndExportsOldestFirst) {
    seed(
        {{Kind::sessionStarted, "2026-05-10T10:30:00", 90}, {Kind::sessionEnded, "2026-05-10T10:31:59", 90}});
    // The ended session needs its identifier.
    SleepDiagnosticJournal journal = diary->journal();
    // seed() sets no session identifier, and the two events need the same one to count as one
    // session. The change is made to a copy, so it has to be stored and the controller made anew
    // to read it.
    journal.events[0].sessionID = journal.events[1].sessionID = QUuid::createUuid();
    fakes.defaults->setValue(QString(SleepDiagnosticsController::storageKey), journal.toJson());
    diary = fakes.make();
    SleepDiagnosticsView view(*diary);
    EXPECT_EQ(view.period(), SleepDiagnosticPeriod::today);
    const QStringList lines = view.summaryLines();
    ASSERT_EQ(lines.size(), 4);
    // From 10:30:00 to 10:31:59 is 119 seconds, which shows as 1 minute because the rest is cut
    // off, not rounded. Both readings are 90, so the change further down is +0.
    EXPECT_EQ(lines[0], "0 recorded wakes \u00B7 1 minutes of completed Keep Awake sessions");
    EXPECT_EQ(lines[1], "0 minutes between paired sleep requests and wakes");
    EXPECT_EQ(lines[2], "Battery change between recorded observations: +0 percentage points");
    const QStringList shown = texts(view);
    EXPECT_LT(shown.indexOf("Session ended"), shown.indexOf("Session started"));
    EXPECT_EQ(view.findChildren<KitText*>("batteryLine").size(), 2);

    QByteArray exported;
    const QString path = testing::temporaryFolder() + QStringLiteral("/diagnostics.json");
    view.setChooseExport([&](QWidget*, const QString& name) {
        EXPECT_EQ(name, "TALVORN-sleep-diagnostics.json");
        return path;
    });
    view.exportPeriod();
    EXPECT_EQ(view.transferMessage(), "Diagnostic events exported.");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonArray array = QJsonDocument::fromJson(file.readAll()).array();
    ASSERT_EQ(array.size(), 2);
    EXPECT_EQ(array[0].toObject()[QStringLiteral("kind")].toString(), "sessionStarted");
    shoot(view, QStringLiteral("sleep-diagnostics"), 1300);

    // 10:30 lies outside last night, so the same journal now gives an empty period with no battery
    // line and nothing to export.
    view.setPeriod(SleepDiagnosticPeriod::lastNight);
    settle();
    EXPECT_EQ(view.summaryLines().size(), 3) << "no battery line without values";
    EXPECT_NE(named<QWidget>(view, "noEvents"), nullptr);
    EXPECT_FALSE(named<QAbstractButton>(view, "exportButton")->isEnabled());
}

TEST_F(SleepPages, anUnreadableDiaryOffersOnlyRecoveryOnBothPages) {
    fakes.defaults->setValue(QString(SleepDiagnosticsController::storageKey), QByteArray("broken"));
    diary = fakes.make();
    SleepDiagnosticsView diagnostics(*diary);
    SleepHistoryView history(*diary);
    // findChild, unlike named(), also finds hidden widgets, so this shows that the toggle does not
    // exist during recovery, not merely that it is hidden.
    EXPECT_EQ(diagnostics.findChild<QCheckBox*>("recordToggle"), nullptr);
    EXPECT_NE(named<QWidget>(diagnostics, "recoveryNotice"), nullptr);
    EXPECT_FALSE(named<QAbstractButton>(diagnostics, "clearButton")->isEnabled());
    EXPECT_FALSE(named<QWidget>(history, "diarySwitch")->isEnabled());
    // This click only opens the question. The diary starts afresh when the confirming button is
    // pressed, and then the toggle is there, unchecked.
    named<QAbstractButton>(history, "startFresh")->click();
    ASSERT_NE(history.confirmation(), nullptr);
    EXPECT_EQ(history.confirmation()->text(), "Start with empty sleep history?");
    history.confirmation()->findChild<QAbstractButton*>("confirmAction")->click();
    settle();
    EXPECT_FALSE(diary->needsRecovery());
    EXPECT_NE(diagnostics.findChild<QCheckBox*>("recordToggle"), nullptr);
    EXPECT_FALSE(diagnostics.findChild<QCheckBox*>("recordToggle")->isChecked());
    EXPECT_TRUE(named<QWidget>(history, "diarySwitch")->isEnabled());
}

// The diary inside the application model: the Keep Awake page's section and sheet, the menu's
// section and the Background tab's switch.
struct SleepInTheModel : ::testing::Test {
    // Puts a fake power part in place of the platform's own. The event and assertion fakes have to
    // be added before the move, which hands the whole part over.
    testing::SceneTestModel app{std::nullopt, {}, [](platform::Platform& platform) {
                                    platform::Power power = platform::fakePower();
                                    power.diaryEvents = std::make_unique<platform::FakePowerEvents>();
                                    power.assertions = std::make_shared<platform::FakePowerAssertions>();
                                    platform.power = std::make_unique<platform::Power>(std::move(power));
                                }};
    NavigationRouter router;

    void SetUp() override {
        app.model->setModuleEnabled(TalvornModule::awake, true);
        settle();
    }
    // Dereferences without a check, so it relies on the model having a diary once SetUp has
    // switched the awake module on.
    SleepDiagnosticsController& sleep() { return *app.model->sleepDiagnostics(); }
};

TEST_F(SleepInTheModel, theKeepAwakePageSummarisesTheDiaryAndOpensItsHistory) {
    ASSERT_NE(app.model->sleepDiagnostics(), nullptr);
    KeepAwakePageV2 page(powerPageDependencies(*app.model, router));
    auto* summary = page.findChild<SleepSummary*>();
    ASSERT_NE(summary, nullptr);
    auto* turnOn = named<QAbstractButton>(page, "turnOnDiary");
    ASSERT_NE(turnOn, nullptr);
    turnOn->click();
    settle();
    EXPECT_TRUE(sleep().isRecording());
    EXPECT_EQ(sleep().journal().events.first().kind, Kind::recordingStarted);
    // Looked up again, since turning the diary on can replace the section and leave the earlier
    // pointer dangling.
    summary = page.findChild<SleepSummary*>();
    QStringList values;
    for (const auto& figure : summary->figures())
        values.append(figure.value);
    // With nothing but the start of the recording there is no sleep to report, so three figures
    // show a dash. The time asleep stands at index 2 here, while the history page has it at index
    // 1.
    EXPECT_EQ(values, (QStringList{"\u2014", "\u2014", "0 min", "\u2014"}));
    EXPECT_TRUE(page.sections().contains(V3SectionItem{"history", "Sleep history", "moon.stars", true}));

    page.resize(980, 1400);
    page.show();
    KitEnvironment::setAppearance(&page, testing::lightAppearance());
    settle();
    if (auto* section = page.findChild<QWidget*>("sleepSummary"))
        testing::writeShot(*section->parentWidget(), QStringLiteral("keep-awake-sleep-summary"));

    // The router carries the request and the page takes it: it opens the history sheet and clears
    // the section, so no request stays pending.
    router.showSection(PageSection::awakeSleep);
    settle();
    EXPECT_EQ(page.sheet(), KeepAwakePageV2::historySheet);
    EXPECT_EQ(router.section(), std::nullopt);
    EXPECT_NE(page.findChild<SleepHistoryView*>(), nullptr);
}

TEST_F(SleepInTheModel, theSummaryCountsOnlyLastNightsPartOfASleep) {
    // The day comes from the model's clock and zone, not from a fixed date, so the sleep falls on
    // yesterday whenever the test runs.
    const QDateTime now = sleep().now().toTimeZone(sleep().timeZone());
    const QDateTime yesterday17 = QDateTime(now.date().addDays(-1), QTime(17, 0), sleep().timeZone());
    SleepDiagnosticJournal journal;
    journal.recordingEnabled = true;
    journal.events = {SleepDiagnosticEvent{QUuid::createUuid(),
                                           SleepDiagnosticEvent::dateFrom(yesterday17),
                                           Kind::sleepRequested,
                                           QStringLiteral("x"),
                                           {},
                                           80,
                                           {},
                                           {}},
                      SleepDiagnosticEvent{QUuid::createUuid(),
                                           SleepDiagnosticEvent::dateFrom(yesterday17.addSecs(7200)),
                                           Kind::woke,
                                           QStringLiteral("x"),
                                           {},
                                           74,
                                           {},
                                           {}}};
    app.defaults->setValue(QString(SleepDiagnosticsController::storageKey), journal.toJson());
    // A second controller reads the journal just stored, because the model's own one was made
    // before it was written.
    SleepDiagnosticsController diary(
        {app.defaults, *app.model->keepAwakeController(), {}, nullptr, {}, false, {}, {}});
    const auto figures = SleepSummary(diary).figures();
    ASSERT_EQ(figures.size(), 4);
    // The sleep lasts from 17:00 to 19:00, but last night begins at 18:00, so one of the two hours
    // counts. The battery value of 80 from 17:00 drops out, and 74 alone gives no change.
    EXPECT_EQ(figures[2].value, "1 h 0 min");
    EXPECT_EQ(figures[3].value, "\u2014") << "the value from before 18:00 is not last night's";
}

TEST_F(SleepInTheModel, theBackgroundSwitchFollowsAndChangesTheRecording) {
    BackgroundActivitySettings tab(*app.model);
    ASSERT_NE(tab.sleepHistoryRow(), nullptr);
    EXPECT_EQ(tab.sleepHistoryRow()->titleText()->text(), "Sleep history");
    EXPECT_FALSE(tab.sleepHistoryRow()->isChecked());
    // The test sets the state and sends the signal itself, in place of a user's click.
    tab.sleepHistoryRow()->setChecked(true);
    emit tab.sleepHistoryRow()->toggled(true);
    EXPECT_TRUE(sleep().isRecording());
    EXPECT_TRUE(tab.sleepHistoryRow()->isChecked());
    // Switching the module off stops the recording, and the row follows that instead of the choice
    // made above.
    app.model->setModuleEnabled(TalvornModule::awake, false);
    settle();
    EXPECT_FALSE(tab.sleepHistoryRow()->isChecked()) << "it shows whether recording runs";
}

} // namespace
} // namespace talvorn
