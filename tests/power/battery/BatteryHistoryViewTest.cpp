/*
 * Checks how saved battery readings become plot points, chart labels and observed charging starts,
 * and then drives the real history page against an in-memory archive. The plain tests feed
 * hand-made readings straight to the chart and session helpers. The fixture tests share one
 * settings store, fake clock and archive between the controller and the view, so a test can change
 * the archive and watch the page answer. Most steps need the event loop turned before the page is
 * looked at, because results and redraws arrive through it.
 */
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitPicker.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/power/battery/BatteryController.h"
#include "TALVORN/power/battery/BatteryHistoryChart.h"
#include "TALVORN/power/battery/BatteryHistoryController.h"
#include "TALVORN/power/battery/BatteryHistoryView.h"
#include "TALVORN/power/battery/BatteryObservedSessions.h"
#include "TALVORN/power/battery/BatteryPlotPoint.h"
#include "TALVORN/power/battery/BatterySampling.h"
#include "TALVORN/output/LocalHistoryStore.h"
#include "platform/testing/FakeContinuousClock.h"
#include "tests/power/battery/BatteryExportGolden.h"
#include "tests/power/battery/BatteryTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

// The two segment ids are fixed because the series names expected below are built from their text.
const QUuid segmentA(QStringLiteral("{11111111-1111-4111-8111-111111111111}"));
const QUuid segmentB(QStringLiteral("{22222222-2222-4222-8222-222222222222}"));
const QDateTime start(QDate(2026, 1, 2), QTime(0, 0), Qt::UTC);

AdaptiveColor green() {
    return {QColor(Qt::green), QColor(Qt::green), QColor(Qt::green), QColor(Qt::green)};
}

// Makes a reading that many minutes after start; a negative minute lies before it. Charging
// defaults to a known false, not to unknown, so a test that needs an unknown state must pass
// nullopt.
BatteryHistoryPoint reading(int minute, std::optional<int> percentage, const QUuid& segment = segmentA,
                            std::optional<bool> charging = false) {
    BatterySnapshot s;
    s.capturedAt = start.addSecs(minute * 60);
    s.percentage = percentage;
    s.isCharging = charging;
    return {s, segment};
}

TEST(BatteryPlotPointTest, LinesBreakAtGapsAndSegments) {
    const QList<BatteryHistoryPoint> readings{reading(0, 50), reading(1, 51), reading(2, std::nullopt), reading(3, 53),
                                              reading(4, 54, segmentB), reading(5, 55, segmentB)};
    const QList<BatteryPlotPoint> plot = makeBatteryPlotPoints(readings, BatteryHistoryMetric::charge);
    QStringList series;
    for (const BatteryPlotPoint& p : plot)
        series.append(p.series);
    const QString a = segmentA.toString(QUuid::WithoutBraces).toUpper();
    const QString b = segmentB.toString(QUuid::WithoutBraces).toUpper();
    EXPECT_EQ(series, (QStringList{a + ".1", a + ".1", a + ".2", b + ".3", b + ".3"}));
    // Index 2 in the plot is reading 3, because the reading without a percentage has no plot
    // point.
    EXPECT_EQ(plot[2], (BatteryPlotPoint{readings[3].sample.capturedAt, 53, a + ".2"}));
}

TEST(BatteryPlotPointTest, PowerKeepsTheCurrentsSignAndNeedsBothReadings) {
    BatterySnapshot s;
    s.voltageMillivolts = 12000;
    s.currentMilliamps = -1500;
    // 12000 mV is 12 V and -1500 mA is -1.5 A, which gives -18 W. The minus sign must survive.
    EXPECT_DOUBLE_EQ(*batteryHistoryMetricValue(BatteryHistoryMetric::power, s), -18.0);
    s.voltageMillivolts.reset();
    EXPECT_EQ(batteryHistoryMetricValue(BatteryHistoryMetric::power, s), std::nullopt);
    // The raw value is the text "Battery Power", not the enumerator's name, so "power" must not be
    // taken for it.
    EXPECT_EQ(batteryHistoryMetricFromRawValue(QStringLiteral("Battery Power")), BatteryHistoryMetric::power);
    EXPECT_EQ(batteryHistoryMetricFromRawValue(QStringLiteral("power")), std::nullopt);
}

