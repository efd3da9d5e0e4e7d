/*
 * Plays logind on a private bus to check the sleep monitor. It must take a delay lock when
 * started, report the coming sleep, let the lock go only when the acknowledgement is called, and
 * take a new one after wake. The fake answers on its own thread while the test's thread runs the
 * event loop in waitFor.
 */
#include "Quorvel/PowerEventsLogind.h"
#include "tests/quorvel/FakeLogin1.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QThread>
#include <gtest/gtest.h>

using namespace quorvel;

namespace {

bool waitFor(const std::function<bool()>& condition) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more after the loop, so a condition that came true in the last slice before the 5
    // s ran out still counts.
    return condition();
}

} // namespace

TEST(PowerEventsLogindDBus, TheDelayLockIsReleasedOnlyByTheAcknowledgementAndTakenAgainAfterWake) {
    talvorn::testing::PrivateSessionBus bus;
    if (bus.address.isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("dbus-daemon is not installed or did not start.");
    QDBusConnection service = QDBusConnection::connectToBus(bus.address, "fake-login1");
    ASSERT_TRUE(service.isConnected());
    // The fake answers from its own thread: the helper's Inhibit call blocks the test's thread.
    QThread thread;
    thread.start();
    auto* fake = new quorvel::testing::FakeLogin1(service);
    fake->moveToThread(&thread);
    quorvel::testing::FakeLogin1& login1 = *fake;
    // Runs after the monitor below is destroyed, as locals go in reverse order. The fake is
    // deleted only when its thread has ended, so no call can still be running in it.
    const auto stop = qScopeGuard([&] {
        thread.quit();
        thread.wait();
        delete fake;
    });
    ASSERT_TRUE(service.registerObject("/org/freedesktop/login1", fake, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService("org.freedesktop.login1"));

    PowerEventsLogind events(bus.address);
    QList<SleepWakeEvents::Kind> seen;
    std::function<void()> acknowledge;
    ASSERT_TRUE(events.start([&](SleepWakeEvents::Kind kind, std::function<void()> ack) {
        seen.append(kind);
        // Kept rather than called, so the test picks the moment the sleep may go on.
        acknowledge = std::move(ack);
    }));
    EXPECT_EQ(login1.inhibitCalls, 1);
    EXPECT_EQ(login1.lastMode, "delay");
    EXPECT_TRUE(login1.lockHeld());

    login1.prepareForSleep(true);
    ASSERT_TRUE(waitFor([&] { return !seen.isEmpty(); }));
    EXPECT_EQ(seen.first(), SleepWakeEvents::Kind::willSleep);
    EXPECT_TRUE(login1.lockHeld()) << "the sleep waits until everything was handed back";
    acknowledge();
    // The bus's own copies of the descriptor from the Inhibit reply may still be on their way to being
    // closed on a busy machine: the lock is let go once those are, which the acknowledgement alone allows.
    EXPECT_TRUE(waitFor([&] { return !login1.lockHeld(); })) << "the acknowledgement hands the lock back";

    login1.prepareForSleep(false);
    ASSERT_TRUE(waitFor([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen.last(), SleepWakeEvents::Kind::poweredOn);
    // The new lock may be asked for after the wake has been reported, so it gets a wait of its
    // own.
    ASSERT_TRUE(waitFor([&] { return login1.inhibitCalls == 2; }));
    EXPECT_TRUE(login1.lockHeld());
    QDBusConnection::disconnectFromBus("fake-login1");
}

TEST(PowerEventsLogindDBus, WithoutLogindTheMonitorCannotStart) {
    talvorn::testing::PrivateSessionBus bus;
    if (bus.address.isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("dbus-daemon is not installed or did not start.");
    PowerEventsLogind events(bus.address);
    // With nobody owning logind's name on the bus, start has to report failure rather than run
    // without a lock.
    EXPECT_FALSE(events.start([](SleepWakeEvents::Kind, std::function<void()>) {}));
}
