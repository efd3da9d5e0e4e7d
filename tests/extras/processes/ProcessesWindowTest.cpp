#include "TALVORN/extras/processes/ProcessesWindow.h"

#include "TALVORN/kit/ProcessTexts.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakePasteboard.h"
#include "tests/support/DesktopTextSize.h"
#include "tests/support/TestSupport.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>

namespace talvorn {
namespace {

using talvorn::testing::waitUntil;
using talvorn::testing::writeShot;

platform::ProcessRecord record(qint32 pid, const QString& name, quint64 ticks, quint64 footprint) {
    platform::ProcessRecord result;
    result.pid = pid;
    result.launch = quint64(pid) * 10;
    result.name = name;
    result.cpuTicks = ticks;
    result.footprint = footprint;
    result.readBytes = ticks * 100;
    result.writeBytes = ticks * 10;
    return result;
}

// A process table the test rewrites between reads; a read fails while `fails` is set.
struct ScriptedTable {
    std::mutex lock;
    QList<platform::ProcessRecord> processes;
    bool truncated = false;
    std::atomic_bool fails = false;
    std::atomic_int reads = 0;
    std::atomic<double> uptime = 100;

    std::unique_ptr<ProcessSampler> sampler() {
        return std::make_unique<ProcessSampler>(
            [this]() -> std::optional<platform::ProcessList> {
                ++reads;
                if (fails)
                    return std::nullopt;
                std::lock_guard guard(lock);
                platform::ProcessList list;
                list.processes = processes;
                list.isTruncated = truncated;
                return list;
            },
            [this] { return uptime.load(); });
    }
};

class ProcessesWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        table.processes = {record(4120, QStringLiteral("Firefox"), 100, 900 << 20),
                           record(7, QStringLiteral("systemd"), 5, 12 << 20),
                           record(41, QStringLiteral("bash"), 30, 4 << 20),
                           record(88, QStringLiteral("Café Tool"), 60, 50 << 20)};
    }

    std::unique_ptr<ProcessesWindow> open(bool enabled = true) {
        processes.configure(enabled, false, 2);
        auto window = std::make_unique<ProcessesWindow>(
            ProcessesWindow::Dependencies{processes, &defaults, &pasteboard});
        window->resize(760, 420);
        window->show();
        return window;
    }

    ScriptedTable table;
    ProcessController processes{table.sampler()};
    platform::FakeDefaults defaults;
    platform::FakePasteboard pasteboard;
};