TEST(BatteryPlotPointTest, TheChartIsThinnedToAboutAThousandPointsKeepingTheLast) {
    struct Case {
        int readings;
        qsizetype drawn;
    };
    // The counts fit a step of readings / 1000 rounded up, with the last reading added when the
    // step misses it. 1001 readings with step 2 take indices 0 to 1000, which is 501 points with
    // the last included. 10000 with step 10 end at 9990, so 1000 points plus the last make 1001.
    // 10001 with step 11 end at 9999, so 910 plus the last make 911.
    for (const Case& c : {Case{1000, 1000}, Case{1001, 501}, Case{10000, 1001}, Case{10001, 911}}) {
        QList<BatteryHistoryPoint> readings;
        for (int i = 0; i < c.readings; ++i)
            readings.append(reading(i, i % 100));
        const BatteryHistoryChart chart(readings, BatteryHistoryMetric::charge, green());
        EXPECT_EQ(chart.plotPoints().size(), c.drawn) << c.readings;
        EXPECT_EQ(chart.plotPoints().last().id, readings.last().sample.capturedAt) << c.readings;
        EXPECT_EQ(chart.symbolSize(), 5);
        // The spoken count is that of the readings given, not of the points left after thinning.
        EXPECT_EQ(chart.accessibilityValue().section(QLatin1Char(' '), 0, 1), QString::number(c.readings) + " observations.");
    }
}

TEST(BatteryPlotPointTest, ChartScaleSymbolsAndAccessibility) {
    // The expected texts hold a formatted number, "62.0", so the test fixes the locale instead of
    // relying on the machine's.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const BatteryHistoryChart two({reading(0, 60), reading(1, 62)}, BatteryHistoryMetric::charge, green());
    // With only two points the symbols are drawn at 30, against 5 on the long charts above.
    EXPECT_EQ(two.symbolSize(), 30);
    EXPECT_EQ(two.yDomain().lower, 0);
    EXPECT_EQ(two.accessibilityLabel(), QStringLiteral("Charge history"));
    EXPECT_EQ(two.accessibilityValue(), QStringLiteral("2 observations. Latest 62.0 %."));

    BatteryHistoryPoint warm = reading(0, 60);
    warm.sample.temperatureCelsius = 30;
    BatteryHistoryPoint warmer = reading(1, 60);
    warmer.sample.temperatureCelsius = 40;
    // The last reading has no temperature. The latest value is taken from that reading alone and
    // doesn't fall back to the 40 degrees before it, so the text says there is no current value
    // while still counting three observations.
    const BatteryHistoryChart heat({warm, warmer, reading(2, 61)}, BatteryHistoryMetric::temperature,
                                   green());
    EXPECT_GT(heat.yDomain().lower, 0); // only the charge scale is pinned to zero
    EXPECT_EQ(heat.accessibilityValue(), QStringLiteral("3 observations. No current value."));
    // A failed EXPECT doesn't leave the test, so this line still runs and later tests don't
    // inherit the US format.
    QLocale::setDefault(QLocale::system());
}

TEST(BatteryObservedSessionsTest, NewestEightStartsFirst) {
    QList<BatteryHistoryPoint> readings{reading(0, 10, segmentA, true), reading(1, 11, segmentA, true),
                                        reading(2, 12, segmentB, true)};
    // A start in a new segment counts even while charging goes on.
    QList<BatteryHistoryPoint> starts = BatteryObservedSessions::chargingStarts(readings);
    // Reading 0 counts as a start because nothing comes before it. Reading 1 only continues that
    // charge, and reading 2 counts for its new segment.
    ASSERT_EQ(starts.size(), 2);
    EXPECT_EQ(starts[0], readings[2]);
    EXPECT_EQ(starts[1], readings[0]);

    readings.clear();
    // Odd readings charge and even ones don't, so each odd reading is a start: ten of them, from 1
    // to 19. The newest eight run from 19 down to 5, and reading 19 holds 40 + 19 = 59 percent.
    for (int i = 0; i < 20; ++i)
        readings.append(reading(i, i % 2 ? 40 + i : std::optional<int>(), segmentA, i % 2 == 1));
    starts = BatteryObservedSessions::chargingStarts(readings);
    ASSERT_EQ(starts.size(), 8);
    EXPECT_EQ(starts.first(), readings[19]);
    EXPECT_EQ(starts.last(), readings[5]);
    EXPECT_EQ(BatteryObservedSessions::startText(starts.first()), QStringLiteral("First observed at 59%"));
    EXPECT_EQ(BatteryObservedSessions::startText(reading(0, std::nullopt)), QStringLiteral("Charge level unavailable"));
}

