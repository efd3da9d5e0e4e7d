/*
 * Checks the column rule, cell widths, sizes and child placement of EqualGrid, and the packing,
 * sizes and placement of DSTileGrid. The static functions are fed tables of normal and degenerate
 * numbers first, so a wrong layout can be told from wrong arithmetic. The widget tests then put
 * real children with known heights into a host, show it and compare geometries with values worked
 * out by hand. One last test renders a grid in both appearances.
 */
#include "TALVORN/kit/DSTileGrid.h"
#include "TALVORN/kit/EqualGrid.h"
#include "TALVORN/kit/KitSurface.h"
#include "tests/kit/KitShots.h"
#include "tests/support/TestSupport.h"

#include <QWidget>
#include <limits>
#include <vector>

using namespace talvorn;

namespace {

constexpr qreal notANumber = std::numeric_limits<qreal>::quiet_NaN();
constexpr qreal infinity = std::numeric_limits<qreal>::infinity();

// A child that wants a fixed height at any width.
QWidget* cell(int height) {
    auto* widget = new KitSurface(8);
    // The order matters: setFixedHeight sets the minimum and maximum height together, so clearing
    // the minimum size after it would let the child shrink below its height.
    widget->setMinimumSize(0, 0);
    widget->setFixedHeight(height);
    widget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return widget;
}

std::vector<DSTileGrid::Slot> slotsOf(const DSTileGrid::Packing& packing) {
    return packing.placements;
}

} // namespace

// The expected counts follow two steps. First, as many columns as fit, capped by the limit and by
// the number of children: (450 + 10) / (100 + 10) gives 4. Then the fewest columns that keep the
// same number of rows: 5 children in 4 columns need 2 rows, and 3 columns also manage with 2, so
// the result is 3. The result is at least 1, even without children, which lets callers divide by
// it.
TEST(EqualGridTest, TheColumnRuleBalancesRowsAndSettlesDegenerateInput) {
    const struct {
        int items;
        int maxColumns;
        qreal width;
        qreal minimum;
        qreal spacing;
        int columns;
    } cases[] = {
        {5, 6, 450, 100, 10, 3},                                // fits 4, 2 rows: 3 + 2
        {10, 6, 450, 100, 10, 4},                               // fits 4, 3 rows: keeps 4
        {7, 6, 340, 100, 10, 3},                                // fits 3, 3 rows: keeps 3
        {9, 2, 1000, 100, 10, 2},                               // 2 columns give 5 rows
        {3, 6, 50, 100, 10, 1},                                 // less than one column fits
        {0, 6, 450, 100, 10, 1},                                // no children
        {-3, 6, 450, 100, 10, 1},      {5, 0, 450, 100, 10, 1}, // zero and negative column limits count as 1
        {5, -4, 450, 100, 10, 1},      {5, 6, notANumber, 100, 10, 1}, // NaN width counts as 0
        {5, 6, -infinity, 100, 10, 1}, {5, 6, infinity, 100, 10, 5},   // unbounded: every child fits
        {6, 4, infinity, 100, 10, 3},                                  // …within the column limit, balanced
        {5, 6, 450, 0, 0, 5},                                          // minimum + spacing of 0
        {5, 6, 450, -50, -10, 5},      {5, 6, 450, notANumber, notANumber, 5},
        {5, 6, 450, infinity, 10, 1}, // no column is ever wide enough
    };
    for (const auto& c : cases)
        EXPECT_EQ(EqualGrid::columnCount(c.items, c.maxColumns, c.width, c.minimum, c.spacing), c.columns)
            << c.items << " items, max " << c.maxColumns << ", width " << c.width << ", minimum " << c.minimum
            << ", spacing " << c.spacing;
}

