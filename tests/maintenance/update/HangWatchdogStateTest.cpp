/*
 * Drives the hang detector's state by hand, with made-up times and no real thread or waiting. Each
 * tick gets the current time, the time since the previous tick, whether a debugger is attached and
 * the wall clock, and returns an optional record to write and whether to post a ping. An answer
 * ends the silence and closes an open hang. The simulation feeds answers back in step with the
 * ticks, while the other tests call the state directly to pin down single transitions.
 */
#include "TALVORN/maintenance/update/HangWatchdogState.h"

#include "tests/support/TestSupport.h"

#include <cmath>

namespace talvorn {
namespace {

// A fixed wall clock, needed for the detection date. Lengths of silence come from the separate
// seconds passed to the state.
const QDateTime wallOrigin = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000LL, Qt::UTC);

// Plays the watchdog against a main thread that answers every ping at once, except while it is
// blocked from `blockStart` for `blockLength` seconds: a ping posted then runs when it is free.
struct Simulation {
    HangWatchdogState state;
    HangWatchdogState::Timing timing;
    QList<HangWatchdogState::Write> writes;
    // When the outstanding ping will run on the simulated main thread; empty while none is
    // waiting.
    std::optional<double> pendingPingRunsAt;

    // Steps through time one tick at a time up to `until` and collects what the state asks to have
    // written.
    void run(double blockStart, double blockLength, double until) {
        const double blockEnd = blockStart + blockLength;
        double previousTick = 0;
        state.lastAnswer = 0;
        // The small tolerance keeps the last tick when repeated addition lands slightly above
        // `until`.
        for (double now = timing.tick; now <= until + 1e-9; now += timing.tick) {
            // Delivered before the tick, so an answer that is already due ends the silence before
            // the state judges it. The time passed is when the ping ran, not the tick: a block
            // from 10 lasting 3.9 s answers with 13.9, even though the loop notices it later.
            if (pendingPingRunsAt && *pendingPingRunsAt <= now) {
                if (auto write = state.answer(*pendingPingRunsAt))
                    writes.append(*write);
                pendingPingRunsAt.reset();
            }
            const auto outcome =
                state.tick(now, now - previousTick, false, wallOrigin.addMSecs(qint64(now * 1000)), timing);
            previousTick = now;
            if (outcome.write)
                writes.append(*outcome.write);
            if (outcome.postPing) {
                // The end is not part of the block: a ping posted exactly then is answered at
                // once.
                const bool blocked = now >= blockStart && now < blockEnd;
                pendingPingRunsAt = blocked ? blockEnd : now;
                if (!blocked) {
                    if (auto write = state.answer(now))
                        writes.append(*write);
                    pendingPingRunsAt.reset();
                }
            }
        }
    }

    bool opened() const {
        return std::any_of(writes.cbegin(), writes.cend(), [](const HangWatchdogState::Write& write) {
            return write.kind == HangWatchdogState::Write::Kind::open;
        });
    }
};

// A block can begin anywhere between two ticks, which changes how much silence a tick sees. The
// starts from 10.0 to 11.9 try these offsets, and running to 40 lets the longest block, ending at
// 20.0, finish.
TEST(HangWatchdogStateTest, BlocksShorterThanFourSecondsNeverOpenAndLongerThanEightAlwaysDo) {
    for (int tenth = 0; tenth < 20; ++tenth) {
        const double start = 10.0 + tenth / 10.0;
        Simulation shortBlock;
        shortBlock.run(start, 3.9, 40);
        EXPECT_FALSE(shortBlock.opened()) << "block from " << start;

        Simulation longBlock;
        longBlock.run(start, 8.1, 40);
        EXPECT_TRUE(longBlock.opened()) << "block from " << start;
    }
}

// Follows one hang from opening through a refresh to its close. Silence is measured from the last
// answer at 100, so the ticks at 102 and 104 see 2 s and 4 s, too little to count, and 106.25 sees
// 6.25 s.
TEST(HangWatchdogStateTest, AHangKeepsItsFirstDetectionAndClosesRecoveredWithItsLength) {
    HangWatchdogState state;
    const HangWatchdogState::Timing timing;
    state.setStep(QStringLiteral("Clipboard"), QStringLiteral("CLP"));
    state.lastAnswer = 100.0; // the main thread answered, then blocked

    EXPECT_FALSE(state.tick(102, 2, false, wallOrigin, timing).write);
    EXPECT_FALSE(state.tick(104, 2, false, wallOrigin, timing).write);
    const auto first = state.tick(106.25, 2.25, false, wallOrigin, timing).write;
    ASSERT_TRUE(first);
    EXPECT_EQ(first->kind, HangWatchdogState::Write::Kind::open);
    EXPECT_EQ(first->record.part, QStringLiteral("Clipboard"));
    EXPECT_EQ(first->record.moduleID, QStringLiteral("CLP"));
    EXPECT_TRUE(first->record.duringLaunch);
    EXPECT_FALSE(first->record.recovered);
    EXPECT_DOUBLE_EQ(first->record.seconds, 6.3); // 6.25 rounds half away from zero
    // The date is when the silence began: the wall time of this tick minus 6.25 s, unrounded,
    // although the length is rounded to tenths.
    EXPECT_EQ(first->record.detected, wallOrigin.addMSecs(-6250));

    // Later ticks refresh the length only, whatever the step is now.
    state.setStep(QStringLiteral("Running"), std::nullopt);
    state.finishLaunching();
    const auto refreshed = state.tick(108.25, 2, false, wallOrigin.addSecs(2), timing).write;
    ASSERT_TRUE(refreshed);
    EXPECT_EQ(refreshed->record.part, QStringLiteral("Clipboard"));
    EXPECT_TRUE(refreshed->record.duringLaunch);
    EXPECT_EQ(refreshed->record.detected, first->record.detected);
    EXPECT_DOUBLE_EQ(refreshed->record.seconds, 8.3);
    // The same identity as the opening write, so the refresh belongs to that hang and not to a
    // second one.
    EXPECT_EQ(refreshed->hang, first->hang);

    // The length runs to the answer and not to the last tick: 120 - 100 = 20 s.
    const auto closed = state.answer(120.0);
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->kind, HangWatchdogState::Write::Kind::close);
    EXPECT_TRUE(closed->record.recovered);
    EXPECT_DOUBLE_EQ(closed->record.seconds, 20.0);
    EXPECT_EQ(closed->record.detected, first->record.detected);
    EXPECT_FALSE(state.answer(121.0)) << "an answer with no hang open writes nothing";
}

