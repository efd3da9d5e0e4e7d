/*
 * Checks the monitor and the view that show how much processor time and memory TALVORN itself
 * uses. Most tests feed a view from a scripted queue of readings, either by calling sample() by
 * hand or by showing the widget, and then compare the text it shows. A processor share needs two
 * readings, since it is the processor time gained divided by the time passed between them. The
 * last test takes real readings of the running process instead.
 */
#include "TALVORN/extras/footprint/OwnFootprintView.h"

#include "TALVORN/kit/KitFont.h"
#include "tests/support/DesktopTextSize.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <algorithm>
#include <deque>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using Reading = OwnFootprintMonitor::Reading;

// Readings handed out in order; none once they run out.
struct ScriptedReads {
    // An empty optional in the queue stands for a failed reading, which is also what an exhausted
    // queue gives.
    std::deque<std::optional<Reading>> readings;
    int asked = 0;
    // The returned function keeps a pointer to this script, so the script must outlive the views,
    // and views given the same script draw from one queue.
    OwnFootprintMonitor::Read read() {
        return [this]() -> std::optional<Reading> {
            ++asked;
            if (readings.empty())
                return std::nullopt;
            std::optional<Reading> next = readings.front();
            readings.pop_front();
            return next;
        };
    }
};

class OwnFootprintTest : public ::testing::Test {
protected:
    // The expected texts have a decimal point, so the default locale is pinned.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(saved); }
    // Built with the fixture, before SetUp() runs, so it holds the default locale from before the
    // change.
    QLocale saved;
};

TEST_F(OwnFootprintTest, ShowsMemoryFirstAndTheShareFromTheSecondReading) {
    constexpr quint64 second = 1000000000;
    ScriptedReads script;
    // A reading is processor time, then the moment it was measured, both in nanoseconds, then the
    // footprint in bytes.
    script.readings = {Reading{5 * second, 100 * second, 230 << 20},
                       Reading{5 * second + second / 2, 101 * second, 231 << 20},
                       // Processor time went back: the share stays, the reading becomes the base.
                       Reading{4 * second, 102 * second, 232 << 20},
                       // Several cores busy: above 100 %, uncapped.
                       Reading{7 * second, 104 * second, 232 << 20},
                       std::nullopt};
    OwnFootprintView row(OwnFootprintView::Form::row, script.read());
    OwnFootprintView caption(OwnFootprintView::Form::caption, script.read());
    EXPECT_EQ(row.shownText(), QStringLiteral("Measuring…"));
    EXPECT_EQ(caption.shownText(), QString());
    OwnFootprintMonitor& monitor = row.monitor();
    monitor.sample();
    EXPECT_FALSE(monitor.cpu());
    EXPECT_EQ(row.shownText(), QStringLiteral("230.0 MB"));
    monitor.sample();
    // 0.5 s of processor time over 1 s of measured time.
    EXPECT_DOUBLE_EQ(*monitor.cpu(), 0.5);
    EXPECT_EQ(row.shownText(), QStringLiteral("50.0% CPU \u00B7 231.0 MB"));
    monitor.sample();
    EXPECT_DOUBLE_EQ(*monitor.cpu(), 0.5);
    EXPECT_EQ(*monitor.footprint(), quint64(232) << 20);
    monitor.sample();
    // The base is now the third reading: 7 − 4 = 3 s of processor time over 104 − 102 = 2 s gives
    // 1.5. Against the second reading it would be 1.5 s over 3 s, or 0.5 again.
    EXPECT_DOUBLE_EQ(*monitor.cpu(), 1.5);
    EXPECT_EQ(row.shownText(), QStringLiteral("150.0% CPU \u00B7 232.0 MB"));
    // A failed reading changes nothing.
    monitor.sample();
    EXPECT_DOUBLE_EQ(*monitor.cpu(), 1.5);
    row.resize(560, 64);
    talvorn::testing::writeShot(row, QStringLiteral("own-footprint-row"));

    // The caption measures on its own.
    EXPECT_EQ(caption.shownText(), QString());
    // The row has used up all five entries of the shared script, so this sample gets nothing and
    // the caption stays blank.
    caption.monitor().sample();
    EXPECT_EQ(caption.shownText(), QString());
}

TEST_F(OwnFootprintTest, MeasuresOnlyWhileItsWindowCanBeSeen) {
    ScriptedReads script;
    // Processor time grows by 1000 ns for every 4000 ns measured, so two neighbouring readings
    // give 25 %.
    for (quint64 i = 0; i < 10; ++i)
        script.readings.push_back(Reading{i * 1000, (i + 1) * 4000, 64 << 20});
    OwnFootprintView caption(OwnFootprintView::Form::caption, script.read());
    EXPECT_EQ(script.asked, 0);
    caption.resize(320, 24);
    caption.show();
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return script.asked == 1; }));
    EXPECT_EQ(caption.shownText(), QStringLiteral("TALVORN: 64.0 MB"));
    talvorn::testing::writeShot(caption, QStringLiteral("own-footprint-caption"));
    caption.hide();
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return !caption.monitor().isRunning(); }));
    // Counted once the monitor has stopped, so a late reading can't blur the comparison after the
    // next show().
    const int asked = script.asked;
    caption.show();
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return script.asked == asked + 1; }));
    // A share appears at once because the last reading from before hiding still serves as the
    // base.
    EXPECT_TRUE(caption.shownText().startsWith(QStringLiteral("TALVORN: 25.0% CPU")));
}

// Home's caption and the row are read beside the kit's text: under a larger desktop text size they
// grow with it instead of staying at their design sizes.
TEST_F(OwnFootprintTest, ItsFiguresFollowTheDesktopsTextSize) {
    const talvorn::testing::DesktopTextSize large(15);
    ScriptedReads script;
    for (const auto& [form, design] : {std::pair{OwnFootprintView::Form::caption, 11}, std::pair{OwnFootprintView::Form::row, 12}}) {
        OwnFootprintView view(form, script.read());
        const QList<QLabel*> labels = view.findChildren<QLabel*>();
        // The script is empty, so the label is found by what a view shows before any reading:
        // "Measuring…" in the row, nothing in the caption.
        const auto found = std::ranges::find_if(labels, [&view](const QLabel* label) { return label->text() == view.shownText(); });
        ASSERT_NE(found, labels.end());
        const QLabel* text = *found;
        EXPECT_EQ(text->font().pixelSize(), KitFont::make(design, QFont::Normal).pixelSize()) << design;
        // Without this, the comparison above would also pass if KitFont didn't scale at all.
        EXPECT_GT(text->font().pixelSize(), design);
    }
}

TEST_F(OwnFootprintTest, ReadsThisProcessCheaply) {
    const std::optional<Reading> first = OwnFootprintMonitor::readThisProcess();
    ASSERT_TRUE(first);
    EXPECT_GT(first->footprint, 0u);
    // Volatile keeps the compiler from dropping the loop, which has to burn enough processor time
    // for the second reading to be higher.
    volatile double sink = 0;
    for (int i = 0; i < 20000000; ++i)
        sink = sink + i * 0.5;
    const std::optional<Reading> second = OwnFootprintMonitor::readThisProcess();
    ASSERT_TRUE(second);
    EXPECT_GT(second->cpuNanoseconds, first->cpuNanoseconds);
    EXPECT_GT(second->measuredNanoseconds, first->measuredNanoseconds);
}

} // namespace
} // namespace talvorn