TEST(EqualGridTest, ColumnWidthsAreNeverNegativeOrNaN) {
    EXPECT_DOUBLE_EQ(EqualGrid::columnWidth(450, 3, 10), (450 - 20) / 3.0);
    // Two gaps of 10 already exceed the width of 10, so the remainder of -10 becomes 0.
    EXPECT_EQ(EqualGrid::columnWidth(10, 3, 10), 0);
    EXPECT_EQ(EqualGrid::columnWidth(notANumber, 3, 10), 0);
    // A column count below 1 is treated as one column, which has no gaps and takes the whole
    // width.
    EXPECT_EQ(EqualGrid::columnWidth(450, 0, 10), 450);
    EXPECT_EQ(EqualGrid::columnWidth(450, -2, notANumber), 450);
    // Each of the four columns counts with its spacing: 4 * (100 + 10) = 440, not 430.
    EXPECT_EQ(EqualGrid::unspecifiedWidth(6, 100, 10), 440);
    EXPECT_EQ(EqualGrid::unspecifiedWidth(0, 100, 10), 0);
    EXPECT_EQ(EqualGrid::unspecifiedWidth(2, notANumber, -1), 0);
}

TEST(EqualGridTest, ChildrenGetEqualCellsAsTallAsTheTallestChild) {
    QWidget host;
    auto* grid = new EqualGrid(100, 10, 6, &host);
    // The tallest child sits in the first row, yet the second row must be 70 high as well,
    // although its own children reach only 50. That tells one height for the whole grid from a
    // height per row.
    const int heights[] = {40, 70, 30, 50, 20};
    std::vector<QWidget*> children;
    for (const int height : heights) {
        children.push_back(cell(height));
        grid->addWidget(children.back());
    }
    EXPECT_EQ(grid->heightForWidth(450), 2 * 70 + 10);
    host.resize(450, grid->heightForWidth(450));
    // Showing the host makes Qt activate its layout; the geometries below are not settled before
    // that.
    host.show();
    // Columns of (450 - 20) / 3 points; the second row starts under the tallest child, and children
    // that cannot fill their cell keep to its top-leading corner.
    const qreal column = (450 - 20) / 3.0;
    EXPECT_EQ(children[0]->geometry(), QRect(0, 0, 143, 40));
    EXPECT_EQ(children[2]->geometry().left(), qRound(2 * (column + 10)));
    EXPECT_EQ(children[3]->geometry().topLeft(), QPoint(0, 80));
    EXPECT_EQ(children[4]->geometry().topLeft(), QPoint(qRound(column + 10), 80));
    EXPECT_NEAR(children[4]->width(), column, 1);
}

TEST(EqualGridTest, SizeWithoutChildrenOrWithoutAWidth) {
    EqualGrid empty(100, 10, 6);
    EXPECT_EQ(empty.heightForWidth(300), 0);
    EXPECT_EQ(empty.sizeHint(), QSize(0, 0));

    QWidget host;
    auto* grid = new EqualGrid(100, 10, 6, &host);
    // At 440 the rule gives (440 + 10) / 110, so 4 columns fit; 6 children need 2 rows there, and
    // 3 columns do too. The height is then 2 * 30 + 10 = 70.
    for (int i = 0; i < 6; ++i)
        grid->addWidget(cell(30));
    // No width given: four columns' worth; 6 children there balance to 3 columns of 2 rows.
    EXPECT_EQ(grid->sizeHint(), QSize(440, 70));
}

