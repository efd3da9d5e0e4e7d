/*
 * Pins down two pure calculations of the switcher panel: the grid and size chosen for a
 * presentation, window count and display, and the buttons offered for one window. Both take plain
 * values and return plain values, so no panel is opened.
 */
#include "TALVORN/windows/switcher/SwitcherPanelLayout.h"
#include "TALVORN/windows/switcher/SwitcherWindowLights.h"

#include "tests/support/TestSupport.h"

namespace talvorn {
namespace {

TEST(SwitcherPanelLayoutTest, SizesTheGridToTheDisplay) {
    struct Case {
        SwitcherPresentation presentation;
        qsizetype windows;
        QRectF frame;
        SwitcherPanelLayout expected;
    };
    const QRectF laptop(0, 0, 1440, 875);
    // Zero windows still give 1 as the first number, never 0. Full panels stop short of the
    // display: the last number is 795 on a height of 875 and 520 on a height of 600, 80 less each
    // time.
    const QList<Case> cases{
        {SwitcherPresentation::thumbnails, 7, laptop, {4, 1340, 554}},
        {SwitcherPresentation::thumbnails, 12, laptop, {4, 1340, 795}},
        {SwitcherPresentation::thumbnails, 30, QRectF(0, 0, 2560, 1415), {6, 1996, 1298}},
        {SwitcherPresentation::icons, 20, laptop, {10, 1268, 298}},
        {SwitcherPresentation::icons, 1, laptop, {1, 420, 178}},
        {SwitcherPresentation::list, 5, laptop, {1, 616, 318}},
        {SwitcherPresentation::list, 40, laptop, {1, 616, 795}},
        {SwitcherPresentation::thumbnails, 0, laptop, {1, 420, 306}},
        {SwitcherPresentation::thumbnails, 3, QRectF(0, 0, 300, 600), {1, 360, 520}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SwitcherPanelLayout::make(c.presentation, c.windows, c.frame), c.expected)
            << toString(c.presentation).toStdString() << " " << c.windows;
    }
}

// A card's window buttons read as a Linux title bar's: minimise, full screen, then close at the end.
TEST(SwitcherWindowLightsTest, TheButtonsFollowTheTitleBarOrderAndFadeWhatCannotApply) {
    SwitcherWindow window;
    window.canClose = true;
    // A window that cannot be minimised keeps the button, only disabled, so the other two do not
    // change places.
    window.canMinimize = false;
    window.canFullScreen = true;
    const QList<SwitcherWindowLights::Button> buttons = SwitcherWindowLights::buttons(window);
    ASSERT_EQ(buttons.size(), 3);
    EXPECT_EQ(buttons[0].command, SwitcherWindowCommand::minimize);
    EXPECT_FALSE(buttons[0].enabled);
    EXPECT_EQ(buttons[1].command, SwitcherWindowCommand::fullScreen);
    EXPECT_EQ(buttons[2].command, SwitcherWindowCommand::close);
    EXPECT_TRUE(buttons[2].enabled);
    // The first place now holds restore instead of minimize, so callers must read the command and
    // not rely on position alone.
    window.isMinimized = true;
    EXPECT_EQ(SwitcherWindowLights::buttons(window)[0].command, SwitcherWindowCommand::restore);
}

} // namespace
} // namespace talvorn
