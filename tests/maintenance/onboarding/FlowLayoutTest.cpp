/*
 * Pins down the arithmetic of FlowLayout, first through its static functions, which take plain
 * sizes and need no widgets, then through a real layout that has to give the same numbers. A last
 * test covers TourKeys, the row of key caps.
 */
#include "TALVORN/maintenance/onboarding/FlowLayout.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using Row = FlowLayout::Row;

TEST(FlowLayout, RowsWrapWhenTheNextItemWouldNotFitAndAreCentred) {
    EXPECT_EQ(FlowLayout::sizeThatFits({}, std::nullopt, 8), QSizeF(0, 0)) << "nothing: nothing wide or high";
    EXPECT_EQ(FlowLayout::sizeThatFits({}, 120.0, 8), QSizeF(120, 0));

    const QList<QSizeF> three{{40, 20}, {40, 26}, {40, 18}};
    // 40 + 8 + 40 = 88 fits into 100, but a third item would need 136, so it wraps. A row is as
    // high as its tallest item, here 26.
    EXPECT_EQ(FlowLayout::rows(three, 100, 8), (QList<Row>{{{0, 1}, 88, 26}, {{2}, 40, 18}}));
    // The width answered is the one offered, not the 88 of the widest row.
    EXPECT_EQ(FlowLayout::sizeThatFits(three, 100.0, 8), QSizeF(100, 26 + 8 + 18));
    // Row one starts at 10 + (100 − 88) / 2 = 16 and row two at 10 + (100 − 40) / 2 = 40, with its
    // top at 5 + 26 + 8 = 39.
    const QList<QRectF> frames = FlowLayout::place(three, QRectF(10, 5, 100, 60), 8);
    EXPECT_EQ(frames, (QList<QRectF>{{16, 5, 40, 20}, {64, 5, 40, 26}, {40, 39, 40, 18}}))
        << "the first row 6 from the left edge, the second 30; a row's items share its top";

    EXPECT_EQ(FlowLayout::sizeThatFits(three, std::nullopt, 8), QSizeF(136, 26)) << "an open width keeps one row";

    const QList<QSizeF> wide{{30, 10}, {150, 12}, {30, 10}};
    EXPECT_EQ(FlowLayout::rows(wide, 100, 8), (QList<Row>{{{0}, 30, 10}, {{1}, 150, 12}, {{2}, 30, 10}}))
        << "a child wider than the width sits alone";
    EXPECT_EQ(FlowLayout::sizeThatFits(wide, 100.0, 8).width(), 100);
    EXPECT_EQ(FlowLayout::rows({{150, 12}}, 100, 8), (QList<Row>{{{0}, 150, 12}})) << "into the empty first row";
}

TEST(FlowLayout, AsALayoutItCentresItsWidgetsRows) {
    QWidget host;
    auto* flow = new FlowLayout(8, &host);
    QList<QWidget*> children;
    for (int i = 0; i < 3; ++i) {
        auto* child = new QWidget;
        child->setFixedSize(40, 20);
        flow->addWidget(child);
        children.push_back(child);
    }
    // Two rows of 20 with a gap of 8 make 48. The size hint assumes one row: 3 × 40 + 2 × 8 = 136.
    EXPECT_EQ(flow->heightForWidth(100), 48);
    EXPECT_EQ(flow->sizeHint(), QSize(136, 20));
    flow->setGeometry(QRect(0, 0, 100, 48));
    EXPECT_EQ(children[0]->geometry(), QRect(6, 0, 40, 20));
    EXPECT_EQ(children[2]->geometry(), QRect(30, 28, 40, 20));
}

TEST(TourKeys, EveryKeyHasItsCapAndTheRowReadsAsOneLabel) {
    TourKeys keys({QStringLiteral("Ctrl"), QStringLiteral("Ctrl"), QStringLiteral("K")});
    EXPECT_EQ(keys.layout()->count(), 3) << "a label named twice has two caps";
    EXPECT_EQ(keys.accessibleName(), QStringLiteral("Ctrl Ctrl K"));
}

} // namespace
} // namespace talvorn