// Spans are columns by rows and slots are column, then row. Each tile takes the first free place,
// searching row by row from the top, so a later small tile may fill a gap beside an earlier large
// one. In the second case the 2 by 2 tile covers columns 1 and 2 of both rows, which leaves column
// 3 free for the third and fifth tiles.
TEST(DSTileGridTest, PackingFillsTheFirstFreePlace) {
    const struct {
        std::vector<DSTileSpan> spans;
        int columns;
        std::vector<DSTileGrid::Slot> placements;
        int rows;
    } cases[] = {
        {{{3, 1}, {1, 1}, {2, 1}, {1, 1}}, 4, {{0, 0}, {3, 0}, {0, 1}, {2, 1}}, 2},
        {{{1, 1}, {2, 2}, {1, 1}, {1, 1}, {1, 1}}, 4, {{0, 0}, {1, 0}, {3, 0}, {0, 1}, {3, 1}}, 2},
        {{{1, 1}, {6, 1}}, 4, {{0, 0}, {0, 1}}, 2},                   // too wide: the whole next free row
        {{{0, 0}, {-2, -5}, {1, 1}}, 2, {{0, 0}, {1, 0}, {0, 1}}, 2}, // degenerate spans are one cell
        {{{2, 1}, {1, 2}, {3, 1}}, 1, {{0, 0}, {0, 1}, {0, 3}}, 4},   // one column stacks everything
        {{{1, 1}, {1, 1}}, 0, {{0, 0}, {0, 1}}, 2},                   // fewer than 1 column
        {{{1, 1}, {1, 1}}, -3, {{0, 0}, {0, 1}}, 2},
        {{}, 4, {}, 0},
    };
    for (const auto& c : cases) {
        const DSTileGrid::Packing packing = DSTileGrid::pack(c.spans, c.columns);
        EXPECT_EQ(slotsOf(packing), c.placements) << c.columns << " columns, " << c.spans.size() << " tiles";
        EXPECT_EQ(packing.rowCount, c.rows);
    }
    // A huge row span is capped instead of exhausting memory.
    EXPECT_EQ(DSTileGrid::pack({{1, std::numeric_limits<int>::max()}}, 2).rowCount,
              DSTileGrid::maximumRowSpan);
}

TEST(DSTileGridTest, SizesAndPlacesTilesByTheirSpans) {
    QWidget host;
    auto* grid = new DSTileGrid(4, 80, 10, &host);
    QWidget* wide = cell(1);
    // Undoes the fixed height from cell(): both limits and the size policy have to go, or the tile
    // could not stretch over its two rows.
    wide->setMaximumHeight(QWIDGETSIZE_MAX);
    wide->setMinimumHeight(0);
    wide->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    QWidget* small = new KitSurface(8);
    grid->addWidget(small, DSTileSpan{1, 1});
    grid->addWidget(wide, DSTileSpan{2, 2});
    EXPECT_EQ(grid->sizeHint(), QSize(4 * 90 + 30, 2 * 80 + 10));
    // At 430 a column is (430 - 3 * 10) / 4 = 100 wide. The wide tile starts at 100 + 10 and spans
    // 2 * 100 + 10 = 210 by 2 * 80 + 10 = 170, because a span includes the gaps it crosses.
    host.resize(430, 170);
    host.show();
    EXPECT_EQ(small->geometry(), QRect(0, 0, 100, 80));
    EXPECT_EQ(wide->geometry(), QRect(110, 0, 210, 170));

    DSTileGrid empty(3, 80, 10);
    EXPECT_EQ(empty.sizeHint(), QSize(3 * 90 + 20, 0));
}

TEST(DSTileGridTest, DegenerateGridsNeverDivideByZero) {
    QWidget host;
    // Zero columns become one, and the row height and spacing that are not finite become 0. The
    // tile's span of 3 is cut to that single column, so it gets the full width of 200 and no
    // height.
    auto* grid = new DSTileGrid(0, notANumber, -infinity, &host);
    auto* tile = new KitSurface(8);
    grid->addWidget(tile, DSTileSpan{3, 1});
    EXPECT_EQ(grid->sizeHint(), QSize(90, 0));
    host.resize(200, 100);
    host.show();
    EXPECT_EQ(tile->geometry(), QRect(0, 0, 200, 0));
}

TEST(EqualGridTest, GridsInBothAppearances) {
    auto* panel = new QWidget;
    auto* grid = new EqualGrid(120, 12, 4, panel);
    for (int i = 0; i < 5; ++i)
        grid->addWidget(cell(i == 1 ? 80 : 56));
    auto host = talvorn::testing::shotHost(panel, 520);
    talvorn::testing::shootBothAppearances(*host, "equalgrid");
    // The host keeps 48 of its 520 points for margins. In the remaining 472, (472 + 12) / 132 lets
    // 3 columns fit, and 5 children fill 2 rows, each as high as the one child of 80.
    EXPECT_EQ(EqualGrid::columnCount(5, 4, 472, 120, 12), 3);
    EXPECT_EQ(panel->height(), 2 * 80 + 12);
}
