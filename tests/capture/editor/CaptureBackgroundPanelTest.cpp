/*
 * Checks how the background panel turns clicks into a new look, first through the pure function
 * behind the swatches and then through a live panel on a document. The panel writes each choice to
 * the document and its controls show what the document holds, so the tests read both sides after a
 * click. Looks are built from the one that removing the background gives, with just the differing
 * fields spelled out.
 */
#include "TALVORN/capture/editor/CaptureBackgroundPanel.h"
#include "TALVORN/capture/editor/CaptureLookDocument.h"
#include "TALVORN/capture/editor/CaptureValueSlider.h"
#include "TALVORN/kit/KitPicker.h"
#include "TALVORN/kit/KitSwitch.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <functional>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

// Starts from the look without a background, so a row names the fields that matter to it and the
// rest stay equal on both sides.
ScreenshotFrame look(const std::function<void(ScreenshotFrame&)>& change) {
    ScreenshotFrame frame = CaptureBackgroundPanel::removedBackground();
    change(frame);
    return frame;
}

TEST(CaptureBackgroundPanelTest, SwatchesBringPaddingCornersAndShadowOnlyToABareLook) {
    // Zero padding is what makes a look bare here. Dawn then brings padding 8, a shadow and
    // corners of at least 16: 4 is raised to 16, but Mint's 40 stays. Ocean finds padding 20 and
    // changes the background alone.
    const struct {
        const char* what;
        ScreenshotFrame before;
        qint64 row;
        std::function<void(ScreenshotFrame&)> expected;
    } cases[] = {
        {"Dawn on a bare look", look([](ScreenshotFrame& f) { f.cornerRadius = 4; }), 1,
         [](ScreenshotFrame& f) { f.background = 1, f.padding = 8, f.cornerRadius = 16, f.shadow = true; }},
        {"Ocean with padding", look([](ScreenshotFrame& f) { f.padding = 20, f.cornerRadius = 30; }), 6,
         [](ScreenshotFrame& f) { f.padding = 20, f.cornerRadius = 30, f.background = 6; }},
        {"Mint keeps large corners", look([](ScreenshotFrame& f) { f.cornerRadius = 40; }), 3,
         [](ScreenshotFrame& f) { f.cornerRadius = 40, f.background = 3, f.padding = 8, f.shadow = true; }},
        {"None changes only the background", look([](ScreenshotFrame& f) { f.background = 4; }), 0,
         [](ScreenshotFrame&) {}},
        {"a swatch ends a background picture",
         look([](ScreenshotFrame& f) { f.fill = CaptureBackgroundFill::image, f.padding = 15; }), 2,
         [](ScreenshotFrame& f) { f.padding = 15, f.background = 2; }},
    };
    for (const auto& row : cases) {
        // Built from the removed background and not from row.before, so a field that should have
        // been reset, such as the picture fill, shows up as a difference.
        ScreenshotFrame expected = CaptureBackgroundPanel::removedBackground();
        row.expected(expected);
        EXPECT_EQ(CaptureBackgroundPanel::choosingBackground(row.before, row.row), expected) << row.what;
    }
}

TEST(CaptureBackgroundPanelTest, ControlsChangeTheLookInOneStepEach) {
    CaptureLookDocument document(look([](ScreenshotFrame& f) { f.cornerRadius = 4; }));
    CaptureBackgroundPanel panel(document);
    panel.resize(260, 560);
    panel.show();
    EXPECT_TRUE(panel.swatches()[0]->isChecked());
    EXPECT_TRUE(panel.removeButton()->isVisible()); // corners 4: not plain

    // The click changes background, padding, corners and shadow together, yet it must be a single
    // undo step.
    panel.swatches()[1]->click();
    EXPECT_EQ(document.undoCount(), 1);
    EXPECT_EQ(document.look().padding, 8);
    EXPECT_TRUE(panel.swatches()[1]->isChecked());
    EXPECT_TRUE(panel.shadow()->isChecked());
    EXPECT_EQ(panel.padding()->valueText(), QStringLiteral("8 %"));

    // A window frame and a browser frame exclude each other. Switching the window on drops the
    // dark browser frame, and switching it off again doesn't bring that frame back.
    ScreenshotFrame dark = document.look();
    dark.browser = CaptureBrowserFrame::dark;
    ASSERT_TRUE(document.setLook(dark));
    panel.window()->click();
    EXPECT_TRUE(document.look().window);
    EXPECT_EQ(document.look().browser, CaptureBrowserFrame::none);
    panel.window()->click();
    EXPECT_FALSE(document.look().window);
    EXPECT_EQ(document.look().browser, CaptureBrowserFrame::none);

    // Emitting the signal takes the place of a user picking an entry; row 3 is stored as aspect 3.
    emit panel.shape()->activated(3);
    EXPECT_EQ(document.look().aspect, 3);
    testing::writeShot(panel, QStringLiteral("capture-editor-background-panel"));

    panel.removeButton()->click();
    EXPECT_TRUE(document.look().isPlain());
    EXPECT_EQ(document.look(), CaptureBackgroundPanel::removedBackground());
    EXPECT_FALSE(panel.removeButton()->isVisible());

    // A look the document refuses leaves the controls on the look it kept.
    ScreenshotFrame wide = document.look();
    // A padding of 90 is refused and leaves no undo step, so the single undo below takes back the
    // removal and brings aspect 3 with it.
    wide.padding = 90;
    EXPECT_FALSE(document.setLook(wide));
    EXPECT_EQ(panel.padding()->value(), 0);
    document.undo();
    EXPECT_EQ(document.look().aspect, 3);
}

} // namespace
} // namespace talvorn
