/*
 * Checks the timing and lifetime rules of ContinuousClockLinux on the real clock. A test asks for
 * wake-ups with wakeAt, keeps the returned handles and turns the event loop until the callbacks
 * have run. Dropping a handle cancels its wake-up, so the handles must be held for as long as the
 * callbacks are wanted.
 */
#include "platform/power/ContinuousClockLinux.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>

namespace talvorn::platform {
namespace {

using namespace std::chrono_literals;
using Instant = ContinuousClock::Instant;

// Sockets, pipes and similar links are listed only with QDir::System. The descriptor opened for
// the listing itself is in every count, so it cancels out in a difference.
qsizetype openDescriptors() {
    return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot).size();
}

struct Fired {
    QString name;
    Instant deadline;
    Instant at;
};

TEST(ContinuousClockLinuxTest, WakeUpsShareOneDescriptorAndFireInDeadlineOrderNeverEarly) {
    ContinuousClockLinux clock;
    QList<Fired> fired;
    // The deadline is captured by value, so each callback reports the one it was set for.
    const auto wake = [&](const QString& name, Instant after) {
        const Instant deadline = clock.continuousNow() + after;
        return clock.wakeAt(deadline, [&, name, deadline] { fired.append({name, deadline, clock.continuousNow()}); });
    };
    const qsizetype before = openDescriptors();
    auto late = wake(QStringLiteral("late"), 90ms);
    auto first = wake(QStringLiteral("first"), 30ms);
    auto middle = wake(QStringLiteral("middle"), 60ms);
    auto cancelled = wake(QStringLiteral("cancelled"), 45ms);
    // The earliest cancelled: the next one still wakes on time.
    auto earliest = wake(QStringLiteral("earliest"), 10ms);
    // Five wake-ups are pending here, yet they may add one descriptor at most.
    EXPECT_LE(openDescriptors() - before, 1);
    earliest.reset();
    cancelled.reset();
    EXPECT_EQ(clock.pendingCount(), 3u);

    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return fired.size() == 3; }));
    QStringList order;
    for (const Fired& one : fired) {
        order.append(one.name);
        // Early is never accepted, not even slightly; late is tolerated up to half a second.
        EXPECT_GE(one.at, one.deadline) << one.name.toStdString();
        EXPECT_LT(one.at - one.deadline, 500ms) << one.name.toStdString();
    }
    EXPECT_EQ(order, (QStringList{QStringLiteral("first"), QStringLiteral("middle"), QStringLiteral("late")}));
    EXPECT_EQ(clock.pendingCount(), 0u);
    // One more turn of the loop, in which neither cancelled wake-up may show up.
    QCoreApplication::processEvents();
    EXPECT_EQ(fired.size(), 3);
}

TEST(ContinuousClockLinuxTest, AWakeUpSetAgainFromItsOwnCallbackKeepsEachNewInterval) {
    // As a sampler does: each read waits again, and the user may change the interval in between.
    ContinuousClockLinux clock;
    const QList<Instant> intervals{40ms, 10ms, 70ms, 20ms};
    QList<Fired> fired;
    std::unique_ptr<ContinuousClock::Wakeup> pending;
    std::function<void()> schedule = [&] {
        if (fired.size() == intervals.size())
            return;
        const Instant deadline = clock.continuousNow() + intervals[fired.size()];
        // From the second round on, this replaces the handle of the very wake-up whose callback is
        // running, so the clock must cope with losing it at that moment.
        pending = clock.wakeAt(deadline, [&, deadline] {
            fired.append({{}, deadline, clock.continuousNow()});
            schedule();
        });
    };
    schedule();
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return fired.size() == intervals.size(); }));
    for (const Fired& one : fired) {
        EXPECT_GE(one.at, one.deadline);
        EXPECT_LT(one.at - one.deadline, 500ms);
    }
    EXPECT_EQ(clock.pendingCount(), 0u);
}

TEST(ContinuousClockLinuxTest, APassedDeadlineFiresFromTheEventLoopAndAWakeUpMayOutliveItsClock) {
    auto clock = std::make_unique<ContinuousClockLinux>();
    bool passed = false;
    auto wakeup = clock->wakeAt(clock->continuousNow() - 1s, [&] { passed = true; });
    EXPECT_FALSE(passed) << "never from within wakeAt";
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return passed; }));

    bool orphan = false;
    auto outliving = clock->wakeAt(clock->continuousNow() + 20ms, [&] { orphan = true; });
    // The clock goes first, so both handles, one already fired and one still pending, are dropped
    // without a clock behind them.
    clock.reset();
    outliving.reset();
    wakeup.reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(orphan);
}

} // namespace
} // namespace talvorn::platform
