/*
 * Checks the CSV text built from a statistics snapshot and from recorded history, and the
 * dashboard's export and clear actions that work on both. The text tests fill plain structs by
 * hand and compare exact rows, so a change in column order, quoting or line ending fails them. The
 * menu tests drive a controller and a view, with a callback in place of the file chooser, then
 * look at the written file and at which actions are enabled. All hand-built captures are dated
 * from one fixed UTC instant, so timestamps can be written out literally.
 */
#include "TALVORN/statistics/views/StatisticsDashboardView.h"
#include "TALVORN/statistics/views/StatisticsExports.h"
#include "tests/statistics/views/StatisticsViewsHarness.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>

namespace talvorn {
namespace {

using statisticsviews::Statistics;

const QDateTime at = QDateTime::fromSecsSinceEpoch(1'772'352'309, Qt::UTC); // 2026-03-01T08:05:09Z

// Splits CSV text into rows. Text that ends in CRLF leaves an empty last piece, so "a\r\nb\r\n"
// splits into three and the removal brings it back to two. The check on the ending is not fatal,
// because a gtest ASSERT cannot be used in a function that returns a value; without the final CRLF
// the removal would drop a real row.
QStringList lines(const QString& text) {
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n")));
    QStringList split = text.split(QStringLiteral("\r\n"));
    split.removeLast();
    return split;
}

TEST(StatisticsExportsTest, AnEmptySnapshotGivesEveryFixedRowUnavailable) {
    StatisticsSnapshot snapshot;
    snapshot.capturedAt = at;
    const QStringList rows = lines(SystemSnapshotExport::csvText(snapshot));
    // One header and 36 fixed rows. The assertion is fatal because the lines below index into the
    // list.
    ASSERT_EQ(rows.size(), 37);
    EXPECT_EQ(rows[0], QStringLiteral("timestamp_utc,category,item,metric,value,unit,status"));
    for (qsizetype i = 1; i < rows.size(); ++i) {
        EXPECT_TRUE(rows[i].startsWith(QStringLiteral("2026-03-01T08:05:09Z,"))) << rows[i].toStdString();
        // Section 5 is the unit, counted from zero after timestamp, category, item, metric and
        // value. Taking it from the row itself lets one check cover every unit: the value must be
        // an empty quoted string and the status unavailable. Counting commas works only while no
        // quoted field in these rows holds one.
        EXPECT_TRUE(rows[i].endsWith(QStringLiteral(",\"\",") + rows[i].section(QLatin1Char(','), 5, 5) +
                                     QStringLiteral(",unavailable")))
            << rows[i].toStdString();
    }
    EXPECT_EQ(rows[1], QStringLiteral("2026-03-01T08:05:09Z,\"CPU\",\"Computer\",\"total\",\"\",\"percent\",unavailable"));
}

TEST(StatisticsExportsTest, SnapshotRowsGuardFormulasAndWriteNumbersWithAPoint) {
    // German writes a decimal comma, so any number formatted through the default locale would come
    // out as "37,500" and fail the checks below.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    StatisticsSnapshot snapshot;
    snapshot.capturedAt = at;
    // The total is the sum of the first two shares, 0.125 + 0.25 = 0.375, written as 37.500
    // percent. The single core at 0.5 becomes "CPU 1" with 50.000.
    snapshot.cpu = CPULoad{0.125, 0.25, {0.5}};
    BatterySnapshot battery;
    // The battery was captured three seconds before the snapshot, and its rows must carry their
    // own time, 08:05:06, not 08:05:09.
    battery.capturedAt = at.addSecs(-3);
    battery.voltageMillivolts = 11000;
    // A negative current gives negative power: 11 V times -1.5 A is -16.5 W. The leading minus
    // sign would also start a formula in a spreadsheet, so the expected text has an apostrophe
    // before it.
    battery.currentMilliamps = -1500;
    snapshot.battery = battery;
    platform::NetworkCounter counter;
    counter.name = QStringLiteral("=cmd");
    counter.index = 3;
    counter.received = 10;
    snapshot.interfaces = {counter};
    // Rates are looked up by the counter's id, so the key must come from the same counter that is
    // listed in the interfaces. One rate is not a number and the other is ordinary, to show that
    // they are written independently.
    snapshot.interfaceRates.insert(counter.id(), NetworkRate{std::nan(""), 2.5});
    platform::HardwareSnapshot hardware;
    hardware.gpu.capturedAt = at;
    hardware.gpu.state = platform::HardwareReadState::available;
    platform::DriveHealthReading drive;
    drive.name = QStringLiteral("Disk");
    drive.bsdName = QStringLiteral("nvme0n1");
    drive.capturedAt = at;
    drive.state = platform::HardwareReadState::failed;
    drive.nvme = platform::NVMeHealth();
    hardware.drives = {drive};
    snapshot.hardware = hardware;
    DiskActivitySnapshot disks;
    disks.capturedAt = at;
    disks.devices = {{{QStringLiteral("252:0"), QStringLiteral("vda"), QStringLiteral("vda"), false, {}, {}}, 512, {}, 0, 0},
                     {{QStringLiteral("259:1"), QStringLiteral("Samsung SSD"), QStringLiteral("nvme0n1"), false, {}, {}}, {}, {}, 0, 0}};
    snapshot.diskActivity = disks;
    const QString text = SystemSnapshotExport::csvText(snapshot);
    // The default locale is global to the process. It is reset as soon as the text exists, before
    // any check, so German formatting does not reach later tests.
    QLocale::setDefault(QLocale::c());
    // A disk without a model of its own is named once; one with a model by both names.
    EXPECT_TRUE(text.contains(QStringLiteral(",\"Disk Activity\",\"vda\",\"read_rate\",\"512.000\",")));
    EXPECT_TRUE(text.contains(QStringLiteral(",\"Disk Activity\",\"Samsung SSD · nvme0n1\",\"read_rate\",")));
    EXPECT_TRUE(text.contains(QStringLiteral(",\"CPU\",\"Computer\",\"total\",\"37.500\",\"percent\",available\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral(",\"CPU\",\"CPU 1\",\"usage\",\"50.000\",\"percent\",available\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral(
        "2026-03-01T08:05:06Z,\"Power\",\"Battery\",\"electrical_power_estimate\",\"'-16.500\",\"watts\",available")));
    // The interface's name is a formula for a spreadsheet; a rate that is not a number is an empty value.
    EXPECT_TRUE(text.contains(QStringLiteral(",\"Network\",\"'=cmd\",\"receive_rate\",\"\",\"bytes_per_second\",available")));
    EXPECT_TRUE(text.contains(QStringLiteral(",\"Network\",\"'=cmd\",\"send_rate\",\"2.500\",")));
    // A failed drive has no verdict row but its health log rows, since the log is present.
    EXPECT_TRUE(text.contains(QStringLiteral(",\"SMART\",\"Disk [nvme0n1]\",\"read_state\",\"failed\",\"\",available")));
    // The search includes the quotation marks, since the header holds the bare word status and
    // would match without them.
    EXPECT_FALSE(text.contains(QStringLiteral("\"status\"")));
    // One read_state row and twelve more for the same drive, all counted by their quoted category.
    EXPECT_EQ(text.count(QStringLiteral("\"SMART\"")), 13);
    EXPECT_FALSE(text.contains(QStringLiteral("\"total_utilization\"")));
}

TEST(StatisticsExportsTest, HistoryTextWritesPercentAndQuotesTheInterface) {
    // No points still gives the header row with its line ending, not an empty text.
    EXPECT_EQ(StatisticsExportDocument::csvText({}),
              QStringLiteral("timestamp_utc,cpu_percent,memory_used_percent,received_bytes_per_second,"
                             "sent_bytes_per_second,interface,segment,network_segment\r\n"));
    // The received rate is left unset on purpose: it must show as an empty field between memory
    // and sent, not as zero.
    StatisticsHistoryPoint point;
    point.time = at;
    point.cpu = 0.5;
    point.memory = 0.25;
    point.sent = 12.5;
    point.interface = QStringLiteral("@\"x\"");
    point.segment = 3;
    point.networkSegment = 4;
    StatisticsHistoryPoint bare;
    bare.time = at.addSecs(1);
    const QStringList rows = lines(StatisticsExportDocument::csvText({point, bare}));
    ASSERT_EQ(rows.size(), 3);
    // The apostrophe goes in front of the name, inside the quotes, and each quote in the name is
    // doubled: @"x" becomes "'@""x""".
    EXPECT_EQ(rows[1], QStringLiteral("2026-03-01T08:05:09Z,50.000,25.000,,12.500,\"'@\"\"x\"\"\",3,4"));
    // Missing measurements are empty without quotes, a missing interface name is an empty quoted
    // string, and the segment numbers fall back to 0.
    EXPECT_EQ(rows[2], QStringLiteral("2026-03-01T08:05:10Z,,,,,\"\",0,0"));
}

TEST(StatisticsExportsTest, TheExportMenuSavesWhatIsThereAndClearingStartsNewLines) {
    QTemporaryDir folder;
    Statistics s;
    // Before any reading the history is empty; the first read of setEnabled already took one.
    QStringList proposed;
    QString target = folder.filePath(QStringLiteral("out.csv"));
    // The chooser captures target by reference, so assigning a new path later in the test changes
    // what the next export is given.
    StatisticsDashboardView view({s.controller, nullptr, [&](const QString& name) {
                                      proposed.append(name);
                                      return target;
                                  }});
    ASSERT_FALSE(s.controller.history().isEmpty());
    EXPECT_TRUE(view.exportAction(StatisticsDashboardView::Export::snapshot)->isEnabled());
    EXPECT_TRUE(view.exportAction(StatisticsDashboardView::Export::history)->isEnabled());
    s.read(2);

    view.exportAction(StatisticsDashboardView::Export::history)->trigger();
    view.exportAction(StatisticsDashboardView::Export::snapshot)->trigger();
    view.exportAction(StatisticsDashboardView::Export::diskActivity)->trigger();
    EXPECT_EQ(proposed, (QStringList{QStringLiteral("TALVORN-Statistics.csv"), QStringLiteral("TALVORN-System-Snapshot.csv"),
                                     QStringLiteral("TALVORN-Disk-Activity.csv")}));
    // All exports so far went to the same path, the last of them disk activity. Exporting the
    // snapshot again makes it the final content, and the exact comparison below also shows that
    // the file is replaced, not appended to.
    view.exportAction(StatisticsDashboardView::Export::snapshot)->trigger();
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(saved.readAll()), SystemSnapshotExport::csvText(*s.controller.snapshot()));
    // A name typed without its type is saved as the CSV it is.
    target = folder.filePath(QStringLiteral("snap"));
    view.exportAction(StatisticsDashboardView::Export::snapshot)->trigger();
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("snap.csv"))));

    // Remembered before clearing, because ids and segments must go on rising afterwards. If either
    // started again, new points could be taken for old ones or joined to an earlier line.
    const quint64 lastId = s.controller.history().last().id;
    const quint64 lastSegment = s.controller.history().last().segment;
    view.clearRecentHistory();
    EXPECT_TRUE(s.controller.history().isEmpty());
    EXPECT_TRUE(s.controller.snapshot().has_value());
    // Clearing drops the recorded points but keeps the latest snapshot, so only the snapshot
    // export stays available until the next reading.
    EXPECT_TRUE(view.exportAction(StatisticsDashboardView::Export::snapshot)->isEnabled());
    EXPECT_FALSE(view.exportAction(StatisticsDashboardView::Export::history)->isEnabled());
    EXPECT_FALSE(view.exportAction(StatisticsDashboardView::Export::diskActivity)->isEnabled());
    EXPECT_FALSE(view.exportAction(StatisticsDashboardView::Export::hardwareHistory)->isEnabled());
    EXPECT_FALSE(view.clearAction()->isEnabled());
    s.read(1);
    ASSERT_EQ(s.controller.history().size(), 1);
    EXPECT_GT(s.controller.history().last().id, lastId);
    EXPECT_GT(s.controller.history().last().segment, lastSegment);
    // No previous sample to compare with: no processor load yet.
    EXPECT_FALSE(s.controller.history().last().cpu);

    // A folder that cannot be written: the alert says so in its own words.
    target = folder.filePath(QStringLiteral("missing/folder/out.csv"));
    view.exportAction(StatisticsDashboardView::Export::history)->trigger();
    // The alert is a child of the view, found by object name. It does not block: trigger() has
    // already returned while it is open.
    auto* alert = view.findChild<QMessageBox*>(QStringLiteral("statisticsExportFailed"));
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->windowTitle(), QStringLiteral("Couldn't Export Measurements"));
    EXPECT_EQ(alert->text(), QStringLiteral("The export could not be saved. Choose an accessible folder and try again."));
    alert->close();
    // A cancelled choice saves nothing and says nothing.
    target.clear();
    view.exportAction(StatisticsDashboardView::Export::history)->trigger();
    // A closed alert may still exist as a child until it is deleted, so the check accepts either
    // no alert or a hidden one.
    EXPECT_FALSE(view.findChild<QMessageBox*>(QStringLiteral("statisticsExportFailed")) &&
                 view.findChild<QMessageBox*>(QStringLiteral("statisticsExportFailed"))->isVisible());
}

TEST(StatisticsExportsTest, WithNothingReadEveryExportIsDisabled) {
    platform::FakeContinuousClock clock;
    platform::FakeDefaults defaults;
    StatisticsPreferencesStore store{defaults};
    statisticsviews::ScriptedSampler sampler;
    statisticsviews::NoLifecycle monitor;
    statisticsviews::NoNotifications notifications;
    StatisticsAlertsController alerts{notifications};
    // Built by hand because the Statistics harness has already taken a reading by the time a test
    // gets it. The collaborators are declared first so that they outlive the controller.
    StatisticsController controller{{store, sampler, monitor, clock, alerts, nullptr, false}};
    StatisticsDashboardView view({controller});
    for (const auto what : {StatisticsDashboardView::Export::snapshot, StatisticsDashboardView::Export::history,
                            StatisticsDashboardView::Export::diskActivity, StatisticsDashboardView::Export::hardwareHistory})
        EXPECT_FALSE(view.exportAction(what)->isEnabled());
    EXPECT_FALSE(view.clearAction()->isEnabled());
}

} // namespace
} // namespace talvorn
