#include "TALVORN/shell/entry/StartupWarmUp.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>

namespace talvorn {
namespace {

std::atomic<int> finished{0};
std::atomic<bool> ranOnCaller{false};
std::thread::id caller;

void slowStep() {
    // Long enough that a warm-up which did not wait, or ran the steps one after the other on the
    // caller's thread, would be seen.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    if (std::this_thread::get_id() == caller)
        ranOnCaller = true;
    ++finished;
}

constexpr std::array slowSteps{
    StartupWarmUp::Step{"first", &slowStep},
    StartupWarmUp::Step{"second", &slowStep},
};

TEST(StartupWarmUpTest, TheStepsRunBesideTheCallerAndAreDoneWhenTheWarmUpEnds) {
    finished = 0;
    ranOnCaller = false;
    caller = std::this_thread::get_id();
    const auto began = std::chrono::steady_clock::now();
    {
        const StartupWarmUp warmUp(slowSteps);
        // Made without waiting for any step.
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(50));
    }
    EXPECT_EQ(finished.load(), 2);
    EXPECT_FALSE(ranOnCaller.load());
    // Side by side, not one after the other.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(115));
}

TEST(StartupWarmUpTest, WaitingTwiceIsHarmless) {
    finished = 0;
    caller = std::this_thread::get_id();
    StartupWarmUp warmUp(std::span<const StartupWarmUp::Step>(slowSteps).first(1));
    warmUp.wait();
    EXPECT_EQ(finished.load(), 1);
    warmUp.wait();
    EXPECT_EQ(finished.load(), 1);
}

} // namespace
} // namespace talvorn