TEST(BatteryPlotPointTest, TimeLabelsNeverRepeatOneTime) {
    const QDateTime noon = QDateTime(QDate(2026, 1, 2), QTime(12, 0), Qt::LocalTime);
    // Each row defeats one simple format. The first five ticks all lie within the minute 12:00, so
    // hours and minutes alone would repeat. In the second row the first and last ticks are 24
    // hours apart, so a time of day alone would repeat.
    const struct {
        QList<QDateTime> ticks;
        const char* what;
    } cases[] = {
        {{noon, noon.addSecs(10), noon.addSecs(20), noon.addSecs(30), noon.addSecs(40)}, "ticks seconds apart"},
        {{noon, noon.addSecs(6 * 3600), noon.addSecs(12 * 3600), noon.addSecs(18 * 3600), noon.addSecs(24 * 3600)},
         "ticks hours apart across days"},
        {{noon, noon.addSecs(600), noon.addSecs(1200)}, "ticks minutes apart"},
    };
    for (const auto& c : cases) {
        const QStringList labels = BatteryHistoryChart::timeLabels(c.ticks);
        ASSERT_EQ(labels.size(), c.ticks.size()) << c.what;
        // A set drops duplicates, so equal sizes prove that no label occurs twice.
        EXPECT_EQ(QSet<QString>(labels.begin(), labels.end()).size(), labels.size()) << c.what << ": "
                                                                                     << labels.join(" | ").toStdString();
        EXPECT_FALSE(labels.contains(QString())) << c.what;
    }
}

// Stands in for the battery hardware. It answers at once with an empty snapshot, so the readings
// on the page come from the archive.
class NoSampler final : public BatterySampling {
public:
    QFuture<BatterySnapshot> snapshot() override { return testing::readyFuture(BatterySnapshot{}); }
};

// The members are built from top to bottom and destroyed from bottom to top. The controller uses
// the settings, clock and archive, and the view uses the controller, so the view must stay last
// and those three must stay above the controller.
class BatteryHistoryViewTest : public ::testing::Test {
protected:
    BatteryHistoryViewTest() {
        // The page takes its time from this fake clock through setNow, so what falls in the last
        // 1, 7 or 30 days doesn't depend on the day the tests run.
        clock.setWall(QDateTime(QDate(2026, 1, 2), QTime(4, 0), Qt::UTC));
        archive->folders.insert(goldenBookmark, testing::batteryExportGoldenPoints());
        view.setNow([this] { return clock.wallNow(); });
        view.resize(760, 1300);
        view.show();
    }

