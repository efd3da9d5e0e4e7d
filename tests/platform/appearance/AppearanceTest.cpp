/*
 * Checks how FakeAppearance notifies its handlers. A setter calls them before it returns, so the
 * tests look at the results directly without running an event loop. A handler lasts as long as the
 * context object it was registered with.
 */
#include "platform/testing/FakeAppearance.h"
#include "tests/support/TestSupport.h"

#include <QObject>
#include <memory>
#include <vector>

using talvorn::platform::AppearanceState;
using talvorn::platform::ColorScheme;
using talvorn::platform::FakeAppearance;

TEST(AppearanceTest, HandlersHearEachChangeOnceWithTheNewState) {
    FakeAppearance appearance;
    QObject context;
    std::vector<AppearanceState> heard;
    appearance.onChanged(&context, [&](const AppearanceState& state) { heard.push_back(state); });

    appearance.setColorScheme(ColorScheme::dark);
    appearance.setColorScheme(ColorScheme::dark); // no change: no call
    appearance.setIncreasedContrast(true);

    // Three setter calls give two entries, as the repeated dark is dropped. The second entry also
    // carries the earlier dark, since it equals the current state.
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].colorScheme, ColorScheme::dark);
    EXPECT_FALSE(heard[0].increasedContrast);
    EXPECT_TRUE(heard[1].increasedContrast);
    EXPECT_EQ(appearance.current(), heard[1]);
}

TEST(AppearanceTest, ADestroyedContextEndsItsHandler) {
    FakeAppearance appearance;
    int calls = 0;
    auto context = std::make_unique<QObject>();
    appearance.onChanged(context.get(), [&](const AppearanceState&) { ++calls; });
    appearance.setReduceMotion(true);
    context.reset();
    // This is a real change, so a handler that outlived its context would raise the count to 2.
    appearance.setReduceMotion(false);
    EXPECT_EQ(calls, 1);
}

TEST(AppearanceTest, AHandlerAddedWhileNotifyingHearsOnlyLaterChanges) {
    FakeAppearance appearance;
    QObject context;
    int laterCalls = 0;
    bool added = false;
    appearance.onChanged(&context, [&](const AppearanceState&) {
        // Without this guard the second change would register yet another handler.
        if (added)
            return;
        added = true;
        appearance.onChanged(&context, [&](const AppearanceState&) { ++laterCalls; });
    });
    appearance.setReduceTransparency(true);
    EXPECT_EQ(laterCalls, 0);
    appearance.setReduceTransparency(false);
    EXPECT_EQ(laterCalls, 1);
}
