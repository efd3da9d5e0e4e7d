#include "TALVORN/windows/core/WindowArrangement.h"

#include "tests/support/TestSupport.h"

#include <QSet>

namespace talvorn {
namespace {

TEST(WindowArrangementTest, ListsEightyCasesInDeclarationOrderWithUniqueRawValues) {
    const auto all = allWindowArrangements();
    ASSERT_EQ(all.size(), 80u);
    EXPECT_EQ(all.front(), WindowArrangement::leftHalf);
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
        EXPECT_EQ(windowArrangementFromRaw(raw), arrangement) << raw.toStdString();
    }
}

TEST(WindowArrangementTest, RawValueIsTheExactCaseName) {
    EXPECT_EQ(rawValue(WindowArrangement::gridSixteenth34), QStringLiteral("gridSixteenth34"));
    EXPECT_EQ(rawValue(WindowArrangement::gridEighth24), QStringLiteral("gridEighth24"));
    EXPECT_EQ(rawValue(WindowArrangement::centerProminently), QStringLiteral("centerProminently"));
    EXPECT_EQ(windowArrangementFromRaw(QStringLiteral("leftHalf")), WindowArrangement::leftHalf);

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
        EXPECT_EQ(arrangementTitle(c.arrangement), QString::fromUtf8(c.title));
        EXPECT_EQ(arrangementSymbol(c.arrangement), QString::fromUtf8(c.symbol));
    }
}

} // namespace
} // namespace talvorn