    // Turns the event loop a fixed four times, since an event handled in one pass may post another
    // for the next. It waits for no condition; work that may take longer needs turnUntil first.
    void settle() {
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    }
    void openGolden() {
        history().open(goldenBookmark, QStringLiteral("/home/me/Battery"), true);
        // An ASSERT in a helper returns only from the helper. If the history never gets ready, the
        // failure is recorded but the calling test goes on.
        ASSERT_TRUE(testing::turnUntil([&] { return history().isReady() && !history().isBusy(); }));
        settle();
    }
    BatteryHistoryController& history() { return controller.history(); }
    // Without an alert this is a null string, so comparing it with a message fails instead of
    // following a null pointer.
    QString alertText() const { return view.alert() ? view.alert()->text() : QString(); }
    // The control of that name the page shows; a menu counts while the button that opens it is shown.
    template <typename T> T* find(const char* name) const {
        // Null has two meanings here: no child of that type and name exists, or it exists but is
        // hidden. Callers use it both to fetch a control and to prove that one isn't offered.
        T* found = view.findChild<T*>(QString::fromLatin1(name));
        if (!found)
            return nullptr;
        // A closed menu is itself hidden, so its parent is asked instead. isVisibleTo looks only
        // at the widgets up to the view.
        const QWidget* shown = qobject_cast<const QMenu*>(found) ? found->parentWidget() : found;
        return shown && shown->isVisibleTo(&view) ? found : nullptr;
    }
    // Triggers the entry without opening the menu. The export tests rely on entry 0 writing CSV
    // and entry 1 writing JSON.
    void runMenu(const char* menu, int action) {
        QMenu* found = find<QMenu>(menu);
        ASSERT_NE(found, nullptr) << menu;
        found->actions().at(action)->trigger();
    }
    static QByteArray golden(const char* name) {
        QFile file(testing::batteryExportFixtures() + QLatin1Char('/') + QLatin1String(name));
        // This has to be an EXPECT, because a fatal ASSERT can't be used in a function that
        // returns a value.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        return file.readAll();
    }
    static QByteArray contents(const QString& path) {
        QFile file(path);
        // A file that can't be opened and an empty file both give an empty array, so a check for
        // non-empty contents also proves that the file exists.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    const QByteArray goldenBookmark = QByteArrayLiteral("golden");
    testing::MemoryBatteryData settings;
    platform::FakeContinuousClock clock;
    // Shared with the controller, so a test can still add folders or make saves fail after the
    // controller is built.
    std::shared_ptr<testing::MemoryArchiving> archive = std::make_shared<testing::MemoryArchiving>();
    BatteryController controller{BatteryController::Dependencies{
        settings, std::make_shared<NoSampler>(), nullptr, clock, [] { return 5000.0; }, {}, nullptr, archive, false,
        {}, nullptr}};
    BatteryHistoryView view{controller, controller.history()};
};

TEST_F(BatteryHistoryViewTest, ExportsWriteTheGoldenFilesAndFailuresSaySo) {
    openGolden();
    ASSERT_EQ(history().displayPoints().size(), 3);
    EXPECT_TRUE(find<KitBorderedButton>("exportSaved")->isEnabled());
    EXPECT_EQ(find<KitText>("folderName")->text(), QStringLiteral("/home/me/Battery"));

    QTemporaryDir dir;
    QStringList proposed;
    QString target;
    // The chooser captures target by reference and reads it when called, so each export goes to
    // the path set just before its menu entry runs.
    view.setChooseExport([&](QWidget*, const QString& name, BatteryHistoryView::ExportFormat) {
        proposed.append(name);
        return target;
    });
    target = dir.filePath(QStringLiteral("saved.csv"));
    runMenu("exportSavedMenu", 0);
    EXPECT_EQ(contents(target), golden("export.csv"));
    target = dir.filePath(QStringLiteral("saved.json"));
    runMenu("exportSavedMenu", 1);
    EXPECT_EQ(contents(target), golden("export.json"));

    // The chosen period holds the same readings.
    view.setDays(1);
    settle();
    EXPECT_EQ(find<KitText>("observationCount")->text(), QStringLiteral("3 observations · %"));
    target = dir.filePath(QStringLiteral("period.json"));
    runMenu("exportPeriodMenu", 1);
    EXPECT_EQ(contents(target), golden("export.json"));
    // Three exports so far: saved CSV, saved JSON and period JSON. Period and saved exports
    // propose the same names. This check must come before the runs below, which call the chooser
    // again and lengthen the list.
    EXPECT_EQ(proposed, (QStringList{"TALVORN-Battery.csv", "TALVORN-Battery.json", "TALVORN-Battery.json"}));
    EXPECT_EQ(view.error(), std::nullopt);

    // A cancelled save panel writes nothing and says nothing; an unwritable place says so.
    target.clear();
    // The cleared target is a null string, which is how the chooser reports a cancelled panel.
    runMenu("exportPeriodMenu", 0);
    EXPECT_EQ(view.error(), std::nullopt);
    // The folder "missing" is never created, so the file can't be opened for writing.
    target = dir.filePath(QStringLiteral("missing/period.csv"));
    runMenu("exportPeriodMenu", 0);
    EXPECT_EQ(view.error(), BatteryHistoryView::exportFailedMessage);
    EXPECT_EQ(alertText(), BatteryHistoryView::exportFailedMessage);
    EXPECT_FALSE(QFile::exists(target));
    // Dismissing the alert also clears the error behind it; otherwise the message would outlive
    // its alert.
    view.alert()->reject();
    settle();
    EXPECT_EQ(view.error(), std::nullopt);
}

TEST_F(BatteryHistoryViewTest, TheFolderChooserRefusesWhatItCannotUse) {
    int asked = 0;
    // A choice has three outcomes: an error text when the chooser itself failed, an empty optional
    // when the user cancelled, and otherwise a URL.
    BatteryHistoryView::FolderChoice answer = std::optional<QUrl>();
    view.setChooseFolder([&](QWidget*) {
        ++asked;
        return answer;
    });
    // The tests below compare against this count, so they hold even if opening the page has
    // already asked the archive for a folder.
    const int opens = archive->opens;

    view.chooseFolder(); // cancelled
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(view.error(), std::nullopt);
    EXPECT_EQ(archive->opens, opens);

    answer = std::unexpected(QStringLiteral("The portal went away."));
    view.chooseFolder();
    EXPECT_EQ(view.error(), BatteryHistoryView::chooserFailedMessage);

    // A remote folder has no local path, so it is refused before the archive is asked.
    answer = std::optional(QUrl(QStringLiteral("sftp://server/home/me/battery")));
    view.chooseFolder();
    EXPECT_EQ(view.error(), BatteryHistoryView::folderRefusedMessage);
    EXPECT_EQ(alertText(), BatteryHistoryView::folderRefusedMessage);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("not-a-folder"));
    // Opening for writing creates the file, so the next choice names something that exists but
    // isn't a folder.
    QFile(file).open(QIODevice::WriteOnly);
    answer = std::optional(QUrl::fromLocalFile(file));
    view.chooseFolder();
    EXPECT_EQ(view.error(), BatteryHistoryView::folderRefusedMessage);
    // None of the four answers above reached the archive.
    EXPECT_EQ(archive->opens, opens);

