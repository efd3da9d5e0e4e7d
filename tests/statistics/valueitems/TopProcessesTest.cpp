/*
 * Checks the list of busiest processes: how it ranks and cuts its rows, what it says when it has
 * none, and which icon each row shows. A process controller takes samples while a list is on
 * screen and holds the rows, and each list picks its own ranking from them. Some tests feed the
 * controller a made-up process list with a fixed clock, while one reads the real processes of the
 * machine and compares them with ps. Sampling may finish later, so the tests wait for rows or
 * icons before they compare.
 */
#include "TALVORN/statistics/valueitems/TopProcesses.h"
#include "TALVORN/extras/processes/ProcessController.h"

#include "TALVORN/statistics/core/StatisticsAlertsController.h"
#include "TALVORN/statistics/core/StatisticsController.h"
#include "TALVORN/statistics/core/StatisticsPreferencesStore.h"
#include "TALVORN/statistics/valueitems/MenuBarValuePanel.h"
#include "TALVORN/statistics/valueitems/ProcessIcons.h"
#include "platform/apps/ApplicationIdentityLinux.h"
#include "platform/apps/DesktopEntryIndex.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/statistics/StatisticsStandIns.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

// Names follow the pid, so 7 becomes p7. The second half of the id is the same for all rows. CPU
// and disk rates may be missing, which is not the same as zero.
ProcessMetric metric(qint32 pid, std::optional<double> cpu, quint64 footprint = 0, std::optional<double> read = {},
                     std::optional<double> write = {}) {
    return {{pid, 1}, QStringLiteral("p%1").arg(pid), cpu, footprint, read, write};
}

QList<qint32> pids(const QList<ProcessMetric>& rows) {
    QList<qint32> ids;
    for (const ProcessMetric& row : rows)
        ids.append(row.id.pid);
    return ids;
}

TEST(TopProcessesTest, RowsRankByTheirListsKeyHighestFirstAndKeepTheirOrderOnTies) {
    const QList<ProcessMetric> rows{metric(1, 0.5, 300, 0, std::nullopt), metric(2, std::nullopt, 900, 10, 5),
                                    metric(3, 0.25, 900, std::nullopt, 20), metric(4, 0.25, 100, 0, 0)};
    // Rows 3 and 4 tie at 0.25 and keep their input order. Row 2 has no share yet and goes last,
    // behind every known one.
    EXPECT_EQ(pids(TopProcesses::chosen(rows, false, false, 5)), (QList<qint32>{1, 3, 4, 2}));
    EXPECT_EQ(pids(TopProcesses::chosen(rows, true, false, 5)), (QList<qint32>{2, 3, 1, 4}));
    // Disk wins over memory and drops what moves nothing.
    EXPECT_EQ(pids(TopProcesses::chosen(rows, true, true, 5)), (QList<qint32>{3, 2}));
    // The limit cuts after ranking, so of the tied rows the earlier one stays.
    EXPECT_EQ(pids(TopProcesses::chosen(rows, false, false, 2)), (QList<qint32>{1, 3}));
    EXPECT_TRUE(TopProcesses::chosen(rows, false, false, 0).isEmpty());
}

TEST(TopProcessesTest, AnEmptyListSaysWhy) {
    // Declared before the controller so that it is destroyed after it, because the sampler's clock
    // function refers to it.
    std::atomic<double> uptime = 100;
    std::atomic_bool idle = true;
    ProcessController processes(std::make_unique<ProcessSampler>(
        [&]() -> std::optional<platform::ProcessList> {
            platform::ProcessList list;
            platform::ProcessRecord record;
            record.pid = 7;
            record.name = QStringLiteral("quiet");
            list.processes = {record};
            return list;
        },
        [&] { return uptime.load(); }));
    // The record below the sampler carries no CPU or disk figures, and the clock stands still at
    // 100, so no rate can be worked out.
    processes.configure(true, false, 1);
    TopProcesses disk(processes, false, true, 5);
    // Before the list is shown nothing has been sampled, and the message says so instead of
    // claiming an idle disk.
    EXPECT_EQ(disk.message(), QStringLiteral("Processes appear here while this is open."));
    disk.show();
    EXPECT_TRUE(processes.isRunning()) << "a list on screen starts sampling";
    ASSERT_TRUE(testing::waitUntil([&] { return !processes.rows().isEmpty(); }));
    EXPECT_EQ(disk.message(), QStringLiteral("Nothing is using the disk right now."));
    // This list is never shown and still has a row, because both lists read the same controller.
    // The dash stands for a share that isn't known yet.
    TopProcesses cpu(processes, false, false, 5);
    EXPECT_TRUE(cpu.message().isEmpty());
    EXPECT_EQ(cpu.shownRows(), (QList<std::pair<QString, QString>>{{QStringLiteral("quiet"), QStringLiteral("—")}}));
    // The disk list was the one on screen, so hiding it is enough to stop the sampling.
    disk.hide();
    EXPECT_FALSE(processes.isRunning()) << "leaving the screen stops it";
}