TEST_F(ProcessesWindowTest, ShowsEveryStateOfTheListOverTheTable) {
    auto window = open(false);
    EXPECT_FALSE(processes.isRunning());
    writeShot(*window, QStringLiteral("processes-off"));
    EXPECT_EQ(window->overlayTitle(), QStringLiteral("System Sampling Is Off"));
    EXPECT_FALSE(window->table()->isVisibleTo(window.get()));

    // Sampling on: a read starts at once because the window is seen.
    processes.configure(true, false, 2);
    ASSERT_TRUE(waitUntil([&] { return processes.rows().size() == 4; }));
    EXPECT_EQ(window->overlayTitle(), QString());
    EXPECT_TRUE(window->summary().startsWith(QStringLiteral("4 apps and processes \u00B7 updated ")));
    // Highest processor use first by default; the first rows have no share yet, so pids order them.
    EXPECT_EQ(window->sort(), ProcessSort::cpu);
    EXPECT_TRUE(window->isDescending());
    EXPECT_EQ(window->directionButton()->toolTip(), QStringLiteral("Highest first"));
    EXPECT_EQ(window->displayed().value(0).id.pid, 7);
    EXPECT_EQ(window->table()->model()->index(0, 2).data(Qt::AccessibleTextRole).toString(),
              QStringLiteral("Unavailable; waiting for two samples"));
    table.uptime = 102;
    {
        std::lock_guard guard(table.lock);
        table.processes[0].cpuTicks += 100; // one second of a core in two
        table.truncated = true;
    }
    processes.refresh();
    ASSERT_TRUE(waitUntil([&] { return window->displayed().value(0).cpu.has_value(); }));
    EXPECT_EQ(window->displayed().value(0).id.pid, 4120);
    EXPECT_EQ(window->table()->model()->index(0, 2).data().toString(), QStringLiteral("50.0%"));
    EXPECT_TRUE(window->truncatedNote()->isVisibleTo(window.get()));
    writeShot(*window, QStringLiteral("processes-list"));

    // Search: by name ignoring case and accents, or by pid digits; the count reads "n of all".
    window->searchField()->setText(QStringLiteral(" cafe "));
    ASSERT_EQ(window->displayed().size(), 1);
    EXPECT_EQ(window->displayed()[0].id.pid, 88);
    window->searchField()->setText(QStringLiteral("41"));
    EXPECT_EQ(window->displayed().size(), 2);
    EXPECT_TRUE(window->summary().startsWith(QStringLiteral("2 of 4")));
    writeShot(*window, QStringLiteral("processes-search"));
    window->searchField()->setText(QStringLiteral("zzz"));
    EXPECT_EQ(window->overlayTitle(), QStringLiteral("No Matching Processes"));
    EXPECT_EQ(window->overlayDescription(), QStringLiteral("Try another name or PID."));
    window->searchField()->setText(QStringLiteral("  "));
    EXPECT_EQ(window->displayed().size(), 4);
    EXPECT_TRUE(window->summary().startsWith(QStringLiteral("4 of 4")));
    window->searchField()->clear();

    // Pause freezes the rows; the pause belongs to the controller and stops every reader.
    window->pauseButton()->click();
    EXPECT_TRUE(processes.isPaused());
    EXPECT_FALSE(processes.isRunning());
    EXPECT_EQ(window->pauseButton()->text(), QStringLiteral("Resume"));
    EXPECT_TRUE(window->summary().endsWith(QStringLiteral(" \u00B7 paused")));
    EXPECT_EQ(window->displayed().size(), 4);
    writeShot(*window, QStringLiteral("processes-paused"));
    window->pauseButton()->click();
    EXPECT_TRUE(processes.isRunning());

    // A failed read says so over the table, even after rows were shown.
    table.fails = true;
    processes.refresh();
    ASSERT_TRUE(waitUntil([&] { return !window->overlayTitle().isEmpty(); }));
    EXPECT_EQ(window->overlayTitle(), QStringLiteral("Processes Unavailable"));
    EXPECT_EQ(window->overlayDescription(), QStringLiteral("Couldn't read processes. Try Refresh."));
    EXPECT_TRUE(window->summary().startsWith(QStringLiteral("0 apps and processes")));
    writeShot(*window, QStringLiteral("processes-error"));

    // Asleep: frozen, the pause button disabled, the footer says why.
    processes.configure(true, true, 2);
    EXPECT_FALSE(window->pauseButton()->isEnabled());
    EXPECT_TRUE(window->summary().endsWith(QStringLiteral(" \u00B7 paused while this computer sleeps")));
}

// Under a desktop text size half again as large, each figure column holds its heading and the
// figures it shows whole, as it does at the usual size.
TEST_F(ProcessesWindowTest, TheFigureColumnsHoldTheirHeadingsAndFiguresUnderALargerText) {
    for (const qreal points : {10.0, 15.0}) {
        const talvorn::testing::DesktopTextSize size(points);
        auto window = open();
        ASSERT_TRUE(waitUntil([&] { return window->table()->model()->rowCount() == 4; }))
            << "the four processes were not listed";
        QAbstractItemModel* model = window->table()->model();
        const QFontMetrics headings(window->table()->horizontalHeader()->font());
        const QFontMetrics figures(figureFont(QGuiApplication::font()));
        for (int column = 1; column < model->columnCount(); ++column) {
            const QString heading = model->headerData(column, Qt::Horizontal).toString();
            const int width = window->table()->columnWidth(column);
            EXPECT_GE(width, headings.horizontalAdvance(heading) + 8) << heading.toStdString() << " at " << points;
            for (int row = 0; row < model->rowCount(); ++row) {
                const QString figure = model->index(row, column).data().toString();
                EXPECT_GE(width, figures.horizontalAdvance(figure) + 8) << figure.toStdString() << " at " << points;
            }
        }
        if (points == 15.0)
            writeShot(*window, QStringLiteral("processes-larger-text"));
    }
}

