#include "platform/windows/RestoredFrameExtents.h"

#include <gtest/gtest.h>

namespace talvorn::platform {
namespace {

const FrameExtents maximised{0, 0, 19, 3};
const FrameExtents restored{1, 1, 20, 4};

// What a restore showed is known under the same manager for windows decorated alike, and nowhere else.
TEST(RestoredFrameExtentsTest, DecorationsAManagerGaveBackAreKnownForItsNextWindowSoDecorated) {
    RestoredFrameExtents memory;
    EXPECT_FALSE(memory.known(7, maximised));
    memory.observed(7, maximised, restored);
    EXPECT_EQ(memory.known(7, maximised), restored);
    EXPECT_FALSE(memory.known(8, maximised)) << "another manager (a new check window) knows nothing yet";
    EXPECT_FALSE(memory.known(7, FrameExtents{0, 0, 0, 0})) << "a window decorated otherwise knows nothing yet";
    // The theme changed: the latest restore counts.
    const FrameExtents thicker{2, 2, 24, 5};
    memory.observed(7, maximised, thicker);
    EXPECT_EQ(memory.known(7, maximised), thicker);
}

// Decorations that stayed as they were could also be a manager late to publish its restored ones:
// they are told only once two restores in a row showed them.
TEST(RestoredFrameExtentsTest, UnchangedDecorationsAreToldOnlyAfterTwoRestoresShowedThem) {
    RestoredFrameExtents memory;
    const FrameExtents kept{5, 5, 24, 5};
    memory.observed(3, kept, kept);
    EXPECT_FALSE(memory.known(3, kept));
    memory.observed(3, kept, kept);
    EXPECT_EQ(memory.known(3, kept), kept);
    // A restore that then showed other decorations starts the count again.
    memory.observed(3, kept, restored);
    memory.observed(3, kept, kept);
    EXPECT_FALSE(memory.known(3, kept));
}

TEST(RestoredFrameExtentsTest, ExtentsComeFromFourSaneCardinalsOnly) {
    EXPECT_EQ(FrameExtents::from({1, 2, 3, 4}), (FrameExtents{1, 2, 3, 4}));
    EXPECT_EQ(FrameExtents::from({1, 2, 3}), FrameExtents{});
    EXPECT_EQ(FrameExtents::from({1, 99999, 3, 4}), (FrameExtents{1, 0, 3, 4}));
}

} // namespace
} // namespace talvorn::platform
