/*
 * Runs the real statistics controller on a scripted sampler and checks what the dashboard makes of
 * the readings: card texts, caption, hidden sections, refresh label and history charts. A test
 * changes the sampler's next reading or the preferences and calls read(), which refreshes the
 * controller and waits until the history has a newer point; then the view's texts are compared.
 * The scripted figures are simple enough to work out the expected texts by hand. The caption and
 * chart tests need neither sampler nor controller, as they hand their input straight to the code
 * under test.
 */
#include "TALVORN/statistics/views/StatisticsDashboardView.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/statistics/core/StatisticsAlertsController.h"
#include "TALVORN/statistics/core/StatisticsController.h"
#include "TALVORN/statistics/core/StatisticsPreferencesStore.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/statistics/views/StatisticsHistoryChart.h"
#include "TALVORN/vocabulary/MonitoringStatusView.h"
#include "platform/appearance/Appearance.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/statistics/StatisticsStandIns.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLocale>
#include <QPromise>
#include <QScrollArea>
#include <QTest>

namespace talvorn {
namespace {

using talvorn::testing::waitUntil;
using namespace std::chrono_literals;
// 64 bits wide, since 16 GiB would overflow a 32-bit number.
constexpr quint64 GiB = 1ULL << 30;

// Answers each read at once with the reading the test scripted, uptime one second further each time.
class ScriptedSampler final : public StatisticsSampling {
public:
    // The pattern for the coming reads. sample() copies it and fills in uptime, date, ticks and
    // network counts on the copy, so changes made here by a test last until it changes them again.
    RawStatisticsSample next;
    bool cpu = true;
    double uptime = 100;
    // A running total, raised by 100 a read; the load shown comes from the difference between two
    // reads.
    quint32 ticks = 0;
    // Set: the next read waits for finishHeld().
    bool hold = false;
    std::unique_ptr<QPromise<std::optional<RawStatisticsSample>>> held;

    // Needs a held read, so call it after a refresh made with hold set. It delivers next as it
    // stands, without the uptime, date, ticks and network counts that sample() fills in. finish()
    // must come before reset(), because destroying an unfinished QPromise cancels its future.
    void finishHeld() {
        held->addResult(std::optional<RawStatisticsSample>(next));
        held->finish();
        held.reset();
    }

    QFuture<std::optional<RawStatisticsSample>> sample(bool, StatisticsScope, platform::HardwarePreferences,
                                                       std::shared_ptr<std::atomic_bool>) override {
        // The exchange clears hold, so one read is held and the following ones are answered at
        // once again.
        if (std::exchange(hold, false)) {
            held = std::make_unique<QPromise<std::optional<RawStatisticsSample>>>();
            held->start();
            return held->future();
        }
        RawStatisticsSample sample = next;
        // The first read has uptime 101 and 100 ticks, the second 102 and 200. The constant step
        // of one second makes a rate equal to the growth between two reads.
        uptime += 1;
        ticks += 100;
        sample.uptime = uptime;
        sample.capturedAt = QDateTime::fromSecsSinceEpoch(1'700'000'000 + qint64(uptime), Qt::UTC);
        // The third figure is idle time. From 200 to 300 ticks the first processor gains 25 and 12
        // busy ticks and 62 idle ones, the second 50 and 25 busy and 25 idle. Whole-number
        // division cuts off the halves, which is too little to move the rounded total of 56%.
        if (cpu)
            sample.cpu = QList<CPUTicks>{{ticks / 4, ticks / 8, ticks * 5 / 8, 0},
                                         {ticks / 2, ticks / 4, ticks / 4, 0}};
        if (sample.interfaces)
            for (platform::NetworkCounter& counter : *sample.interfaces) {
                // Added to the copy, so the counts do not pile up in next. They grow by 1,300,000
                // and 200,000 bytes for each second of uptime.
                counter.received += quint64(uptime) * 1'300'000;
                counter.sent += quint64(uptime) * 200'000;
            }
        return QtFuture::makeReadyFuture(std::optional<RawStatisticsSample>(sample));
    }
};

using statisticstesting::NoLifecycle;
using statisticstesting::NoNotifications;

platform::NetworkCounter counter(const char* name, quint32 index) {
    platform::NetworkCounter result;
    result.name = QString::fromLatin1(name);
    result.index = index;
    return result;
}

// The order of the members matters. The controller is built from those above it, and the view
// comes last, so it is destroyed first, while the controller it works on still exists.
struct Dashboard {
    platform::FakeContinuousClock clock;
    platform::FakeDefaults defaults;
    StatisticsPreferencesStore store{defaults};
    ScriptedSampler sampler;
    NoLifecycle monitor;
    NoNotifications notifications;
    StatisticsAlertsController alerts{notifications};
    StatisticsController controller{{store, sampler, monitor, clock, alerts, nullptr, false}};
    std::unique_ptr<StatisticsDashboardView> view;