    // A real folder goes to the history as our own folder reference; the store refuses it here, and
    // the refusal shows in the card with a way to retry, not in the page's alert.
    view.alert()->reject();
    settle();
    answer = std::optional(QUrl::fromLocalFile(dir.path()));
    view.chooseFolder();
    ASSERT_TRUE(testing::turnUntil([&] { return !history().isBusy() && history().error().has_value(); }));
    settle();
    EXPECT_EQ(archive->opens, opens + 1);
    EXPECT_EQ(view.error(), std::nullopt);
    ASSERT_NE(find<KitText>("historyError"), nullptr);
    EXPECT_EQ(find<KitText>("historyError")->text(), BatteryHistoryController::openFailedMessage);
    // A folder that failed to open must not be remembered, or the next start would try it again.
    EXPECT_EQ(settings.values.value(QStringLiteral("folder")), QByteArray());

    // The same folder, once the store knows it, opens and is remembered.
    archive->folders.insert(*LocalHistoryStore::makeBookmark(dir.path()), {});
    view.chooseFolder();
    // Waits for ready as well as idle, since the failed attempt above also ended idle.
    ASSERT_TRUE(testing::turnUntil([&] { return history().isReady() && !history().isBusy(); }));
    EXPECT_EQ(history().folderName(), dir.path());
    EXPECT_EQ(settings.values.value(QStringLiteral("folder")), *LocalHistoryStore::makeBookmark(dir.path()));
}

// Readings arrive every 15 seconds: they change what the controls show, never the controls, so a menu
// the user opened stays open and its choice still works.
TEST_F(BatteryHistoryViewTest, AnOpenExportMenuStaysOpenAcrossReadings) {
    openGolden();
    view.setDays(7);
    settle();
    ASSERT_NE(view.chart(), nullptr);
    // Kept to compare the object itself later: the chart must be updated in place, not replaced.
    BatteryHistoryChart* chart = view.chart();
    auto* exporting = find<KitBorderedButton>("exportPeriod");
    ASSERT_NE(exporting, nullptr);
    QTest::mouseClick(exporting, Qt::LeftButton);
    // A QPointer turns null when its menu is destroyed, so the check after the loop can detect
    // that without touching freed memory.
    const QPointer<QMenu> menu = find<QMenu>("exportPeriodMenu");
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(testing::turnUntil([menu] { return menu->isVisible(); }));
    const QString before = find<KitText>("observationCount")->text();

    for (int reading = 0; reading < 3; ++reading) {
        // One round does what an arriving reading does to the page: the latest reading is offered
        // for saving and both change signals fire.
        history().saveLatestReading();
        emit controller.recentChanged();
        emit history().historyChanged();
        settle();
    }
    ASSERT_NE(menu, nullptr) << "the menu was not destroyed under the user";
    EXPECT_TRUE(menu->isVisible());
    // The lookup must find the same menu, so no second one was built beside the open one.
    EXPECT_EQ(find<QMenu>("exportPeriodMenu"), menu.data());
    EXPECT_EQ(view.chart(), chart) << "the chart is drawn again, not made again";
    EXPECT_EQ(find<KitText>("observationCount")->text(), before);
    menu->close();
}

