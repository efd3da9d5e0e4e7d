/*
 * Checks the page header in two ways: one test builds the home header in a host 640 wide and
 * measures its badge, title and layout, the other reads the title, symbol and category tables
 * without building a widget. Home is the special case, since it has no category but must still get
 * a full-size active badge.
 */
#include "TALVORN/shell/mainwindow/PageHeader.h"

#include "TALVORN/kit/DSCategory.h"
#include "TALVORN/kit/DSIconBadge.h"
#include "TALVORN/kit/KitText.h"
#include "tests/kit/KitShots.h"

#include <QHBoxLayout>
#include <QTest>

namespace talvorn {
namespace {

TEST(PageHeaderTest, TheHomeHeaderShowsTheHouseBadgeWithoutCategoryAndTheTitleAsHeading) {
    auto* header = new PageHeader(TalvornDestination::home);
    auto host = talvorn::testing::shotHost(header, 640);
    talvorn::testing::shootBothAppearances(*host, QStringLiteral("page-header-home"));

    EXPECT_EQ(header->badge()->symbol(), QStringLiteral("house"));
    EXPECT_EQ(header->badge()->category(), std::nullopt);
    EXPECT_TRUE(header->badge()->isActive());
    EXPECT_EQ(header->badge()->badgeSize(), 44) << "as large as every other page's";
    EXPECT_EQ(header->title()->text(), QStringLiteral("Home"));
    EXPECT_TRUE(header->title()->isHeading());
    EXPECT_EQ(header->title()->font().pixelSize(), 26);
    EXPECT_EQ(header->title()->font().weight(), QFont::Bold);

    auto* row = qobject_cast<QHBoxLayout*>(header->layout());
    // Stops the test here when the layout is not a QHBoxLayout, because the next line dereferences
    // the pointer.
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->contentsMargins(), QMargins(24, 16, 24, 8));
    // Badge and title sit 12 apart at the leading edge, centred on one line.
    EXPECT_EQ(header->badge()->x(), 24);
    // QRect::right() is the last column inside the rectangle, so 1 is added to reach the edge. A
    // badge 44 wide at x 24 has right() 67, which puts the title at 80.
    EXPECT_EQ(header->title()->x(), header->badge()->geometry().right() + 1 + 12);
    // Centres are whole pixels, so an odd and an even height can differ by one.
    EXPECT_NEAR(header->title()->geometry().center().y(), header->badge()->geometry().center().y(), 1);
    // Top margin, badge and bottom margin make 68; a title taller than the badge would break this
    // sum.
    EXPECT_EQ(header->height(), 16 + 44 + 8);
}

TEST(PageHeaderTest, EveryPageCarriesItsTitleSymbolAndCategory) {
    struct Case {
        TalvornDestination destination;
        const char* title;
        const char* symbol;
        std::optional<DSCategory> category;
    };
    const Case cases[] = {
        {TalvornDestination::home, "Home", "house", std::nullopt},
        {TalvornDestination::keepAwake, "Keep Awake", "moon", DSCategory::power},
        {TalvornDestination::system, "System", "gauge.with.dots.needle.50percent", DSCategory::power},
        {TalvornDestination::todo, "To-Do", "checkmark.circle", DSCategory::work},
        {TalvornDestination::capture, "Capture", "camera.viewfinder", DSCategory::work},
        {TalvornDestination::wallpapers, "Wallpapers", "photo.artframe", DSCategory::devices},
        {TalvornDestination::apps, "Apps", "square.grid.2x2", DSCategory::files},
        {TalvornDestination::aiUsage, "AI Usage", "gauge.with.needle", DSCategory::automation},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(destinationTitle(c.destination), QString::fromUtf8(c.title));
        EXPECT_EQ(destinationSymbol(c.destination), QString::fromLatin1(c.symbol));
        EXPECT_EQ(destinationCategory(c.destination), c.category) << c.title;
    }
    // Only home stands without a category.
    int without = 0;
    for (TalvornDestination destination : allDestinations())
        without += destinationCategory(destination) ? 0 : 1;
    // The home row above already expects no category, so a total of one rules out every other
    // destination.
    EXPECT_EQ(without, 1);
}

} // namespace
} // namespace talvorn
