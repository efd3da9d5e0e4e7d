/*
 * Drives V3ScrollSpy with made-up section positions and checks which section it marks as current.
 * Tops are measured from the top of the viewport, so they shrink and turn negative as the page
 * scrolls down. Normally the reading position decides; near the end of a scrolled page the last
 * section can win, and a pin overrides both until it is released. The spy keeps what it was told
 * between calls, so the order of reports matters.
 */
#include "TALVORN/kit/V3ScrollSpy.h"

#include "tests/support/TestSupport.h"

#include <QSignalSpy>
#include <QTest>
#include <utility>
#include <vector>

using talvorn::V3ScrollSpy;

namespace {

void reportAll(V3ScrollSpy& spy, const std::vector<std::pair<QString, qreal>>& tops) {
    for (const auto& [id, top] : tops)
        spy.report(id, top);
}

// A spy that has seen the page at rest: a, b and c at 84, 420 and 900 in a 700-point page.
void atRest(V3ScrollSpy& spy) {
    spy.setViewport(700);
    // These first tops are the resting positions; later reports that differ from them show that
    // the page has been scrolled.
    reportAll(spy, {{"a", 84}, {"b", 420}, {"c", 900}});
}

} // namespace

TEST(V3ScrollSpyTest, TheReadingPositionDecides) {
    // The second and third rows put the reading line between 120 and 161: b at 120 has reached it,
    // b at 161 has not.
    const struct {
        std::vector<std::pair<QString, qreal>> tops;
        QString current;
    } cases[] = {
        {{{"a", 84}, {"b", 420}, {"c", 900}}, "a"},
        {{{"a", -216}, {"b", 120}, {"c", 600}}, "b"},
        {{{"a", -216}, {"b", 161}, {"c", 600}}, "a"},
        {{{"a", 200}, {"b", 500}}, "a"}, // nothing reached the line: the topmost
    };
    for (const auto& c : cases) {
        V3ScrollSpy spy;
        reportAll(spy, c.tops);
        ASSERT_TRUE(spy.current());
        EXPECT_EQ(*spy.current(), c.current);
    }
    EXPECT_FALSE(V3ScrollSpy().current());
}

TEST(V3ScrollSpyTest, AtTheEndOfAScrolledPageAShortLastSectionCounts) {
    V3ScrollSpy spy;
    atRest(spy);
    // An end at 1400 is 700 points below the viewport's bottom, so c at 400 must wait although it
    // is in view.
    spy.setEnd(1400);
    reportAll(spy, {{"a", -400}, {"b", -64}, {"c", 400}});
    EXPECT_EQ(spy.current(), "b");
    spy.setEnd(702); // within 4 points of the bottom
    EXPECT_EQ(spy.current(), "c");

    // A last section whose top is not above the bottom margin is not taken.
    V3ScrollSpy late;
    atRest(late);
    reportAll(late, {{"a", -300}, {"b", 100}, {"c", 665}});
    late.setEnd(704);
    // At 665 only 35 of the 700 points show c, so b keeps the mark.
    EXPECT_EQ(late.current(), "b");
}

TEST(V3ScrollSpyTest, TheEndRuleNeedsAScrolledPageAViewportAndAnEnd) {
    V3ScrollSpy unscrolled;
    unscrolled.setViewport(700);
    reportAll(unscrolled, {{"a", 84}, {"b", 300}, {"c", 500}});
    unscrolled.setEnd(690); // the content fits, nothing moved 20 points
    EXPECT_EQ(unscrolled.current(), "a");

    V3ScrollSpy noViewport;
    reportAll(noViewport, {{"a", 84}, {"b", 420}});
    reportAll(noViewport, {{"a", -200}, {"b", 136}});
    noViewport.setEnd(-10);
    EXPECT_EQ(noViewport.current(), "b");

    // Scrolled and with a viewport, but setEnd was not called, so c is not taken.
    V3ScrollSpy noEnd;
    atRest(noEnd);
    reportAll(noEnd, {{"a", -400}, {"b", -64}, {"c", 400}});
    EXPECT_EQ(noEnd.current(), "b");
}

TEST(V3ScrollSpyTest, APinHoldsTheMarkUntilTheSectionMovesMoreThanSixPoints) {
    V3ScrollSpy spy;
    atRest(spy);
    QSignalSpy changed(&spy, &V3ScrollSpy::currentChanged);
    // The delay is a minute, so the pin cannot settle by itself during the test; settlePin does it
    // by hand below.
    spy.pin("c", 60000);
    EXPECT_EQ(spy.current(), "c");
    reportAll(spy, {{"a", -500}, {"b", -200}, {"c", 300}});
    EXPECT_EQ(spy.current(), "c");

    spy.settlePin("c");
    ASSERT_TRUE(spy.pinned());
    EXPECT_EQ(spy.pinned()->top, 300);
    // Exactly 6 points from the settled 300 still holds the pin.
    spy.report("c", 306);
    EXPECT_EQ(spy.current(), "c");
    spy.report("c", 313); // 7 points from where it settled
    EXPECT_FALSE(spy.pinned());
    // With the pin gone the reading position decides again: b at -200 has passed the line, c at
    // 313 has not.
    EXPECT_EQ(spy.current(), "b");
    // One change to c when pinned and one to b on release; the scrolling in between signals
    // nothing.
    EXPECT_EQ(changed.count(), 2);
}

TEST(V3ScrollSpyTest, AnUnreportedPinnedSectionStaysMarked) {
    V3ScrollSpy spy;
    atRest(spy);
    spy.pin("missing", 60000);
    spy.settlePin("missing");
    ASSERT_TRUE(spy.pinned());
    // Without a reported top there is no distance to measure, so scrolling the other sections
    // cannot release the pin.
    EXPECT_FALSE(spy.pinned()->top);
    reportAll(spy, {{"a", -300}, {"b", 50}});
    EXPECT_EQ(spy.current(), "missing");
}

TEST(V3ScrollSpyTest, OnlyTheLatestPinSettles) {
    V3ScrollSpy spy;
    atRest(spy);
    spy.pin("a", 10);
    spy.pin("b", 60);
    // Past the 10 ms of the first pin but short of the 60 ms of the second, so a settled pin here
    // would come from the replaced one.
    QTest::qWait(30);
    ASSERT_TRUE(spy.pinned());
    EXPECT_EQ(spy.pinned()->id, "b");
    EXPECT_FALSE(spy.pinned()->top);
    ASSERT_TRUE(QTest::qWaitFor([&] { return spy.pinned() && spy.pinned()->top; }, 2000));
    EXPECT_EQ(spy.pinned()->top, 420);
}

TEST(V3ScrollSpyTest, NonFiniteReportsAreIgnored) {
    V3ScrollSpy spy;
    spy.report("a", std::numeric_limits<qreal>::quiet_NaN());
    spy.report("b", -std::numeric_limits<qreal>::infinity());
    EXPECT_FALSE(spy.current());
    EXPECT_FALSE(spy.top("a"));
    spy.setEnd(std::numeric_limits<qreal>::infinity());
    EXPECT_FALSE(spy.end());
    spy.setViewport(std::numeric_limits<qreal>::quiet_NaN());
    EXPECT_EQ(spy.viewport(), 0);
}
