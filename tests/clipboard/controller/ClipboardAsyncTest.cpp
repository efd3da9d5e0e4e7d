/*
 * Checks that coroutine work waiting on a future tests a condition again when it resumes, and ends
 * early with a stop value once that condition fails. A test passes a QPromise's future into a
 * coroutine, starts it with a callback that stores the result, and steers it through a bool. The
 * coroutines keep references to that bool and to the record they report into, so both must outlive
 * the work.
 */
#include "TALVORN/clipboard/controller/ClipboardAsync.h"
#include "tests/support/TestSupport.h"

#include <QPromise>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using talvorn::testing::waitUntil;

struct Counted {
    int& destroyed;
    ~Counted() { ++destroyed; }
};

struct Seen {
    bool ranOn = false;
    int destroyed = 0;
};

// Waits for `future` while `wanted` holds, then records that it went on.
ClipboardAsync<int> waitWhile(QFuture<int> future, const bool& wanted, Seen& seen)
{
    const Counted local{seen.destroyed};
    // The second function supplies the stop value: with `wanted` false on resumption the coroutine
    // ends with -1 and skips everything below the await.
    const ClipboardStill still([&wanted] { return wanted; }, [] { return -1; });
    auto waiting = clipboardWait(future);
    const std::optional<int> value = co_await still(waiting);
    seen.ranOn = true;
    co_return value.value_or(0);
}

// Awaits the inner work, as the controller's jobs await theirs, and adds one to what it gives.
ClipboardAsync<int> around(QFuture<int> future, const bool& wanted, Seen& seen)
{
    auto inner = waitWhile(std::move(future), wanted, seen);
    const int value = co_await inner;
    co_return value + 1;
}

TEST(ClipboardAsyncTest, aContinuationNoLongerWantedIsDroppedAndItsWorkEndsWithTheStopValue) {
    // While wanted, the future's 7 plus the outer 1 gives 8; when stale, -1 plus 1 gives 0.
    const struct {
        const char* name;
        bool wantedAtTheEnd;
        int result;
        bool ranOn;
    } cases[] = {
        {"still wanted", true, 8, true},
        {"made stale while waiting", false, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QPromise<int> promise;
        promise.start();
        bool wanted = true;
        Seen seen;
        std::optional<int> result;
        startClipboardWork(around(promise.future(), wanted, seen), [&result](int value) { result = value; });
        EXPECT_FALSE(result) << "the work waits for the future";
        wanted = c.wantedAtTheEnd;
        promise.addResult(7);
        promise.finish();
        ASSERT_TRUE(waitUntil([&result] { return result.has_value(); }));
        EXPECT_EQ(*result, c.result) << "the outer work resumes with the stop value (-1) plus one when stale";
        EXPECT_EQ(seen.ranOn, c.ranOn);
        EXPECT_EQ(seen.destroyed, 1) << "the stopped work's locals are destroyed once";
    }
}

TEST(ClipboardAsyncTest, aFinishedFutureIsCheckedWithoutWaitingForTheEventLoop) {
    QPromise<int> promise;
    promise.start();
    promise.addResult(3);
    promise.finish();
    const bool wanted = false;
    Seen seen;
    std::optional<int> result;
    startClipboardWork(waitWhile(promise.future(), wanted, seen), [&result](int value) { result = value; });
    // Compared right after the start without waitUntil, so the result must have arrived before
    // startClipboardWork returned.
    EXPECT_EQ(result, -1);
    EXPECT_FALSE(seen.ranOn);
}

} // namespace
} // namespace talvorn
