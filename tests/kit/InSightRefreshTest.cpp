/*
 * Checks when a refresh asked for on behalf of a widget runs: at once while the widget can be seen
 * or its window was never shown, otherwise held until the widget comes back into sight. Each test
 * builds a scroll area of three sections and asks for refreshes of the last one, then compares how
 * often the callback ran with the number that section was last painted with.
 */
#include "TALVORN/kit/InSightRefresh.h"

#include "tests/support/TestSupport.h"

#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using talvorn::InSightRefresh;

namespace {

// Keeps what its section showed when it was last drawn, so a refresh that came after the drawing
// shows as a stale frame.
class Section final : public QWidget {
public:
    Section() { setFixedHeight(300); }
    int shown = 0;
    // Starts at -1 because readings count up from 0, so a section never painted can't be mistaken
    // for one painted with a stale 0.
    int drawnWith = -1;

protected:
    void paintEvent(QPaintEvent*) override {
        drawnWith = shown;
        QPainter(this).fillRect(rect(), Qt::white);
    }
};

// A 200-point viewport over three 300-point sections, the last well below the fold.
struct Page {
    QScrollArea area;
    Section* top = new Section;
    Section* middle = new Section;
    Section* bottom = new Section;
    int refreshes = 0;
    int asked = 0;
    InSightRefresh* refresh = nullptr;

    Page() {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        for (Section* section : {top, middle, bottom})
            column->addWidget(section);
        area.setWidget(content);
        // The content fills the viewport but never shrinks below its minimum, so three fixed
        // sections keep it taller than 200 and leave something to scroll.
        area.setWidgetResizable(true);
        area.resize(300, 200);
        refresh = new InSightRefresh(*bottom, [this] {
            ++refreshes;
            // Reads the counter when the refresh runs, not when it was asked for, so several
            // requests folded into one still show the latest number.
            bottom->shown = asked;
            bottom->update();
        });
    }

    void ask() {
        ++asked;
        refresh->request();
    }
};

} // namespace

TEST(InSightRefreshTest, ASectionBelowTheFoldIsRefreshedOnceWhenScrolledToAndBeforeItIsDrawn) {
    Page page;
    page.area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page.area));
    EXPECT_FALSE(InSightRefresh::inSight(*page.bottom));
    EXPECT_TRUE(InSightRefresh::inSight(*page.top));

    // Three requests bring asked to 3 while the one waiting refresh has not run.
    for (int second = 0; second < 3; ++second)
        page.ask();
    EXPECT_EQ(page.refreshes, 0);
    EXPECT_TRUE(page.refresh->isPending());

    // No events are processed before the next check, so the refresh has to run inside this call.
    page.area.verticalScrollBar()->setValue(page.area.verticalScrollBar()->maximum());
    EXPECT_EQ(page.refreshes, 1) << "the waiting refresh runs as the section comes into sight";
    EXPECT_FALSE(page.refresh->isPending());
    // Waits for the first paint only: a refresh that came after it would have left 0 here, not 3.
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return page.bottom->drawnWith != -1; }));
    EXPECT_EQ(page.bottom->drawnWith, 3) << "its first frame in sight shows the latest reading";

    page.ask();
    EXPECT_EQ(page.refreshes, 2) << "in sight, a refresh runs at once";
}

TEST(InSightRefreshTest, AHiddenSectionWaitsUntilShownAndAWindowNotOnScreenIsRefreshedAtOnce) {
    Page page;
    page.ask();
    EXPECT_EQ(page.refreshes, 1) << "a window not on screen may be grabbed or read: refreshed at once";

    // Tall enough for every section: only being hidden keeps it out of sight.
    page.area.resize(300, 1000);
    page.area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page.area));
    page.bottom->hide();
    page.ask();
    EXPECT_EQ(page.refreshes, 1);
    page.bottom->show();
    EXPECT_TRUE(talvorn::testing::waitUntil([&] { return page.refreshes == 2; }));

    page.ask();
    // The count is 3 whether the request ran by itself or waited for this flush; the second flush
    // must add nothing.
    page.refresh->flush();
    EXPECT_EQ(page.refreshes, 3);
    page.refresh->flush();
    EXPECT_EQ(page.refreshes, 3) << "flushing runs only a refresh that waits";
}

TEST(InSightRefreshTest, ASectionWithUpdatesOffCatchesUpJustAfterItIsDrawnAgain) {
    Page page;
    page.area.resize(300, 1000);
    page.area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page.area));
    // As a page's sheet covering the section whole leaves it.
    page.area.widget()->setUpdatesEnabled(false);
    page.ask();
    page.ask();
    EXPECT_EQ(page.refreshes, 0) << "a section nobody sees was laid out again";

    page.area.widget()->setUpdatesEnabled(true);
    EXPECT_TRUE(talvorn::testing::waitUntil([&] { return page.refreshes == 1; }));
    // Waits for the value, not for the next paint, since a frame drawn before the refresh may
    // still carry the old number.
    EXPECT_TRUE(talvorn::testing::waitUntil([&] { return page.bottom->drawnWith == 2; }))
        << "the pass after it shows the latest reading";
}
