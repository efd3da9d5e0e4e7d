/*
 * Guards the catalogue of window arrangements: its order, the names used to look entries up, the
 * titles and symbols, the screen regions and the cycles. Several tests walk the complete list from
 * allWindowArrangements(), so a new entry is checked for a unique name and a valid region without
 * further work here. The fixed counts and indexes have to be updated along with the list.
 */
#include "TALVORN/vocabulary/WindowArrangement.h"

#include "tests/support/TestSupport.h"

#include <QSet>

namespace talvorn {
namespace {

TEST(WindowArrangementTest, ListsEightyCasesInDeclarationOrderWithUniqueRawValues) {
    const auto all = allWindowArrangements();
    ASSERT_EQ(all.size(), 80u);
    EXPECT_EQ(all.front(), WindowArrangement::leftHalf);
    // Indexes 0 to 24 come before the grids. The cells of the 2 × 3, 2 × 4, 3 × 3 and 4 × 4 grids
    // number 6 + 8 + 9 + 16 = 39 and take 25 to 63, which puts maximize at 64.
    EXPECT_EQ(all[24], WindowArrangement::rightThreeFourths);
    EXPECT_EQ(all[25], WindowArrangement::gridSixth11);
    EXPECT_EQ(all[63], WindowArrangement::gridSixteenth44);
    EXPECT_EQ(all[64], WindowArrangement::maximize);
    EXPECT_EQ(all.back(), WindowArrangement::restore);

    QSet<QString> rawValues;
    for (const WindowArrangement arrangement : all) {
        const QString raw = rawValue(arrangement);
        EXPECT_FALSE(rawValues.contains(raw)) << raw.toStdString();
        rawValues.insert(raw);
        // The lookup has to lead back to the same entry, so names and values stay a one-to-one
        // match.
        EXPECT_EQ(windowArrangementFromRaw(raw), arrangement) << raw.toStdString();
    }
}

TEST(WindowArrangementTest, RawValueIsTheExactCaseName) {
    EXPECT_EQ(rawValue(WindowArrangement::gridSixteenth34), QStringLiteral("gridSixteenth34"));
    EXPECT_EQ(rawValue(WindowArrangement::gridEighth24), QStringLiteral("gridEighth24"));
    EXPECT_EQ(rawValue(WindowArrangement::centerProminently), QStringLiteral("centerProminently"));
    EXPECT_EQ(windowArrangementFromRaw(QStringLiteral("leftHalf")), WindowArrangement::leftHalf);

    // Lookup is exact: neither case nor a trailing space is forgiven. gridSixth31 looks plausible
    // but asks for row 3 of a grid with two rows.
    for (const QString& other :
         {QStringLiteral("LeftHalf"), QStringLiteral("lefthalf"), QStringLiteral(""),
          QStringLiteral("leftHalf "), QStringLiteral("gridSixth31"), QStringLiteral("gridNinth")})
        EXPECT_EQ(windowArrangementFromRaw(other), std::nullopt) << other.toStdString();
}

TEST(WindowArrangementTest, TitlesAndSymbols) {
    const struct {
        WindowArrangement arrangement;
        const char* title;
        const char* symbol;
    } cases[] = {
        {WindowArrangement::topHalf, "Top Half", "rectangle.split.2x2"},
        {WindowArrangement::leftThreeFourths, "Left Three Fourths", "rectangle.split.2x2"},
        {WindowArrangement::gridSixth12, "2 × 3 · Row 1, Column 2", "rectangle.split.2x2"},
        {WindowArrangement::gridEighth23, "2 × 4 · Row 2, Column 3", "rectangle.split.2x2"},
        {WindowArrangement::gridNinth31, "3 × 3 · Row 3, Column 1", "rectangle.split.2x2"},
        {WindowArrangement::gridSixteenth34, "4 × 4 · Row 3, Column 4", "rectangle.split.2x2"},
        {WindowArrangement::smaller, "Make Smaller", "minus.magnifyingglass"},
        {WindowArrangement::moveBottom, "Move to Bottom Edge", "arrow.down.to.line"},
        {WindowArrangement::previousDisplay, "Move to Previous Display", "display.2"},
        {WindowArrangement::customRegion, "Apply Selected Region", "rectangle.dashed"},
        {WindowArrangement::restore, "Restore Previous Frame", "arrow.uturn.backward"},
    };
    for (const auto& c : cases) {
        // Grid titles contain × and ·, which lie outside ASCII, so the literals are decoded as
        // UTF-8.
        EXPECT_EQ(arrangementTitle(c.arrangement), QString::fromUtf8(c.title));
        EXPECT_EQ(arrangementSymbol(c.arrangement), QString::fromUtf8(c.symbol));
    }
}

TEST(WindowArrangementTest, RegionsAreFractionsOfTheVisibleFrame) {
    // The digits of a grid name are row, then column, both counted from 1. gridSixth23 is row 2,
    // column 3 of two rows by three columns, so x is 2/3, y is 1/2 and the size is 1/3 by 1/2.
    // Thirds are written as divisions to keep full double precision.
    const struct {
        WindowArrangement arrangement;
        NormalizedWindowRegion region;
    } cases[] = {
        {WindowArrangement::leftHalf, {0, 0, 0.5, 1}},
        {WindowArrangement::bottomTwoThirds, {0, 1.0 / 3.0, 1, 2.0 / 3.0}},
        {WindowArrangement::centerHalf, {0.25, 0, 0.5, 1}},
        {WindowArrangement::rightThreeFourths, {0.25, 0, 0.75, 1}},
        {WindowArrangement::bottomRightQuarter, {0.5, 0.5, 0.5, 0.5}},
        {WindowArrangement::gridSixth23, {2.0 / 3.0, 0.5, 1.0 / 3.0, 0.5}},
        {WindowArrangement::gridEighth14, {0.75, 0, 0.25, 0.5}},
        {WindowArrangement::gridNinth22, {1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0}},
        {WindowArrangement::gridSixteenth41, {0, 0.75, 0.25, 0.25}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(normalizedRegion(c.arrangement), c.region) << rawValue(c.arrangement).toStdString();

    int regions = 0;
    for (const WindowArrangement arrangement : allWindowArrangements()) {
        if (const auto region = normalizedRegion(arrangement)) {
            ++regions;
            EXPECT_TRUE(region->isWithinUnitSquare()) << rawValue(arrangement).toStdString();
        }
    }
    // This matches the list order, where the 64 entries before maximize are the halves, thirds,
    // quarters and grid cells.
    EXPECT_EQ(regions, 64);
    EXPECT_FALSE(normalizedRegion(WindowArrangement::maximize));
    EXPECT_FALSE(normalizedRegion(WindowArrangement::restore));
}

TEST(WindowArrangementTest, HalvesCycleThroughTwoThirdsAndAThirdAndOthersStandAlone) {
    using A = WindowArrangement;
    // A half leads its cycle and comes first in it, followed by the larger and then the smaller
    // size on the same side. A third is a member of that cycle but starts none of its own.
    EXPECT_EQ(cycleMembers(A::leftHalf), (QList<A>{A::leftHalf, A::leftTwoThirds, A::leftThird}));
    EXPECT_EQ(cycleMembers(A::bottomHalf), (QList<A>{A::bottomHalf, A::bottomTwoThirds, A::bottomThird}));
    EXPECT_EQ(cycleMembers(A::leftThird), QList<A>{A::leftThird});
    EXPECT_EQ(cycleMembers(A::maximize), QList<A>{A::maximize});
    // Walking the whole list also proves that no other arrangement is taken for a move to another
    // display.
    for (const A arrangement : allWindowArrangements())
        EXPECT_EQ(movesBetweenDisplays(arrangement), arrangement == A::previousDisplay || arrangement == A::nextDisplay);
}

} // namespace
} // namespace talvorn