// What once ended in a heap-corruption abort: exports, readings arriving, periods changing and menus
// opening and closing, interleaved for a while. Meant to run under the sanitizers (the ci build).
TEST_F(BatteryHistoryViewTest, ExportsReadingsAndMenusInterleavedLeaveTheViewSound) {
    openGolden();
    QTemporaryDir dir;
    int exported = 0;
    view.setChooseExport([&](QWidget*, const QString&, BatteryHistoryView::ExportFormat) {
        // The counter gives each export its own file, so no later export hides an earlier one that
        // came out empty.
        return dir.filePath(QStringLiteral("export-%1").arg(exported++));
    });
    const int days[] = {1, 7, 30};
    for (int round = 0; round < 60; ++round) {
        view.setDays(days[round % 3]);
        settle();
        // The button is absent when the chosen period holds no readings, so these exports are
        // optional; the saved history export at the end of the round isn't.
        if (auto* exporting = find<KitBorderedButton>("exportPeriod")) {
            QTest::mouseClick(exporting, Qt::LeftButton);
            settle();
        }
        history().saveLatestReading();
        emit controller.recentChanged();
        emit history().historyChanged();
        settle();
        if (QMenu* open = find<QMenu>("exportPeriodMenu")) {
            // Period and saved exports take opposite formats in a round: round 0 writes period CSV
            // and saved JSON, round 1 the reverse.
            open->actions().at(round % 2)->trigger();
            open->close();
        }
        runMenu("exportSavedMenu", (round + 1) % 2);
        settle();
    }
    EXPECT_EQ(view.error(), std::nullopt);
    // Each of the 60 rounds exports the saved history once; period exports come on top.
    EXPECT_GE(exported, 60);
    // With two exports in every round, period files have even numbers and saved files odd ones.
    // The step of 17 is odd, so the sample takes both kinds in turn.
    for (int index = 0; index < exported; index += 17)
        EXPECT_FALSE(contents(dir.filePath(QStringLiteral("export-%1").arg(index))).isEmpty()) << index;
}

TEST_F(BatteryHistoryViewTest, EmptyPeriodsAndTheSavedHistoryControls) {
    // No folder has been opened yet, so this is the page's empty state.
    ASSERT_NE(find<QWidget>("emptyPeriod"), nullptr);
    EXPECT_EQ(view.chart(), nullptr);
    EXPECT_EQ(find<QMenu>("exportPeriodMenu"), nullptr) << "no period to export";
    EXPECT_FALSE(find<KitBorderedButton>("exportSaved")->isEnabled());
    EXPECT_FALSE(find<KitBorderedButton>("clearSaved")->isEnabled());
    EXPECT_FALSE(find<KitBorderedButton>("saveLatest")->isEnabled());
    EXPECT_EQ(find<KitText>("folderName")->text(), QStringLiteral("Not selected"));
    EXPECT_EQ(find<KitText>("recordingStatus")->text(), QStringLiteral("Recording paused"));

    // A long history of two observation periods with a gap between them, thinned for the chart.
    QList<BatteryHistoryPoint> saved;
    for (int i = 0; i < 1500; ++i) {
        const bool second = i >= 900;
        // Readings run one per minute from minute -1500 to -1. The second segment begins at index
        // 900 and charges for its first 60 readings. The charge falls one percent every 12
        // readings, from 95 to 21 in the first segment and from 95 to 46 in the second.
        BatteryHistoryPoint p = reading(i - 1500, 95 - (i % 900) / 12, second ? segmentB : segmentA, second && i < 960);
        if (i >= 600 && i < 640)
            p.sample.percentage.reset();
        saved.append(p);
    }
    // The clock goes back to start, so the newest reading is one minute old. One day then reaches
    // back 1440 minutes, to index 60.
    clock.setWall(start);
    archive->folders.insert(goldenBookmark, saved);
    openGolden();
    view.setDays(1);
    view.setMetric(BatteryHistoryMetric::charge);
    settle();
    ASSERT_NE(view.chart(), nullptr);
    EXPECT_LE(view.chart()->plotPoints().size(), 1001);
    // Indices 60 to 1499 are 1440 readings. The 40 without a percentage are counted too, though
    // they leave a gap in the line.
    EXPECT_EQ(find<KitText>("observationCount")->text(), QStringLiteral("1440 observations · %"));
    EXPECT_TRUE(find<KitBorderedButton>("clearSaved")->isEnabled());

    view.confirmClear();
    ASSERT_NE(view.confirmation(), nullptr);
    QTest::qWait(100);
    testing::writeShot(view, QStringLiteral("battery-history"));
    view.confirmation()->reject();
    settle();
    // Rejecting the question keeps all 1500 readings, including the 60 outside the period shown.
    EXPECT_EQ(history().points().size(), 1500);
}

