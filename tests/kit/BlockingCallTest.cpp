/*
 * Runs small pieces of work through BlockingCall::run and checks what comes back: a value, a
 * failure (timed out, busy or cancelled) or the work's own exception. A Gate is shared by the
 * calls of one test, and its stuck count links them: work abandoned by its caller stays counted
 * until it returns, and a full gate refuses the next call. HeldWork supplies work that stays
 * blocked until the test sets release, so a test that starts it must release it and wait for the
 * count to reach zero before it ends.
 */
#include "TALVORN/kit/BlockingCall.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace talvorn {
namespace {

using namespace std::chrono_literals;

// Work that blocks until released, as a hung peer does; says when it ran.
struct HeldWork {
    std::atomic<bool> release = false;
    std::atomic<int> started = 0;
    // The returned function captures this, so the HeldWork has to outlive the work, even after run
    // has given up on it.
    std::function<int()> work() {
        return [this] {
            ++started;
            while (!release.load())
                std::this_thread::sleep_for(2ms);
            return 7;
        };
    }
};

TEST(BlockingCallTest, ValueComesBackWithoutStopOrStuckCount) {
    BlockingCall::Gate gate(1);
    int stops = 0;
    auto value = BlockingCall::run<int>(1000ms, gate, [&stops] { ++stops; }, [] { return 5; });
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(*value, 5);
    EXPECT_EQ(stops, 0);
    EXPECT_EQ(gate.stuck(), 0);
}

TEST(BlockingCallTest, TimeLimitAnswersTheCallerAndTheStuckCountFallsWhenTheWorkEnds) {
    BlockingCall::Gate gate(1);
    HeldWork held;
    std::atomic<int> stops = 0;
    const auto begun = std::chrono::steady_clock::now();
    // The work is still held at 40 ms, so run has to return without it, call stop once and leave
    // it counted as stuck.
    auto late = BlockingCall::run<int>(40ms, gate, [&stops] { ++stops; }, held.work());
    const auto waited = std::chrono::steady_clock::now() - begun;
    ASSERT_FALSE(late.has_value());
    EXPECT_EQ(late.error(), BlockingCall::Failure::timedOut);
    EXPECT_LT(waited, 2s) << "the caller waited for the work instead of the limit";
    EXPECT_EQ(stops.load(), 1);
    EXPECT_EQ(gate.stuck(), 1);

    // Busy at the limit: the next work is never started.
    std::atomic<bool> ran = false;
    // The gate admits one and one is stuck, so this call is refused whatever its time limit.
    auto refused = BlockingCall::run<int>(1000ms, gate, {}, [&ran] {
        ran = true;
        return 1;
    });
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), BlockingCall::Failure::busy);
    EXPECT_FALSE(ran.load());

    held.release = true;
    ASSERT_TRUE(testing::waitUntil([&gate] { return gate.stuck() == 0; }, 3000))
        << "the stuck count never fell after the work returned";
    EXPECT_EQ(stops.load(), 1) << "stop ran again for a late result";
    auto admitted = BlockingCall::run<int>(1000ms, gate, {}, [] { return 3; });
    ASSERT_TRUE(admitted.has_value());
    EXPECT_EQ(*admitted, 3);
}

TEST(BlockingCallTest, StopRequestsAnswerAtOnceOrStartNothing) {
    BlockingCall::Gate gate(2);
    HeldWork held;

    // The token is already stopped when run receives it, so held.work() must not start and nothing
    // is left to count or release.
    std::stop_source before;
    before.request_stop();
    auto early = BlockingCall::run<int>(1000ms, gate, {}, held.work(), before.get_token());
    ASSERT_FALSE(early.has_value());
    EXPECT_EQ(early.error(), BlockingCall::Failure::cancelled);
    EXPECT_EQ(held.started.load(), 0);
    EXPECT_EQ(gate.stuck(), 0);

    std::stop_source during;
    std::atomic<int> stops = 0;
    // Waiting for started to rise makes the request fall while the work runs, not before. The 3 s
    // deadline lets the join below finish even if the work never starts.
    std::thread canceller([&] {
        // Not the event loop's waitUntil: this is not the main thread.
        const auto deadline = std::chrono::steady_clock::now() + 3s;
        while (held.started.load() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(2ms);
        during.request_stop();
    });
    const auto begun = std::chrono::steady_clock::now();
    // The limit of 10 s lies well above the 5 s allowed below, so a quick return can only come
    // from the stop request.
    auto cancelled = BlockingCall::run<int>(10s, gate, [&stops] { ++stops; }, held.work(), during.get_token());
    const auto waited = std::chrono::steady_clock::now() - begun;
    canceller.join();
    ASSERT_FALSE(cancelled.has_value());
    EXPECT_EQ(cancelled.error(), BlockingCall::Failure::cancelled);
    EXPECT_LT(waited, 5s) << "the stop request waited for the time limit";
    EXPECT_EQ(stops.load(), 1);
    EXPECT_EQ(gate.stuck(), 1);
    held.release = true;
    ASSERT_TRUE(testing::waitUntil([&gate] { return gate.stuck() == 0; }, 3000))
        << "the cancelled call stayed stuck after its work returned";
}

TEST(BlockingCallTest, WorkThatThrowsReachesTheCallerUnchanged) {
    BlockingCall::Gate gate(1);
    EXPECT_THROW(BlockingCall::run<int>(1000ms, gate, {}, []() -> int { throw std::runtime_error("peer gone"); }),
                 std::runtime_error);
    EXPECT_EQ(gate.stuck(), 0);
}

TEST(BlockingCallTest, GatesAndSentences) {
    EXPECT_EQ(BlockingCall::visionGate().limit(), 2);
    // Equal addresses show that each call hands out the same gate, so callers share one count.
    EXPECT_EQ(&BlockingCall::visionGate(), &BlockingCall::visionGate());
    EXPECT_EQ(BlockingCall::message(BlockingCall::Failure::timedOut), QStringLiteral("It took too long and was stopped."));
    EXPECT_EQ(BlockingCall::message(BlockingCall::Failure::busy),
              QStringLiteral("Earlier work is still finishing. Try again in a moment."));
}

} // namespace
} // namespace talvorn
