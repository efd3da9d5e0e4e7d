#include "TALVORN/island/controller/IslandDesktopPlatform.h"
#include "platform/testing/FakeGlobalInput.h"
#include "platform/testing/FakeWindowSystem.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using Event = IslandDesktop::PointerEvent;

// A pointer a program warps makes no device motion: the session's watch still tells the island it
// moved, within a look or two, and tells nothing while it rests.
TEST(IslandDesktopPlatformTest, AWarpedPointerIsToldAsAMoveAndARestingOneIsNot) {
    platform::FakeWindowSystem windows;
    platform::FakeGlobalInput input;
    input.setPointer(QPointF(200, 500));
    IslandDesktopPlatform desktop(windows, &input);
    int moves = 0;
    const auto watch = desktop.watchPointer([&](Event event, quint32) {
        if (event == Event::mouseMoved)
            ++moves;
    });
    ASSERT_TRUE(watch);

    input.setPointer(QPointF(960, 1));
    ASSERT_TRUE(testing::waitUntil([&] {
        QCoreApplication::processEvents();
        return moves == 1;
    }, 5000)) << "the warp was never told";
    // At rest: nothing more, however long it rests.
    const int told = moves;
    testing::waitUntil([&] {
        QCoreApplication::processEvents();
        return moves != told;
    }, 400);
    EXPECT_EQ(moves, told);

    input.setPointer(QPointF(200, 700));
    ASSERT_TRUE(testing::waitUntil([&] {
        QCoreApplication::processEvents();
        return moves == told + 1;
    }, 5000)) << "the warp away was never told";
}

} // namespace
} // namespace talvorn