TEST_F(ProcessesWindowTest, CopiesTheSelectionInTheShownOrderAndNeverEmptiesTheClipboard) {
    auto window = open();
    ASSERT_TRUE(waitUntil([&] { return window->displayed().size() == 4; }));
    pasteboard.copyTextElsewhere(QStringLiteral("the user's copy"));
    // Nothing selected: the Copy command and the menu item leave the clipboard alone.
    window->table()->setFocus();
    window->copyToPasteboard({});
    EXPECT_EQ(pasteboard.writeCount(), 0);
    QMenu* blank = window->contextMenuFor({});
    EXPECT_FALSE(blank->actions().value(0)->isEnabled());
    EXPECT_EQ(blank->actions().value(2)->text(), QStringLiteral("Pause Updates"));

    window->table()->selectRow(0);
    window->table()->selectionModel()->select(window->table()->model()->index(2, 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_EQ(window->selection().size(), 2);
    const QString text = window->copyText(window->selection());
    const QStringList lines = text.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], copyHeader());
    EXPECT_EQ(lines[1].split(QLatin1Char('\t')).value(1), QString::number(window->displayed()[0].id.pid));
    EXPECT_EQ(lines[2].split(QLatin1Char('\t')).value(1), QString::number(window->displayed()[2].id.pid));
    EXPECT_FALSE(text.endsWith(QLatin1Char('\n')));
    window->copyToPasteboard(window->selection());
    ASSERT_TRUE(pasteboard.contents());
    EXPECT_EQ(pasteboard.contents()->entries.value(0).second, text.toUtf8());

    // A search that hides a selected row drops it from the selection for good.
    const ProcessIdentity hidden = window->displayed()[2].id;
    window->searchField()->setText(QString::number(window->displayed()[0].id.pid));
    EXPECT_FALSE(window->selection().contains(hidden));
    window->searchField()->clear();
    EXPECT_EQ(window->selection().size(), 1);
}

TEST_F(ProcessesWindowTest, KeepsTheSortChoiceAcrossLaunches) {
    {
        auto window = open();
        window->sortMenu()->setCurrentIndex(int(allProcessSorts().indexOf(ProcessSort::name)));
        EXPECT_EQ(window->directionButton()->toolTip(), QStringLiteral("Z to A"));
        window->directionButton()->click();
        EXPECT_EQ(window->directionButton()->toolTip(), QStringLiteral("A to Z"));
        ASSERT_TRUE(waitUntil([&] { return window->displayed().size() == 4; }));
        EXPECT_EQ(window->displayed()[0].name, QStringLiteral("bash"));
    }
    EXPECT_EQ(defaults.value(QString::fromLatin1(ProcessesWindow::sortKey))->toString(),
              QStringLiteral("Name"));
    auto again = open();
    EXPECT_EQ(again->sort(), ProcessSort::name);
    EXPECT_FALSE(again->isDescending());
    // A stored text that is no sort reads as the default.
    ASSERT_TRUE(defaults.setValue(QString::fromLatin1(ProcessesWindow::sortKey), QStringLiteral("name")));
    auto third = open();
    EXPECT_EQ(third->sort(), ProcessSort::cpu);
}

TEST(ProcessControllerViewersTest, OneListLeavingNeverFreezesAnotherThatStays) {
    ProcessController processes(
        std::make_unique<ProcessSampler>([] { return std::optional(platform::ProcessList()); }));
    processes.configure(true, false, 2);
    int window = 0;
    processes.setViewerVisible(&window, true);
    processes.setVisible(true);
    processes.setVisible(false);
    EXPECT_TRUE(processes.isRunning()) << "the menu bar list left, the window stays";
    processes.setViewerVisible(&window, false);
    EXPECT_FALSE(processes.isRunning());
    // Switching the statistics off clears what was shown, but the pause stays the user's.
    processes.setViewerVisible(&window, true);
    processes.setPaused(true);
    processes.configure(false, false, 2);
    EXPECT_TRUE(processes.isPaused());
    EXPECT_TRUE(processes.rows().isEmpty());
    EXPECT_EQ(processes.intervalSeconds(), 2);
}

TEST(ProcessTextsTest, WritesFiguresInTheUsersLocale) {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(localePercent(0.125, 1), QStringLiteral("12.5%"));
    EXPECT_EQ(localePercent(2.5, 1), QStringLiteral("250.0%"));
    EXPECT_EQ(processMemoryText(1536), QStringLiteral("1.5 KiB"));
    EXPECT_EQ(processMemoryText(512), QStringLiteral("512 B"));
    EXPECT_EQ(processRateText(std::nullopt), QStringLiteral("\u2014"));
    EXPECT_EQ(processRateText(3.0 * 1024 * 1024), QStringLiteral("3 MiB/s"));
    EXPECT_TRUE(localeTimeOfDay(QTime(22, 42, 17)).startsWith(QStringLiteral("10:42:17")));
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(localePercent(0.125, 1), QStringLiteral("12,5\u00A0%"));
    QLocale::setDefault(saved);
    ProcessMetric row{{5, 1}, QStringLiteral("a\tb"), 0.5, 2048, std::nullopt, 10, 1};
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(copyLine(row), QStringLiteral("a b\t5\t50.0%\t2 KiB\t\u2014\t10 B/s"));
    QLocale::setDefault(saved);
}

