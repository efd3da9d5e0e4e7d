#include "platform/statusitems/FallbackStatusItem.h"

#include "platform/testing/FakeStatusItem.h"

#include <gtest/gtest.h>

namespace talvorn::platform {
namespace {

TEST(FallbackStatusItemTest, HandsEverythingToTheFallbackWhenThePrimaryGivesUp) {
    auto primaryOwned = std::make_unique<FakeStatusItem>(QStringLiteral("talvorn"));
    FakeStatusItem* primary = primaryOwned.get();
    FakeStatusItem* fallback = nullptr;
    FallbackStatusItem item(std::move(primaryOwned), [&] {
        auto made = std::make_unique<FakeStatusItem>(QStringLiteral("talvorn"));
        made->setShown(true);
        fallback = made.get();
        return made;
    });
    QList<StatusItemClick::Button> clicks;
    item.setOnClicked([&](const StatusItemClick& click) { clicks.append(click.button); });
    std::vector<bool> shown;
    item.setOnShownChanged([&](bool value) { shown.push_back(value); });
    QImage image(2, 2, QImage::Format_ARGB32);
    image.fill(Qt::red);
    item.setImage(image);
    item.setToolTip(QStringLiteral("TALVORN"));
    item.setAccessibleLabel(QStringLiteral("Idle"));

    primary->click({StatusItemClick::Button::right, {}});
    EXPECT_EQ(clicks, QList{StatusItemClick::Button::right});
    EXPECT_FALSE(item.isShown());

    primary->giveUp();
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->image(), image);
    EXPECT_EQ(fallback->toolTip(), QStringLiteral("TALVORN"));
    EXPECT_EQ(fallback->label(), QStringLiteral("Idle"));
    EXPECT_TRUE(item.isShown());
    EXPECT_EQ(shown, std::vector<bool>{true});
    fallback->click({StatusItemClick::Button::left, {}});
    EXPECT_EQ(clicks, (QList{StatusItemClick::Button::right, StatusItemClick::Button::left}));

    // Only one hand-over, and the retired item no longer reaches the handlers.
    primary->click({StatusItemClick::Button::middle, {}});
    EXPECT_EQ(clicks.size(), 2);
}

TEST(FallbackStatusItemTest, ReportsUnavailableWhenNothingCanStandIn) {
    auto primaryOwned = std::make_unique<FakeStatusItem>(QStringLiteral("talvorn"));
    FakeStatusItem* primary = primaryOwned.get();
    FallbackStatusItem item(std::move(primaryOwned), [] { return std::unique_ptr<StatusItem>(); });
    int unavailable = 0;
    item.setOnUnavailable([&] { ++unavailable; });
    primary->giveUp();
    EXPECT_EQ(unavailable, 1);
    EXPECT_FALSE(item.isShown());
}

} // namespace
} // namespace talvorn::platform
