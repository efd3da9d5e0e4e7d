#include "platform/statusitems/FallbackStatusItem.h"
#include "platform/statusitems/TrayIconStatusItem.h"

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

    // The primary keeps its handlers: a tray of its kind that appears later takes the item over, the
    // stand-in goes, and a tray that goes away again brings a new stand-in with the latest image.
    primary->setShown(true);
    fallback = nullptr;
    EXPECT_TRUE(item.isShown());
    primary->click({StatusItemClick::Button::middle, {}});
    EXPECT_EQ(clicks.size(), 3);
    QImage later(2, 2, QImage::Format_ARGB32);
    later.fill(Qt::blue);
    item.setImage(later);
    EXPECT_EQ(primary->image(), later);
    primary->setShown(false);
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->image(), later);
    EXPECT_TRUE(item.isShown());
    EXPECT_EQ(shown, std::vector<bool>{true}) << "the hand-overs never showed the item as gone";
}

TEST(FallbackStatusItemTest, ReportsUnavailableWhenNothingCanStandIn) {
    auto primaryOwned = std::make_unique<FakeStatusItem>(QStringLiteral("talvorn"));
    FakeStatusItem* primary = primaryOwned.get();
    FallbackStatusItem item(std::move(primaryOwned), [] { return std::unique_ptr<StatusItem>(); });
    int unavailable = 0;
    item.setOnUnavailable([&] { ++unavailable; });
    std::vector<bool> shown;
    item.setOnShownChanged([&](bool value) { shown.push_back(value); });
    primary->giveUp();
    EXPECT_EQ(unavailable, 1);
    EXPECT_FALSE(item.isShown());
    // A tray that comes later still shows it.
    primary->setShown(true);
    EXPECT_TRUE(item.isShown());
    EXPECT_EQ(shown, std::vector<bool>{true});
}

TEST(FallbackStatusItemTest, TintsTheInkInTheTraysColourAndKeepsColouredMarks) {
    // Three pixels for three cases: opaque black takes the tray's colour, the red (255, 59, 48) is
    // kept, and the clear pixel must stay clear.
    QImage glyph(3, 1, QImage::Format_ARGB32);
    glyph.setPixel(0, 0, qRgba(0, 0, 0, 255));
    glyph.setPixel(1, 0, qRgba(255, 59, 48, 255));
    glyph.setPixel(2, 0, qRgba(0, 0, 0, 0));
    const QImage light = TrayIconStatusItem::tinted(glyph, QColor(240, 240, 240));
    EXPECT_EQ(light.pixel(0, 0), qRgba(240, 240, 240, 255));
    EXPECT_EQ(light.pixel(1, 0), qRgba(255, 59, 48, 255));
    EXPECT_EQ(qAlpha(light.pixel(2, 0)), 0);
    // Without a tray colour the glyph comes back unchanged.
    EXPECT_EQ(TrayIconStatusItem::tinted(glyph, std::nullopt), glyph);
}

} // namespace
} // namespace talvorn::platform
