/*
 * Checks two helpers that deliver through the Qt event loop: a one-shot timer, and the forwarding
 * of termination signals. Nothing arrives until processEventsFor pumps events, so each test arms
 * its source first, pumps next and compares counts last.
 */
#include "TALVORN/shell/entry/BootClockTimer.h"

#include "TALVORN/shell/entry/TerminationSignals.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <csignal>

namespace talvorn {
namespace {

// Pumps in slices of up to 10 ms until the time is over or done returns true. Without a done
// function it waits the full time, which is what a check that nothing happens needs.
void processEventsFor(int milliseconds, const std::function<bool()>& done = {}) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds && !(done && done()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

TEST(BootClockTimerTest, FiresOnceAfterItsDelayAndRestartingReplacesTheDeadline) {
    BootClockTimer timer;
    int first = 0;
    int second = 0;
    QElapsedTimer clock;
    clock.start();
    timer.start(std::chrono::milliseconds(40), [&] { ++first; });
    // Started while the first deadline is pending: the 40 ms callback must be dropped, not run
    // before the 80 ms one.
    timer.start(std::chrono::milliseconds(80), [&] { ++second; });
    processEventsFor(2'000, [&] { return second > 0; });
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    // Leaves 5 ms of slack under the 80 ms delay for timer rounding, yet still rules out the
    // replaced 40 ms deadline.
    EXPECT_GE(clock.elapsed(), 75);
    processEventsFor(150);
    EXPECT_EQ(second, 1) << "a deadline fires once";
}

TEST(BootClockTimerTest, DestroyingItCancelsTheDeadline) {
    int fired = 0;
    {
        BootClockTimer timer;
        timer.start(std::chrono::milliseconds(30), [&] { ++fired; });
    }
    // Waits four times the 30 ms delay, so a deadline that outlived its timer would show.
    processEventsFor(120);
    EXPECT_EQ(fired, 0);
}

TEST(TerminationSignalsTest, TurnsATerminationSignalIntoARequestOnTheMainThread) {
    TerminationSignals signals_;
    ASSERT_TRUE(signals_.isInstalled());
    QList<int> received;
    QObject::connect(&signals_, &TerminationSignals::terminationRequested, &signals_,
                     [&](int number) { received.append(number); });
    ::raise(SIGTERM); // the process survives: the handler only forwards it
    ::raise(SIGHUP);
    // Ends as soon as both have arrived; the comparison then also fixes their order.
    processEventsFor(1'000, [&] { return received.size() == 2; });
    EXPECT_EQ(received, (QList<int>{SIGTERM, SIGHUP}));
}

} // namespace
} // namespace talvorn
