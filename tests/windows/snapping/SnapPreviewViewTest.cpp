/*
 * Checks what the snap preview draws for a destination: its title, the row of capsules for the
 * sizes of a zone, and the tint of the area. The view passes its arguments to a surface, and the
 * tests read the results from there after a resize and show.
 */
#include "TALVORN/windows/snapping/SnapPreviewView.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/windows/snapping/SnapPreviewSurface.h"
#include "platform/appearance/Appearance.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace talvorn;

TEST(SnapPreviewViewTest, AZoneOfThreeSizesShowsThreeCapsulesWithTheCurrentOneWide) {
    // The last two arguments are the number of sizes and the current one, counted from 0, so 2
    // makes the third capsule the wide one. Without a name the title comes from the arrangement.
    SnapPreviewView view(WindowArrangement::leftThird, std::nullopt, 3, 2);
    view.resize(480, 600);
    view.show();
    SnapPreviewSurface* surface = view.surface();
    EXPECT_EQ(surface->title(), "Left Third");
    ASSERT_TRUE(surface->showsSizes());
    const QList<QRectF> capsules = surface->capsuleRects();
    ASSERT_EQ(capsules.size(), 3);
    EXPECT_EQ(capsules[0].width(), 6);
    EXPECT_EQ(capsules[1].width(), 6);
    EXPECT_EQ(capsules[2].width(), 16);
    EXPECT_EQ(capsules[1].left() - capsules[0].right(), 5);
    // The area is inset by 6 on each side: 480 - 12 = 468 and 600 - 12 = 588.
    EXPECT_EQ(surface->areaRect(), QRectF(6, 6, 468, 588));
    EXPECT_EQ(surface->cardRect().center(), surface->areaRect().center());
    talvorn::testing::writeShot(view, "windows-snap-preview-left-third");
}

TEST(SnapPreviewViewTest, ASavedRegionShowsItsNameAndNoSizes) {
    // A single size leaves nothing to step through, so no capsules are laid out.
    SnapPreviewView view(WindowArrangement::customRegion, QString("Editor"), 1, 0);
    view.resize(400, 300);
    view.show();
    EXPECT_EQ(view.surface()->title(), "Editor");
    EXPECT_FALSE(view.surface()->showsSizes());
    EXPECT_TRUE(view.surface()->capsuleRects().isEmpty());
    talvorn::testing::writeShot(view, "windows-snap-preview-region");
}

TEST(SnapPreviewViewTest, ReduceTransparencyDoublesTheTintAndFollowsTheWindow) {
    QWidget window;
    platform::AppearanceState appearance;
    appearance.reduceTransparency = true;
    // Set on the parent before the view exists, so the view has to pick it up from its window.
    KitEnvironment::setAppearance(&window, appearance);
    // Owned by the window, which deletes it as its child.
    auto* view = new SnapPreviewView(WindowArrangement::maximize, QString("Full Screen"), 3, 0, &window);
    view->resize(500, 320);
    window.resize(500, 320);
    window.show();
    EXPECT_TRUE(view->surface()->reduceTransparency());
    EXPECT_DOUBLE_EQ(view->surface()->areaTintOpacity(), 0.28);
    talvorn::testing::writeShot(window, "windows-snap-preview-reduced-transparency");
    // Changed while the view is on screen: the tint must drop from 0.28 to 0.14 without the view
    // being built again.
    KitEnvironment::setAppearance(&window, platform::AppearanceState{});
    EXPECT_FALSE(view->surface()->reduceTransparency());
    EXPECT_DOUBLE_EQ(view->surface()->areaTintOpacity(), 0.14);
}