TEST_F(BatteryHistoryViewTest, ClearingAfterConfirmationAndRetryingAFailedSave) {
    openGolden();
    // Must be set before the button is clicked, so that the save of the cleared history is the one
    // that fails.
    archive->failSave = true;
    view.confirmClear();
    ASSERT_NE(view.confirmation(), nullptr);
    EXPECT_EQ(view.confirmation()->informativeText(),
              QStringLiteral("This clears TALVORN's battery archive in the selected folder. Export a copy first if you "
                             "want to keep it."));
    QAbstractButton* clear = nullptr;
    // The button is found by its text, because the order of a message box's buttons depends on the
    // platform.
    for (QAbstractButton* button : view.confirmation()->buttons())
        if (button->text() == QStringLiteral("Clear Saved History"))
            clear = button;
    ASSERT_NE(clear, nullptr);
    clear->click();
    ASSERT_TRUE(testing::turnUntil([&] { return !history().isBusy() && history().error().has_value(); }));
    settle();
    // The readings leave memory although the save failed; the archive is brought into line only by
    // the retry.
    EXPECT_TRUE(history().points().isEmpty());
    EXPECT_EQ(find<KitText>("historyError")->text(), BatteryHistoryController::saveFailedMessage);
    // The card offers the retry that fits the failure: saving, not opening.
    EXPECT_EQ(find<KitBorderedButton>("retryOpening"), nullptr);
    KitBorderedButton* retry = find<KitBorderedButton>("retrySave");
    ASSERT_NE(retry, nullptr);
    EXPECT_FALSE(find<KitBorderedButton>("exportSaved")->isEnabled());

    archive->failSave = false;
    retry->click();
    // Idle alone isn't enough, since the history was also idle after the failed save; pending work
    // must be gone too.
    ASSERT_TRUE(testing::turnUntil([&] { return !history().isBusy() && !history().hasPendingWork(); }));
    settle();
    EXPECT_EQ(history().error(), std::nullopt);
    EXPECT_EQ(find<KitText>("historyError"), nullptr);
    // The retry wrote the empty history over the golden readings.
    EXPECT_TRUE(archive->folders.value(goldenBookmark).isEmpty());
}

TEST_F(BatteryHistoryViewTest, TheSwitchAndRetentionChangeOnePreferenceEach) {
    const BatteryPreferences before = controller.preferences();
    // The signal is sent directly, as if the user had picked the first entry, which stands for one
    // day.
    emit find<KitPicker>("retentionDays")->activated(0);
    settle();
    BatteryPreferences expected = before;
    expected.retentionDays = 1;
    EXPECT_EQ(controller.preferences(), expected);
    QTest::mouseClick(find<V3OptionRow>("recordsHistory")->control(), Qt::LeftButton);
    settle();
    // expected still holds the new retention, so the next comparison also proves that the switch
    // left it alone.
    expected.recordsHistory = !before.recordsHistory;
    EXPECT_EQ(controller.preferences(), expected);
    EXPECT_EQ(find<V3OptionRow>("recordsHistory")->isChecked(), expected.recordsHistory);
}

} // namespace
} // namespace talvorn