// Figures keep their width as they change: whatever face a figure would use, the one it gets has
// digits of one width, at the same size and weight, and a face that has them already stays.
TEST(ProcessTextsTest, FiguresGetAFaceWhoseDigitsAreOfOneWidth) {
    int replaced = 0;
    for (const char* family : {"", "Cantarell", "Z003", "URW Gothic", "C059", "P052", "DejaVu Sans"}) {
        QFont font = QGuiApplication::font();
        if (*family)
            font.setFamilies({QString::fromLatin1(family)});
        font.setPixelSize(13);
        font.setWeight(QFont::DemiBold);
        const QFont figures = figureFont(font);
        EXPECT_TRUE(hasEqualDigits(figures)) << family;
        EXPECT_EQ(figures.pixelSize(), 13) << family;
        EXPECT_EQ(figures.weight(), QFont::DemiBold) << family;
        if (hasEqualDigits(font))
            EXPECT_EQ(figures.key(), font.key()) << family;
        else
            ++replaced;
    }
    RecordProperty("faces replaced", replaced);

    // The choice for a face whose digits differ, whatever this machine has installed.
    QFont cantarell(QStringLiteral("Cantarell"));
    cantarell.setPixelSize(22);
    cantarell.setWeight(QFont::DemiBold);
    const auto equalIn = [](QStringList families) {
        return [families](const QFont& font) {
            return families.contains(font.families().value(0, font.family()));
        };
    };
    const QFont dejaVu = chooseFigureFont(cantarell, equalIn({QStringLiteral("DejaVu Sans")}),
                                          {QStringLiteral("Cantarell"), QStringLiteral("DejaVu Sans")});
    EXPECT_EQ(dejaVu.families().value(0), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(dejaVu.pixelSize(), 22);
    EXPECT_EQ(dejaVu.weight(), QFont::DemiBold);
    // An installed face on the list whose digits differ too is passed over; with none left, the
    // fixed-width face at the same size and weight.
    const QFont fixed = chooseFigureFont(cantarell, equalIn({}), {QStringLiteral("Noto Sans")});
    EXPECT_EQ(fixed.family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    EXPECT_EQ(fixed.pixelSize(), 22);
    EXPECT_EQ(fixed.weight(), QFont::DemiBold);
    EXPECT_EQ(chooseFigureFont(cantarell, equalIn({QStringLiteral("Cantarell")}), {}).key(), cantarell.key());
}

// A process of an installed application shows the application's name, and its search and copy go by
// that name; its helpers (children of the same application) keep their own.
TEST(ProcessesWindowApplicationsTest, NamesTheProcessAnApplicationRunsAsButNotItsHelpers) {
    const auto row = [](qint32 pid, qint32 parent, const char* name) {
        ProcessMetric metric;
        metric.id = {pid, quint64(pid)};
        metric.name = QString::fromLatin1(name);
        metric.parent = parent;
        return metric;
    };
    const QHash<qint32, ProcessesWindow::Application> applications{
        {10, {QStringLiteral("firefox"), QStringLiteral("Firefox")}},
        {11, {QStringLiteral("firefox"), QStringLiteral("Firefox")}},
        {20, {QStringLiteral("org.gnome.Terminal"), QStringLiteral("Terminal")}},
        {30, {QStringLiteral("org.gnome.Terminal"), QStringLiteral("Terminal")}},
        {40, {QStringLiteral("nameless"), QString()}}};
    const ProcessesWindow::ApplicationOf lookup =
        [&applications](const ProcessIdentity& id) -> std::optional<ProcessesWindow::Application> {
        if (const auto found = applications.constFind(id.pid); found != applications.cend())
            return *found;
        return std::nullopt;
    };
    const struct {
        ProcessMetric row;
        const char* shown;
    } cases[] = {
        {row(10, 1, "firefox-esr"), "Firefox"},              // started by the session: the application itself
        {row(11, 10, "Isolated Web Co"), "Isolated Web Co"}, // the browser's helper
        {row(12, 10, "crashhelper"), "crashhelper"},         // no application claims it
        {row(20, 11, "gnome-terminal-"), "Terminal"},        // another application's child is its own
        {row(30, 999, "gnome-terminal-"), "Terminal"},       // its parent is not listed
        {row(40, 1, "tool"), "tool"},                        // an entry without a name
    };
    QList<ProcessMetric> rows;
    for (const auto& each : cases)
        rows.append(each.row);
    const QList<ProcessMetric> named = ProcessesWindow::withApplicationNames(rows, lookup);
    ASSERT_EQ(named.size(), rows.size());
    for (qsizetype i = 0; i < named.size(); ++i)
        EXPECT_EQ(named[i].name, QString::fromLatin1(cases[i].shown)) << cases[i].row.id.pid;
    EXPECT_EQ(ProcessesWindow::withApplicationNames(rows, {}).value(0).name, QStringLiteral("firefox-esr"))
        << "without a lookup nothing changes";
}

} // namespace
} // namespace talvorn