// `ps`'s command names of every process but kernel threads (kthreadd and its children), which the
// process list leaves out: the kernel's short names, which the list shows as well.
std::optional<QSet<QString>> psNames() {
    if (QStandardPaths::findExecutable(QStringLiteral("ps")).isEmpty())
        return std::nullopt;
    QProcess ps;
    // The option -N turns the selection around: everything except process 2 and its children. The
    // equals sign after comm leaves the heading out, so each line is a name.
    ps.start(QStringLiteral("ps"), {QStringLiteral("--ppid"), QStringLiteral("2"), QStringLiteral("-p"), QStringLiteral("2"),
                                    QStringLiteral("-N"), QStringLiteral("-o"), QStringLiteral("comm=")});
    // Covers a ps that can't start, runs longer than five seconds or reports an error. The caller
    // then gets no set rather than a partial one.
    if (!ps.waitForFinished(5000) || ps.exitCode() != 0)
        return std::nullopt;
    QSet<QString> names;
    for (const QByteArray& line : ps.readAllStandardOutput().split('\n')) {
        if (!line.trimmed().isEmpty())
            names.insert(QString::fromUtf8(line.trimmed()));
    }
    // A set, so several processes with one name count once.
    return names;
}

TEST(TopProcessesTest, TheProcessorPanelsBusiestAppsAgreeWithPs) {
    // Names are taken before and after the list is read, since processes start and end in between.
    const std::optional<QSet<QString>> before = psNames();
    if (!before)
        GTEST_SKIP() << "ps is not installed: there is nothing to compare the list with.";
    platform::FakeContinuousClock clock;
    platform::FakeDefaults defaults;
    StatisticsPreferencesStore store(defaults);
    // Answers at once with an empty sample, so the statistics side adds no figures of its own and
    // the process list is what gets tested.
    struct : StatisticsSampling {
        QFuture<std::optional<RawStatisticsSample>> sample(bool, StatisticsScope, platform::HardwarePreferences,
                                                           std::shared_ptr<std::atomic_bool>) override {
            return QtFuture::makeReadyFuture(std::optional<RawStatisticsSample>(RawStatisticsSample{}));
        }
    } sampler;
    statisticstesting::NoLifecycle monitor;
    statisticstesting::NoNotifications notifications;
    StatisticsAlertsController alerts(notifications);
    // The list over this machine's /proc, handed in as the shell hands it.
    ProcessController processes;
    // The controller refers to the objects above, so they are declared first and outlive it. The
    // same goes for the panel below, which is given the controller.
    StatisticsController controller({store, sampler, monitor, clock, alerts, nullptr, false, &processes});
    StatisticsPreferences preferences;
    preferences.intervalSeconds = 1;
    preferences.slowOnBattery = false;
    controller.setPreferences(preferences);
    controller.setEnabled(true);

    MenuBarValuePanel panel({&controller, {}, {}, {}}, MenuBarValueKind::cpu);
    panel.show();
    TopProcesses* busiest = panel.topProcesses();
    ASSERT_TRUE(busiest);
    EXPECT_TRUE(processes.isRunning());
    // The second read gives the shares.
    ASSERT_TRUE(testing::waitUntil(
        [&] { return busiest->shownRows().size() == MenuBarValuePanel::topProcessRows &&
                     busiest->shownRows().first().second != QStringLiteral("—"); },
        5000))
        << busiest->message().toStdString();
    // Copied once the panel is full and its first share is known, so a later sample can't change
    // the rows while they are checked.
    const QList<std::pair<QString, QString>> shown = busiest->shownRows();
    const qsizetype listed = processes.rows().size();
    const std::optional<QSet<QString>> after = psNames();
    // Here ps already worked once, so a second failure fails the test instead of skipping it.
    ASSERT_TRUE(after);
    for (const auto& [name, share] : shown) {
        // A name in either set is enough, because a process may have started after the first look
        // or ended before the second.
        EXPECT_TRUE(before->contains(name) || after->contains(name)) << name.toStdString() << " is not in ps -e";
        EXPECT_TRUE(share.endsWith(QLatin1Char('%'))) << share.toStdString();
    }
    // Every process ps saw on both sides is one the list can hold (ps itself comes and goes).
    const qsizetype common = QSet<QString>(*before).intersect(*after).size();
    // A loose lower bound: distinct names on one side, listed processes on the other, and half as
    // slack. With 120 common names the list must hold at least 60 processes.
    EXPECT_GE(listed, common / 2);
    testing::writeShot(panel, QStringLiteral("value-panel-cpu-busiest"));
    panel.hide();
    EXPECT_FALSE(processes.isRunning());
}