    Dashboard() {
        // The default locale belongs to the whole process. It is fixed here so that decimal points
        // and unit texts do not depend on the machine's language.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        RawStatisticsSample& next = sampler.next;
        // 9 of 16 GiB are shown as used, which is 56.25 %. The last figure, 10 GiB, is what must
        // appear as available; it differs from the 7 GiB that subtraction would give, so the two
        // cannot be mistaken for each other.
        next.memory =
            platform::MemoryMetrics{16 * GiB, 6 * GiB, 2 * GiB, 1 * GiB, 0, 3 * GiB, std::nullopt, 2 * GiB, 10 * GiB};
        // The primary interface is neither first in the list nor lowest in name, so picking the
        // first entry would not pass for following the primary one.
        next.interfaces =
            QList<platform::NetworkCounter>{counter("br-3f2a", 4), counter("eth0", 2), counter("wg-home", 7)};
        next.primaryInterface = QStringLiteral("eth0");
        next.volumes =
            QList<VolumeMetrics>{{QStringLiteral("System Disk"), QStringLiteral("/"), 500'000'000'000,
                                  125'000'000'000, QStringLiteral("1:2:/")},
                                 {QStringLiteral("My Photos"), QStringLiteral("/run/media/ann/My Photos"),
                                  64'000'000'000, 60'000'000'000, std::nullopt}};
        next.volumesCapturedAt = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
        SystemStatistics system;
        system.pressure = platform::MemoryPressure::warning;
        system.loadAverages = {1.52, 1.31, 1.2};
        next.system = system;
        view = std::make_unique<StatisticsDashboardView>(StatisticsDashboardView::Dependencies{controller});
        view->resize(760, 1500);
    }
    // Sets the C locale, not whichever one was the default before the test.
    ~Dashboard() { QLocale::setDefault(QLocale::c()); }

    // Takes `count` readings, each applied before the next.
    void read(int count) {
        for (int i = 0; i < count; ++i) {
            // History ids grow, so a larger last id proves that a new reading was applied. With an
            // empty history the wait is for an id above 0.
            const auto before = controller.history().isEmpty() ? 0 : controller.history().last().id;
            controller.refresh(false);
            // A failed ASSERT leaves this function and not the test that called it, so the test's
            // own checks still run after a timeout.
            ASSERT_TRUE(waitUntil(
                [&] { return !controller.history().isEmpty() && controller.history().last().id > before; }));
        }
    }
};

// The dashboard as its page holds it, at the height its content takes at its width: a window
// shorter than that squeezes the cards, which the page's scroll view never does.
void writeWholeShot(StatisticsDashboardView& view, const QString& name) {
    // A new height can change the layout and with it the height wanted, so the size is settled in
    // three passes. Posted events are delivered first so that pending layout work counts. The size
    // hint steps in where heightForWidth gives -1, Qt's answer for a widget whose height does not
    // depend on its width.
    for (int pass = 0; pass < 3; ++pass) {
        QCoreApplication::sendPostedEvents();
        view.resize(view.width(), std::max(view.heightForWidth(view.width()), view.sizeHint().height()));
    }
    talvorn::testing::writeShot(view, name);
}

TEST(StatisticsDashboardViewTest, WaitingShowsTheStatusAndNoCard) {
    Dashboard d;
    d.view->show();
    // Sampling was never enabled here, so there is no reading for a card to show.
    EXPECT_FALSE(d.view->card(QStringLiteral("cpu"))->isVisible());
    EXPECT_TRUE(d.view->text(QStringLiteral("caption")).endsWith(QStringLiteral("\u00B7 5-minute recent history")));
    writeWholeShot(*d.view, QStringLiteral("statistics-dashboard-waiting"));
}

TEST(StatisticsDashboardViewTest, TheCaptionTellsTheIntervalAndTheHistory) {
    StatisticsPreferences preferences;
    EXPECT_EQ(StatisticsDashboardView::headerCaption(2, preferences),
              QStringLiteral("Update interval: 2 seconds \u00B7 5-minute recent history"));
    preferences.historyMinutes = 15;
    // An interval of 1 takes the singular, "1 second".
    EXPECT_EQ(StatisticsDashboardView::headerCaption(1, preferences),
              QStringLiteral("Update interval: 1 second \u00B7 15-minute recent history"));
    StatisticsOptions options;
    // Switching recent history off wins over the 15 minutes still set above.
    options.recentHistoryEnabled = false;
    preferences.advanced = options;
    EXPECT_EQ(StatisticsDashboardView::headerCaption(5, preferences),
              QStringLiteral("Update interval: 5 seconds \u00B7 Recent history off"));
}

TEST(StatisticsDashboardViewTest, ACardBelowTheFoldIsBroughtUpToDateWhenScrolledTo) {
    Dashboard d;
    // As the Statistics page holds it: a viewport that shows the CPU card and not the network's.
    QScrollArea area;
    area.setWidgetResizable(true);
    area.resize(780, 420);
    // QScrollArea takes ownership of its widget, so the unique_ptr must let go or the view would
    // be deleted twice. The area is declared after d and so goes first, taking the view with it
    // while the controller is alive. From here on d.view is null; use view.
    StatisticsDashboardView* view = d.view.release();
    area.setWidget(view);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    d.controller.setEnabled(true);
    d.read(3);
    // Looks at the labels as they stand, so a card that has not been brought up to date is caught
    // with its old text.
    const auto shows = [view](const char* section, const QString& value) {
        for (const KitText* text : view->card(QString::fromLatin1(section))->findChildren<KitText*>())
            if (text->text() == value)
                return true;
        return false;
    };
    EXPECT_TRUE(shows("cpu", QStringLiteral("56%")));
    EXPECT_FALSE(shows("network", QStringLiteral("1.2 MiB/s"))) << "out of sight, nothing was laid out anew";

    // No waiting follows the scroll: the card has to be up to date by the time this call returns.
    area.ensureWidgetVisible(view->card(QStringLiteral("network")));
    EXPECT_TRUE(shows("network", QStringLiteral("1.2 MiB/s"))) << "the reading is there before it is drawn";
}

TEST(StatisticsDashboardViewTest, CardsShowTheReadingInTheUsersUnits) {
    Dashboard d;
    d.view->show();
    d.controller.setEnabled(true);
    // Loads and rates need two readings to compare, so a single one would not do.
    d.read(3);
    for (const char* section : {"cpu", "memory", "network", "storage"})
        EXPECT_TRUE(d.view->card(QString::fromLatin1(section))->isVisible()) << section;
    // Both processors: (25 + 12.5) % and 75 % busy of their ticks.
    EXPECT_EQ(d.view->text(QStringLiteral("cpu-total")), QStringLiteral("56%"));
    EXPECT_EQ(d.view->text(QStringLiteral("cpu-idle")), QStringLiteral("44%"));
    EXPECT_EQ(d.view->text(QStringLiteral("cpu-load")), QStringLiteral("1.52 / 1.31 / 1.20"));
    EXPECT_EQ(d.view->text(QStringLiteral("memory-total")), QStringLiteral("56%"));
    EXPECT_EQ(d.view->text(QStringLiteral("memory-used")), QStringLiteral("9 GiB / 16 GiB"));
    // The kernel's figure, as free shows it, not physical less used.
    EXPECT_EQ(d.view->text(QStringLiteral("memory-available")), QStringLiteral("10 GiB"));
    EXPECT_EQ(d.view->text(QStringLiteral("memory-pressure")), QStringLiteral("Elevated"));
    EXPECT_EQ(d.view->text(QStringLiteral("memory-swap")), QStringLiteral("0 B / 2 GiB"));
    EXPECT_EQ(d.view->text(QStringLiteral("memory-purgeable")), QStringLiteral("Unavailable"));
    // 1,300,000 bytes a second divided by 1,048,576 is about 1.24.
    EXPECT_EQ(d.view->text(QStringLiteral("network-received")), QStringLiteral("1.2 MiB/s"));
    EXPECT_TRUE(d.view->text(QStringLiteral("network-interface"))
                    .startsWith(QStringLiteral("eth0 \u00B7 Interface counters: ")));
    EXPECT_TRUE(d.view->text(QStringLiteral("storage-read")).startsWith(QStringLiteral("Capacity read: ")));
    writeWholeShot(*d.view, QStringLiteral("statistics-dashboard-light"));
    KitEnvironment::setAppearance(d.view.get(), {platform::ColorScheme::dark});
    writeWholeShot(*d.view, QStringLiteral("statistics-dashboard-dark"));

    // Preferences are changed as a whole: copy them, alter the options in the copy, store these
    // under advanced and hand everything back.
    StatisticsPreferences decimal = d.controller.preferences();
    StatisticsOptions options = decimal.effectiveOptions();
    options.units = QStringLiteral("decimal");
    decimal.advanced = options;
    d.controller.setPreferences(decimal);
    d.read(1);
    // 9 GiB are 9,663,676,416 bytes and 16 GiB are 17,179,869,184, hence 9.66 and 17.18 in units
    // of a thousand million.
    EXPECT_EQ(d.view->text(QStringLiteral("memory-used")), QStringLiteral("9.66 GB / 17.18 GB"));
}

TEST(StatisticsDashboardViewTest, ChoosingATunnelByItsNameFollowsIt) {
    Dashboard d;
    d.view->show();
    d.controller.setEnabled(true);
    d.read(2);
    QComboBox* picker = d.view->interfacePicker();
    // The three scripted interfaces and the Automatic entry.
    ASSERT_EQ(picker->count(), 4);
    EXPECT_EQ(picker->currentText(), QStringLiteral("Automatic"));
    const int tunnel = picker->findText(QStringLiteral("wg-home"));
    ASSERT_GE(tunnel, 0);
    picker->setCurrentIndex(tunnel);
    // setCurrentIndex does not send activated, so the test does. The preference keeps the
    // interface's name, not its place in the list.
    Q_EMIT picker->activated(tunnel);
    EXPECT_EQ(d.controller.preferences().networkInterface, QStringLiteral("wg-home"));
    d.read(2);
    EXPECT_TRUE(
        d.view->text(QStringLiteral("network-interface")).startsWith(QStringLiteral("wg-home \u00B7")));
    EXPECT_EQ(picker->currentText(), QStringLiteral("wg-home"));
}

TEST(StatisticsDashboardViewTest, WithoutReadingsTheCardsSaySo) {
    Dashboard d;
    // The ticks are made in sample() and not taken from next, so they need this flag where the
    // other readings are simply reset.
    d.sampler.cpu = false;
    d.sampler.next.memory.reset();
    d.sampler.next.interfaces.reset();
    d.sampler.next.volumes.reset();
    d.view->show();
    d.controller.setEnabled(true);
    d.read(2);
    EXPECT_EQ(d.view->text(QStringLiteral("cpu-total")), QStringLiteral("\u2014"));
    EXPECT_EQ(d.view->text(QStringLiteral("cpu-state")), QStringLiteral("CPU measurements are unavailable."));
    EXPECT_EQ(d.view->text(QStringLiteral("memory-used")), QStringLiteral("Unavailable / Unavailable"));
    EXPECT_EQ(d.view->text(QStringLiteral("network-interface")),
              QStringLiteral("Network measurements are unavailable."));
    // The storage card stays in place even without any volumes.
    EXPECT_TRUE(d.view->findChild<QWidget*>(QStringLiteral("statisticsStorage"))->isVisible());
}

TEST(StatisticsDashboardViewTest, HiddenSectionsCanAllBeShownAgain) {
    Dashboard d;
    StatisticsPreferences none = d.controller.preferences();
    StatisticsOptions options = none.effectiveOptions();
    options.sections.clear();
    none.advanced = options;
    // A setting that has nothing to do with sections, to show further down that bringing them back
    // leaves the rest of the preferences alone.
    none.historyMinutes = 15;
    d.controller.setPreferences(none);
    d.view->show();
    d.controller.setEnabled(true);
    d.read(1);
    EXPECT_TRUE(d.view->sectionsHiddenNotice()->isVisible());
    EXPECT_FALSE(d.view->card(QStringLiteral("cpu"))->isVisible());
    writeWholeShot(*d.view, QStringLiteral("statistics-dashboard-hidden-sections"));
    d.view->showAllSectionsButton()->click();
    EXPECT_EQ(d.controller.preferences().effectiveOptions().sections.size(), 7);
    EXPECT_EQ(d.controller.preferences().historyMinutes, 15);
    d.read(1);
    EXPECT_FALSE(d.view->sectionsHiddenNotice()->isVisible());
    EXPECT_TRUE(d.view->card(QStringLiteral("storage"))->isVisible());
}

TEST(StatisticsDashboardViewTest, TheStatusSaysRefreshingOnlyOnceAReadHasLasted) {
    Dashboard d;
    d.view->show();
    d.controller.setEnabled(true);
    d.read(1);
    const MonitoringStatusView& status = *d.view->status();
    // A read of a few milliseconds, as a timed read is, never turns the label over.
    d.controller.refresh(false);
    EXPECT_TRUE(d.controller.isRefreshing());
    EXPECT_FALSE(status.isRefreshing());
    d.read(1);
    EXPECT_FALSE(status.isRefreshing());

    // From here the read stays open until finishHeld(), so the view's delay can run out.
    d.sampler.hold = true;
    QElapsedTimer waited;
    waited.start();
    d.controller.refresh(false);
    // A third of the delay is well short of it, so the label must still be at rest.
    QTest::qWait(StatisticsDashboardView::refreshingShownAfterMs / 3);
    EXPECT_FALSE(status.isRefreshing());
    ASSERT_TRUE(waitUntil([&] { return status.isRefreshing(); }));
    // Qt lets a coarse timer fire up to 5 % early.
    EXPECT_GE(waited.elapsed(), StatisticsDashboardView::refreshingShownAfterMs * 9 / 10);
    EXPECT_EQ(status.refreshButton().text(), QStringLiteral("Refreshing\u2026"));
    EXPECT_FALSE(status.refreshButton().isEnabled());

    // The label must go back by itself once the held read ends, with the button usable again.
    d.sampler.finishHeld();
    ASSERT_TRUE(waitUntil([&] { return !status.isRefreshing(); }));
    EXPECT_EQ(status.refreshButton().text(), QStringLiteral("Refresh"));
    EXPECT_TRUE(status.refreshButton().isEnabled());
}

TEST(StatisticsDashboardViewTest, ChartLinesBreakWhereMeasurementDid) {
    QList<StatisticsHistoryPoint> history;
    // Ids count from 1 in the order of the calls. Sent repeats received, so both network lines
    // must break at the same places.
    const auto point = [&](qint64 second, std::optional<double> cpu, quint64 segment,
                           std::optional<double> received, quint64 networkSegment) {
        StatisticsHistoryPoint p;
        p.id = quint64(history.size() + 1);
        p.time = QDateTime::fromSecsSinceEpoch(1'700'000'000 + second, Qt::UTC);
        p.cpu = cpu;
        p.segment = segment;
        p.received = received;
        p.sent = received;
        p.networkSegment = networkSegment;
        history.append(p);
    };
    // A point without a value opens each new segment. Second 34 starts a new one for the network
    // alone, so the processor's line runs on where the network's breaks.
    point(0, std::nullopt, 2, std::nullopt, 2);
    point(2, 0.2, 2, 100, 2);
    point(4, 0.4, 2, 300, 2);
    point(30, std::nullopt, 4, std::nullopt, 4);
    point(32, 0.3, 4, 200, 4);
    point(34, 0.5, 4, std::nullopt, 5);
    point(36, 0.6, 4, 50, 5);
    const auto cpu = StatisticsHistoryChart::linesOf(history, StatisticsHistoryChart::Kind::cpu);
    // The lines are [2, 4] and [32, 34, 36]: the empty points at 0 and 30 belong to neither.
    ASSERT_EQ(cpu.size(), 2);
    EXPECT_EQ(cpu[0].points.size(), 2);
    EXPECT_EQ(cpu[1].points.size(), 3);
    const auto network = StatisticsHistoryChart::linesOf(history, StatisticsHistoryChart::Kind::network);
    // Receive and send each: [2,4], [32], [36].
    ASSERT_EQ(network.size(), 6);
    EXPECT_EQ(network[0].points.size(), 2);
    // A single measurement between two breaks still makes a line of its own.
    EXPECT_EQ(network[1].points.size(), 1);
    // The three receive lines come first, so index 3 is the first send line.
    EXPECT_EQ(network[3].series, 1);

    StatisticsHistoryChart cpuChart(StatisticsHistoryChart::Kind::cpu);
    cpuChart.setHistory(history, QStringLiteral("binary"), false);
    cpuChart.resize(420, 120);
    talvorn::testing::writeShot(cpuChart, QStringLiteral("statistics-chart-cpu-break"));
    StatisticsHistoryChart networkChart(StatisticsHistoryChart::Kind::network);
    networkChart.setHistory(history, QStringLiteral("binary"), false);
    networkChart.resize(420, 120);
    talvorn::testing::writeShot(networkChart, QStringLiteral("statistics-chart-network-break"));
}

TEST(StatisticsDashboardViewTest, AChartKeepingItsAxesDrawsWhatAFreshChartDraws) {
    // The axes and grid are kept between readings: every change they depend on must draw them anew.
    const auto history = [](double largest) {
        QList<StatisticsHistoryPoint> points;
        for (int second = 0; second < 4; ++second) {
            StatisticsHistoryPoint p;
            p.id = quint64(second + 1);
            p.time = QDateTime::fromSecsSinceEpoch(1'700'000'000 + second, Qt::UTC);
            p.cpu = 0.1 * second;
            p.received = largest * second / 3;
            p.sent = largest / 2;
            points.append(p);
        }
        return points;
    };
    // One look of the chart; change names what differs from the state before it and is printed
    // when the pictures do not match.
    struct State {
        const char* change;
        double largest;
        QString units;
        bool bits;
        QSize size;
        platform::ColorScheme scheme;
    };
    // The order matters, because the kept chart passes through the states one after another and
    // each row changes something the axes may depend on.
    const QList<State> states{
        {"first drawing", 2'000, QStringLiteral("binary"), false, {420, 120}, platform::ColorScheme::light},
        {"a higher scale", 9'000'000, QStringLiteral("binary"), false, {420, 120}, platform::ColorScheme::light},
        {"other units", 9'000'000, QStringLiteral("decimal"), true, {420, 120}, platform::ColorScheme::light},
        {"a new width", 9'000'000, QStringLiteral("decimal"), true, {300, 120}, platform::ColorScheme::light},
        {"the dark colours", 9'000'000, QStringLiteral("decimal"), true, {300, 120}, platform::ColorScheme::dark},
    };
    for (const auto kind : {StatisticsHistoryChart::Kind::network, StatisticsHistoryChart::Kind::cpu}) {
        // Made once per kind, outside the inner loop, so that it carries its axes from one state
        // into the next.
        StatisticsHistoryChart kept(kind);
        for (const State& state : states) {
            kept.setHistory(history(state.largest), state.units, state.bits);
            kept.resize(state.size);
            KitEnvironment::setAppearance(&kept, {state.scheme});
            // Built anew for each state, so it has no earlier axes to reuse and serves as the
            // standard.
            StatisticsHistoryChart fresh(kind);
            fresh.setHistory(history(state.largest), state.units, state.bits);
            fresh.resize(state.size);
            KitEnvironment::setAppearance(&fresh, {state.scheme});
            // grab() also draws the kept chart, which leaves it with the axes of this state for
            // the next round to replace.
            EXPECT_EQ(kept.grab().toImage(), fresh.grab().toImage()) << state.change;
        }
    }
}

} // namespace
} // namespace talvorn