TEST(HangWatchdogStateTest, DebuggerWakeAndLateTicksNeverCountAsSilence) {
    const HangWatchdogState::Timing timing;
    {
        HangWatchdogState traced;
        // Unanswered up to 40 s, far longer than a hang needs, yet nothing is written while a
        // debugger is attached.
        for (double now = 2; now <= 40; now += 2)
            EXPECT_FALSE(traced.tick(now, 2, true, wallOrigin, timing).write);
    }
    {
        // Whether a debugger holds us is a read of /proc: asked only once a silence is long enough to count.
        HangWatchdogState asked;
        int asks = 0;
        // The tick also accepts a function here, which lets the test count how often the question
        // is asked.
        const auto traced = [&asks] {
            ++asks;
            return true;
        };
        EXPECT_FALSE(asked.tick(2, 2, traced, wallOrigin, timing).write);
        EXPECT_FALSE(asked.tick(4, 2, traced, wallOrigin, timing).write);
        EXPECT_EQ(asks, 0);
        EXPECT_FALSE(asked.tick(6, 2, traced, wallOrigin, timing).write);
        EXPECT_EQ(asks, 1);
        EXPECT_FALSE(asked.tick(8, 2, traced, wallOrigin, timing).write) << "the debugger's tick restarted the silence";
        EXPECT_EQ(asks, 1);
    }
    {
        HangWatchdogState woken;
        woken.wake(0, timing);
        // After a wake the state stays quiet for a while, so these ticks see no answer and still
        // open nothing.
        for (double now = 2; now < 30; now += 2)
            EXPECT_FALSE(woken.tick(now, 2, false, wallOrigin, timing).write);
        // The quiet time is over: silence counts from its last tick.
        EXPECT_FALSE(woken.tick(32, 2, false, wallOrigin, timing).write);
        // Counted from the tick at 28, the one at 32 sees 4 s and this one 8 s. The second
        // argument stays 2, so the jump in time is not taken for a late tick.
        EXPECT_TRUE(woken.tick(36, 2, false, wallOrigin, timing).write);
    }
    {
        HangWatchdogState late;
        EXPECT_FALSE(late.tick(4, 2, false, wallOrigin, timing).write);
        // 6 s since the previous tick means the watchdog itself was held up, so the main thread
        // cannot be blamed. Silence restarts at 10: the tick at 12 sees 2 s and the one at 16 sees
        // 6 s, which opens a hang.
        EXPECT_FALSE(late.tick(10, 6, false, wallOrigin, timing).write) << "a late tick restarts the silence";
        EXPECT_FALSE(late.tick(12, 2, false, wallOrigin, timing).write);
        EXPECT_TRUE(late.tick(16, 2, false, wallOrigin, timing).write);
    }
}

// A blocked main thread must not collect a queue of pings. The second tick posts none, and the
// answer at 4.5 allows the next.
TEST(HangWatchdogStateTest, OnlyOnePingIsPendingAtATime) {
    HangWatchdogState state;
    const HangWatchdogState::Timing timing;
    EXPECT_TRUE(state.tick(2, 2, false, wallOrigin, timing).postPing);
    EXPECT_FALSE(state.tick(4, 2, false, wallOrigin, timing).postPing);
    state.answer(4.5);
    EXPECT_TRUE(state.tick(6, 2, false, wallOrigin, timing).postPing);
}

// A step set by a module outlasts the end of the launch. When it is cleared, the name it falls
// back to depends on whether the launch is over.
TEST(HangWatchdogStateTest, FinishingTheLaunchDuringAModuleSwitchKeepsTheModulesStep) {
    HangWatchdogState state;
    state.setStep(QStringLiteral("Clipboard"), QStringLiteral("CLP"));
    state.finishLaunching();
    EXPECT_FALSE(state.launching);
    EXPECT_EQ(state.part, QStringLiteral("Clipboard"));
    state.clearStep();
    EXPECT_EQ(state.part, QStringLiteral("Running"));
    EXPECT_FALSE(state.moduleID);

    HangWatchdogState idle;
    idle.clearStep();
    EXPECT_EQ(idle.part, QStringLiteral("Starting TALVORN"));
    // With no module step in the way, finishing the launch changes the name at once.
    idle.finishLaunching();
    EXPECT_EQ(idle.part, QStringLiteral("Running"));
}

} // namespace
} // namespace talvorn