TEST(TopProcessesTest, EachRowShowsItsApplicationsIconFromItsDesktopEntryAndTheGearWithout) {
    const QString sleepProgram = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    if (sleepProgram.isEmpty())
        GTEST_SKIP() << "sleep is not installed: there is no program for the fixture's entry to start.";
    // An installed application that starts `sleep`, whose entry names an icon by its path.
    const QDir folder(testing::temporaryFolder());
    ASSERT_TRUE(folder.mkpath(QStringLiteral("applications")));
    const QString iconPath = folder.filePath(QStringLiteral("sleeper.png"));
    QImage picture(32, 32, QImage::Format_ARGB32);
    picture.fill(QColor(220, 40, 40));
    ASSERT_TRUE(picture.save(iconPath));
    QFile entry(folder.filePath(QStringLiteral("applications/org.example.Sleeper.desktop")));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    // The Exec line is what ties the running sleep to this entry, and Icon gives a full path, so
    // no icon theme is needed.
    entry.write("[Desktop Entry]\nType=Application\nName=Sleeper\nExec=sleep 30\nIcon=" + iconPath.toUtf8() + "\n");
    entry.close();
    platform::DesktopEntryIndex::Locations locations = platform::DesktopEntryIndex::Locations::fromEnvironment();
    // Replaces the folders from the environment with the fixture's own, so applications installed
    // on the machine can't match.
    locations.applicationFolders = {folder.filePath(QStringLiteral("applications"))};
    const platform::ApplicationIdentityLinux identity(std::make_shared<platform::DesktopEntryIndex>(locations),
                                                      platform::ProcApplicationReader(), nullptr);
    QProcess sleeper;
    // Thirty seconds outlast the waits below, so the process is still there when its application
    // is looked up.
    sleeper.start(sleepProgram, {QStringLiteral("30")});
    ASSERT_TRUE(sleeper.waitForStarted(5000));
    const auto sleeperPid = qint32(sleeper.processId());

    // The sleeper first, then this test program, which no installed application starts.
    ProcessController processes(std::make_unique<ProcessSampler>(
        [&]() -> std::optional<platform::ProcessList> {
            platform::ProcessList list;
            platform::ProcessRecord sleeping;
            sleeping.pid = sleeperPid;
            sleeping.name = QStringLiteral("sleep");
            // The larger footprint puts the sleeper first in a list ranked by memory, which fixes
            // the order of the expected icons.
            sleeping.footprint = 2000;
            platform::ProcessRecord tests;
            tests.pid = qint32(QCoreApplication::applicationPid());
            tests.name = QStringLiteral("tests");
            tests.footprint = 1000;
            list.processes = {sleeping, tests};
            return list;
        },
        [] { return 100.0; }));
    processes.configure(true, false, 1);
    ProcessIcons icons(identity);
    // The list is handed a pointer to the icons, which are declared first so that they outlive it.
    TopProcesses memory(processes, true, false, 5, &icons);
    memory.resize(300, memory.sizeHint().height());
    memory.show();
    // Waits for the icons as well as the rows, since an icon may come in after its row is shown.
    // True means the application's own icon, false the gear.
    ASSERT_TRUE(testing::waitUntil([&] { return memory.shownIcons() == QList<bool>{true, false}; }, 5000))
        << "icons shown: " << memory.shownIcons().size();
    // The application's name, as its entry gives it; this test program keeps its own.
    EXPECT_EQ(memory.shownRows().first().first, QStringLiteral("Sleeper"));
    EXPECT_EQ(memory.shownRows().last().first, QStringLiteral("tests"));
    // Asks the icon store directly, with the sleeper's id, to see that it holds the answer after
    // the list has used it.
    EXPECT_TRUE(icons.icon(processes.rows().first().id)) << "the answer is kept";
    testing::writeShot(memory, QStringLiteral("value-panel-busiest-icons"));

    // No identity: every row shows the gear.
    TopProcesses plain(processes, true, false, 5);
    plain.show();
    // Waits for both rows first, because an empty list would have no icons to compare.
    ASSERT_TRUE(testing::waitUntil([&] { return plain.shownIcons().size() == 2; }, 5000));
    EXPECT_EQ(plain.shownIcons(), (QList<bool>{false, false}));
    sleeper.kill();
    // Waiting after the kill lets the process end before its QProcess object is destroyed.
    sleeper.waitForFinished(2000);
}

TEST(TopProcessesTest, AnEntrysIconIsReadFromItsPathTheThemeOrThePixmapsFolder) {
    const QDir folder(testing::temporaryFolder());
    const QString image = folder.filePath(QStringLiteral("mark.png"));
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(image));
    // A full path to a readable image gives an icon. The three checks after it, a path with no
    // file, no name at all and a name nothing provides, must each give a null icon rather than a
    // blank one, so the caller can tell that there is none.
    EXPECT_FALSE(ProcessIcons::iconNamed(image).isNull());
    EXPECT_TRUE(ProcessIcons::iconNamed(folder.filePath(QStringLiteral("gone.png"))).isNull());
    EXPECT_TRUE(ProcessIcons::iconNamed(QString()).isNull());
    EXPECT_TRUE(ProcessIcons::iconNamed(QStringLiteral("no-such-icon-anywhere-talvorn")).isNull());
}

} // namespace
} // namespace talvorn
