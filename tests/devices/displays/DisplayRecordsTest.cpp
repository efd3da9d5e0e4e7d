/*
 * Checks the plain value code behind the display list: mode ids and labels, refresh rates worked
 * out from timings, EDID parsing with the identity drawn from it, and the short lists of sizes and
 * rates offered for a display. Nothing here needs a display server; modes and EDID blocks are
 * built by hand, and each test feeds them to functions and compares the results.
 */
#include "DisplayFixtures.h"
#include "TALVORN/devices/displays/DisplayModeRecord.h"
#include "TALVORN/devices/displays/DisplayModeSwitcher.h"
#include "platform/displays/Edid.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

using testing::edidBlock;

TEST(DisplayModeRecordTest, IdJoinsTheFieldsWithTheRateAsItsShortestText) {
    DisplayModeRecord mode{71, 1920, 1080, 1920, 1080, 60.0, true, 4};
    // The id joins seven of the eight values; the usable flag is left out. A whole rate keeps its
    // .0 and an absent one reads 0.0, so the number of parts stays the same.
    EXPECT_EQ(mode.id(), QStringLiteral("71:1920:1080:1920:1080:60.0:4"));
    mode.refreshRate = 59.94;
    EXPECT_EQ(mode.id(), QStringLiteral("71:1920:1080:1920:1080:59.94:4"));
    mode.refreshRate.reset();
    EXPECT_EQ(mode.id(), QStringLiteral("71:1920:1080:1920:1080:0.0:4"));
}

TEST(DisplayModeRecordTest, ScaleLabelsNameEqualAndUnequalFactors) {
    // 2880 / 1440 and 1800 / 900 are both 2, so one factor is shown; 3840 / 1920 = 2 and 1620 /
    // 1080 = 1.5 need two. A width of 0 allows no division. The extra parentheses keep the macro
    // from splitting at the commas in the braces.
    EXPECT_EQ((DisplayModeRecord{1, 1440, 900, 2880, 1800}.scaleLabel()), QStringLiteral("2×"));
    EXPECT_EQ((DisplayModeRecord{1, 1920, 1080, 3840, 1620}.scaleLabel()), QStringLiteral("2× / 1.5×"));
    EXPECT_EQ((DisplayModeRecord{1, 0, 1080, 1920, 1080}.scaleLabel()), QStringLiteral("Not Reported"));
    EXPECT_EQ(DisplayModeRecord::refreshLabel(59.94), QStringLiteral("59.94 Hz"));
}

TEST(DisplayModeTimingTest, RatesComeFromTimingsAndAreAbsentWithoutThem) {
    struct Case {
        platform::DisplayModeTiming timing;
        std::optional<double> hertz;
    };
    // The rate is the clock over both totals. The first flag doubles it: 74,250,000 / (2200 ×
    // 1125) = 30 gives 60. The second halves it: 25,175,000 / (800 × 525) = 59.94 gives 29.97. A
    // single zero total is enough for no rate.
    const Case cases[] = {
        // CVT 1920×1080 at 60: 173 MHz over 2576 × 1120.
        {{1, 1920, 1080, 173000000, 2576, 1120}, 173000000.0 / (2576.0 * 1120.0)},
        // Xvfb's mode has no clock or totals: no rate, never a guessed 60.
        {{2, 1920, 1080, 0, 0, 0}, std::nullopt},
        {{3, 1920, 1080, 74250000, 2200, 0}, std::nullopt},
        {{4, 1920, 1080, 74250000, 2200, 1125, true}, 60.0},
        {{5, 320, 240, 25175000, 800, 525, false, true}, 25175000.0 / (800.0 * 525.0) / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timing.id);
        ASSERT_EQ(c.timing.refreshRate().has_value(), c.hertz.has_value());
        if (c.hertz) {
            EXPECT_NEAR(*c.timing.refreshRate(), *c.hertz, 1e-9);
        }
    }
    EXPECT_FALSE(DisplayModeRecord::usableRate(20000.0));
    EXPECT_FALSE(DisplayModeRecord::usableRate(0.0));
}

TEST(EdidTest, NamesSerialsAndIdentitiesFollowTheBlock) {
    const QByteArray dell =
        edidBlock("DEL", 0xA0B1, 12345, QStringLiteral("DELL U2720Q"), QStringLiteral("7XK2Q83"));
    const std::optional<platform::Edid> parsed = platform::Edid::parse(dell);
    ASSERT_TRUE(parsed);
    // Three letters packed in five bits each, with A as 1: D, E and L are 4, 5 and 12, so 4 × 1024
    // + 5 × 32 + 12 = 4268, stored high byte first.
    EXPECT_EQ(parsed->vendor, QStringLiteral("DEL"));
    EXPECT_EQ(parsed->product, 0xA0B1);
    EXPECT_EQ(parsed->serial, 12345u);
    // The 11 characters are followed by a newline and a space to fill 13 bytes; the parser has to
    // drop both.
    EXPECT_EQ(parsed->name, QStringLiteral("DELL U2720Q"));
    EXPECT_EQ(parsed->serialText, QStringLiteral("7XK2Q83"));

    QByteArray corrupt = dell;
    // Flipping the lowest bit moves the sum by one, so it can no longer be a multiple of 256.
    corrupt[20] = char(corrupt[20] ^ 1);
    EXPECT_FALSE(platform::Edid::parse(corrupt)) << "a block that does not sum to 0 is no EDID";
    EXPECT_FALSE(platform::Edid::parse(dell.left(100)));
    // The block's fields sit at fixed places; its widest numbers read whole at their top.
    const std::optional<platform::Edid> widest = platform::Edid::parse(edidBlock("DEL", 0xFFFF, 0xFFFFFFFFu));
    ASSERT_TRUE(widest);
    EXPECT_EQ(widest->product, 0xFFFF);
    EXPECT_EQ(widest->serial, 0xFFFFFFFFu);

    // The same monitor gives the same identity at every read; two monitors without serials on two
    // connectors stay apart; a display without EDID is known by its connector.
    const QString identity = platform::Edid::identityText(dell, QStringLiteral("DP-1"));
    EXPECT_EQ(identity, platform::Edid::identityText(dell, QStringLiteral("DP-1")));
    EXPECT_EQ(identity, identity.toUpper());
    EXPECT_EQ(identity.size(), 36);
    const QByteArray plain = edidBlock("GSM", 1, 0);
    EXPECT_NE(platform::Edid::identityText(plain, QStringLiteral("DP-1")),
              platform::Edid::identityText(plain, QStringLiteral("DP-2")));
    EXPECT_NE(platform::Edid::identityText(dell, QStringLiteral("DP-1")),
              platform::Edid::identityText({}, QStringLiteral("DP-1")));
    EXPECT_EQ(platform::Edid::identityText({}, QStringLiteral("screen")),
              platform::Edid::identityText(corrupt, QStringLiteral("screen")));
    // Fixed forever, as other tools store it: the name-based UUID of "connector:screen" in our namespace.
    EXPECT_EQ(platform::Edid::identityText({}, QStringLiteral("screen")),
              QStringLiteral("4CBFAA0F-03B3-5720-981C-51CDB5594A69"));
}

DisplayModeRecord mode(qint32 id, qint64 width, qint64 height, std::optional<double> rate,
                       bool usable = true) {
    return DisplayModeRecord{id, width, height, width, height, rate, usable, 0};
}

TEST(DisplayModeSwitcherChoicesTest, SizesKeepTheAspectAndRateAndPickFiveOfMany) {
    DisplayInventoryRecord display;
    display.currentMode = mode(3, 1920, 1080, 60.0);
    display.modes = {mode(1, 1280, 720, 59.85),      mode(2, 1600, 900, 60.0),  mode(3, 1920, 1080, 60.0),
                     mode(4, 1920, 1080, 60.0),      mode(5, 1280, 1024, 60.0), mode(6, 2560, 1440, 30.0),
                     mode(7, 1024, 576, 60.0, false)};
    QList<qint64> widths;
    for (const DisplayModeRecord& choice : DisplayModeSwitcher::sizeChoices(display))
        widths.append(choice.width);
    // 1280 stays, as 59.85 is close enough to 60; 1280 × 1024 goes for its shape, 2560 for its 30
    // Hz and 1024 for being unusable.
    EXPECT_EQ(widths, (QList<qint64>{1280, 1600, 1920}));
    EXPECT_EQ(DisplayModeSwitcher::sizeChoices(display)[2].modeID, 3)
        << "the current mode stands for its size";

    // Eight sizes: the picks 0, 2, 4, 5 and 7; with the current size at index 3 the nearer of 2 and 4 gives
    // way.
    display.modes.clear();
    const qint64 eight[] = {640, 800, 1024, 1280, 1600, 1920, 2560, 3200};
    for (int i = 0; i < 8; ++i)
        display.modes.append(mode(10 + i, eight[i], eight[i] * 9 / 16, 60.0));
    display.currentMode = display.modes[2];
    widths.clear();
    for (const DisplayModeRecord& choice : DisplayModeSwitcher::sizeChoices(display))
        widths.append(choice.width);
    EXPECT_EQ(widths, (QList<qint64>{640, 1024, 1600, 1920, 3200}));
    // Index 3 is not among the picks and lies one step from both 2 and 4; the lower gives way, so
    // 1280 takes the place of 1024.
    display.currentMode = display.modes[3];
    widths.clear();
    for (const DisplayModeRecord& choice : DisplayModeSwitcher::sizeChoices(display))
        widths.append(choice.width);
    EXPECT_EQ(widths, (QList<qint64>{640, 1280, 1600, 1920, 3200}));

    // The shape and rate to match both come from the current mode, so without it there is nothing
    // to offer.
    display.currentMode.reset();
    EXPECT_TRUE(DisplayModeSwitcher::sizeChoices(display).isEmpty());
}

TEST(DisplayModeSwitcherChoicesTest, RatesRoundToOneChoiceEachAndLabelsRoundHalvesAway) {
    DisplayInventoryRecord display;
    display.currentMode = mode(1, 1920, 1080, 60.0);
    // Mode 4 has no rate and mode 5 another size, so both drop out. 59.94 rounds to 60, and mode 2
    // stands for both rates though mode 1 is current.
    display.modes = {mode(1, 1920, 1080, 60.0), mode(2, 1920, 1080, 59.94), mode(3, 1920, 1080, 144.0),
                     mode(4, 1920, 1080, std::nullopt), mode(5, 1280, 720, 75.0)};
    QList<qint32> ids;
    for (const DisplayModeRecord& choice : DisplayModeSwitcher::refreshChoices(display))
        ids.append(choice.modeID);
    EXPECT_EQ(ids, (QList<qint32>{2, 3})) << "59.94 and 60 are one choice, the lower";
    EXPECT_EQ(DisplayModeSwitcher::label(mode(1, 2560, 1440, 59.5)), QStringLiteral("2560 × 1440 at 60 Hz"));
    EXPECT_EQ(DisplayModeSwitcher::label(mode(1, 2560, 1440, std::nullopt)), QStringLiteral("2560 × 1440"));
}

} // namespace
} // namespace talvorn
