#include "platform/power/KeepAwakeLogind.h"

#include "platform/dbus/SessionBus.h"

#include "TALVORN/power/keepawake/KeepAwakeController.h"
#include "TALVORN/power/keepawake/KeepAwakeManaging.h"
#include "platform/power/Power.h"
#include "platform/power/ProcessExitsPidfd.h"
#include "platform/power/UserProcessesProc.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakePowerEvents.h"
#include "platform/testing/FakePowerSource.h"
#include "tests/power/keepawake/PowerTestFixture.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QElapsedTimer>
#include <QMutex>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace talvorn::platform {
namespace {

using namespace std::chrono_literals;

// A logind of our own: logs every Inhibit call and hands out the read end of a pipe as the lock. The
// lock is held while the caller keeps its copy open, which the write end tells: writing fails with
// EPIPE once no reader is left.
class LogindStandIn final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    // The write ends stay open until here because heldLocks probes them all, including those whose
    // lock was released long ago.
    ~LogindStandIn() override {
        for (const int writer : std::as_const(m_writers))
            ::close(writer);
    }

    QStringList calls() const {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }

    int heldLocks() const {
        QMutexLocker lock(&m_mutex);
        int held = 0;
        for (const int writer : m_writers) {
            // One probe byte per pipe. A full pipe answers EAGAIN, which still means that a reader
            // exists, so it counts. With two pipes whose first reader has closed, the first write
            // fails with EPIPE, the second returns 1, and the result is 1.
            if (::write(writer, "x", 1) == 1 || errno == EAGAIN)
                ++held;
        }
        return held;
    }

public Q_SLOTS:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why, const QString& mode) {
        QMutexLocker lock(&m_mutex);
        // Logged before the pipe is made, so a request shows in calls() even if no lock could be
        // handed out.
        m_calls.append(QStringList{what, who, why, mode}.join(QLatin1Char('|')));
        int ends[2];
        // Non-blocking, so a probe on a full pipe returns instead of hanging with the mutex held.
        // Close-on-exec, so a program started by a test cannot inherit a read end and make a
        // released lock look held.
        if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
            return {};
        // The answer carries its own copy of the read end; ours goes, so only the caller holds the lock.
        QDBusUnixFileDescriptor handed(ends[0]);
        ::close(ends[0]);
        m_writers.append(ends[1]);
        return handed;
    }

private:
    mutable QMutex m_mutex;
    QStringList m_calls;
    QList<int> m_writers;
};

// A screen saver of our own on the session's bus: counts the inhibits it holds.
class ScreenSaverStandIn final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    int held() const {
        QMutexLocker lock(&m_mutex);
        return m_held;
    }

public Q_SLOTS:
    // The new count doubles as the cookie, so the first hold gets 1. UnInhibit does not look at
    // the cookie and just lowers the count.
    uint Inhibit(const QString&, const QString&) {
        QMutexLocker lock(&m_mutex);
        ++m_held;
        return uint(m_held);
    }
    void UnInhibit(uint) {
        QMutexLocker lock(&m_mutex);
        --m_held;
    }

private:
    mutable QMutex m_mutex;
    int m_held = 0;
};

using talvorn::testing::waitUntil;

class KeepAwakeLogindTest : public ::testing::Test {
protected:
    // SIGPIPE has to be ignored first: its default action would end the whole test program at the
    // first probe of a released lock, before write could report EPIPE.
    void SetUp() override {
        ::signal(SIGPIPE, SIG_IGN);
        if (bus.address.isEmpty())
            TALVORN_SKIP_UNLESS_REQUIRED("dbus-daemon is not installed or did not start; scripts/install-deps installs it.");
        serverThread.start();
        logind = new LogindStandIn;
        // Moved before it is registered, so calls are answered on the server thread even while the
        // test thread is waiting for the reply.
        logind->moveToThread(&serverThread);
        server = QDBusConnection::connectToBus(bus.address, QStringLiteral("test-logind"));
        // The object goes up before the name, so a caller that finds the service also finds the
        // object behind it.
        ASSERT_TRUE(server.registerObject(QStringLiteral("/org/freedesktop/login1"), logind, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(server.registerService(QStringLiteral("org.freedesktop.login1")));
    }
    void TearDown() override {
        // GoogleTest calls TearDown even when SetUp skipped the test; the pointer is then still
        // null and there is nothing to take down.
        if (logind) {
            server.unregisterService(QStringLiteral("org.freedesktop.login1"));
            QDBusConnection::disconnectFromBus(QStringLiteral("test-logind"));
            // Deletion is requested through the object's own thread, and before quit, since it
            // needs that thread's event loop. The wait afterwards matters too: destroying a
            // QThread that is still running aborts the program.
            QMetaObject::invokeMethod(logind, &QObject::deleteLater);
            serverThread.quit();
            serverThread.wait();
        }
    }

    testing::PrivateSessionBus bus;
    QThread serverThread;
    LogindStandIn* logind = nullptr;
    // QDBusConnection has no default constructor, so the member is a placeholder until SetUp
    // assigns the real connection.
    QDBusConnection server{QString()};
};

TEST_F(KeepAwakeLogindTest, aTimedSessionHoldsAnInhibitorAndReleasesItWhenItEnds) {
    Power power;
    power.keepAwake = std::make_unique<KeepAwakeLogind>(PowerBuses{bus.address, bus.address});
    power.events = std::make_unique<FakePowerEvents>();
    power.source = std::make_unique<FakePowerSource>();
    auto clock = std::make_unique<FakeContinuousClock>();
    // Kept as a plain pointer because ownership moves into power, which outlives the controller,
    // so the test can still advance the time.
    FakeContinuousClock* fakeClock = clock.get();
    power.clock = std::move(clock);
    power.processExits = std::make_unique<ProcessExitsPidfd>();
    power.processes = std::make_shared<UserProcessesProc>();
    {
        KeepAwakeController controller(
            {KeepAwakeSettings(std::make_shared<FakeDefaults>()), power, nullptr, nullptr, nullptr, {}, {}});
        controller.setEnabled(true);
        ASSERT_TRUE(controller.startSession(KeepAwakeLength::duration(60)).has_value())
            << controller.message().value_or(QString()).toStdString();
        // Compares the whole list, so a second, unneeded Inhibit call would fail here as well.
        EXPECT_EQ(logind->calls(), QStringList{"sleep|TALVORN|TALVORN Keep Awake session|block"})
            << "a system-only lock never asks for idle";
        EXPECT_EQ(logind->heldLocks(), 1);

        // The last argument asks for the display too. A lock's scope is fixed when it is taken, so
        // the wider one comes as a second Inhibit call and the narrower one is let go.
        controller.startSession(KeepAwakeLength::duration(600), {}, true);
        EXPECT_EQ(logind->calls().value(1), QStringLiteral("sleep:idle|TALVORN|TALVORN Keep Awake session|block"));
        // A released descriptor can linger a moment in the bus library's queue under load.
        EXPECT_TRUE(testing::waitUntil([&] { return logind->heldLocks() == 1; }, 3000))
            << "the system-only lock went once the display one was held";

        // Ends the 600-second session by hand, leaving the 60-second one. Advancing 61 seconds
        // then passes the only remaining end time, and processing events lets the controller act
        // on it.
        controller.endSession(controller.sessions()[1].id);
        fakeClock->advance(61s);
        QCoreApplication::processEvents();
        EXPECT_TRUE(controller.sessions().isEmpty());
        EXPECT_EQ(controller.message(), QStringLiteral("Your timed session has ended."));
        EXPECT_TRUE(testing::waitUntil([&] { return logind->heldLocks() == 0; }, 3000));
    }

    // Without logind there is no lock, and no session shows as running.
    server.unregisterService(QStringLiteral("org.freedesktop.login1"));
    KeepAwakeLogind unanswered(PowerBuses{bus.address, bus.address});
    const auto refused = unanswered.begin(false);
    ASSERT_FALSE(refused.has_value());
    EXPECT_FALSE(unanswered.isActive());
}

TEST_F(KeepAwakeLogindTest, aProcessBoundSessionEndsWhenTheProcessExits) {
    QProcess child;
    child.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(child.waitForStarted());
    auto processes = std::make_shared<UserProcessesProc>();
    // A freshly forked child carries its parent's name until it has executed the new program. The
    // name read here also ends up in the closing message, so it has to be the right one.
    ASSERT_TRUE(waitUntil([&] {
        const auto read = processes->read(child.processId());
        return read && read->name == QStringLiteral("sleep");
    }));
    const auto read = processes->read(child.processId());

    Power power;
    power.keepAwake = std::make_unique<KeepAwakeLogind>(PowerBuses{bus.address, bus.address});
    power.events = std::make_unique<FakePowerEvents>();
    power.source = std::make_unique<FakePowerSource>();
    power.clock = std::make_unique<FakeContinuousClock>();
    power.processExits = std::make_unique<ProcessExitsPidfd>();
    power.processes = processes;
    KeepAwakeController controller({KeepAwakeSettings(std::make_shared<FakeDefaults>()), power, nullptr, nullptr, nullptr, {}, {}});
    controller.setEnabled(true);
    // The start ticks and user go along with the PID because the system may give the same number
    // to a later process.
    ASSERT_TRUE(controller.startConditionalSession(
        KeepAwakeCondition::process({{qint32(read->pid), read->startTicks, read->userID}, read->name}), {}, 600));
    // The session may appear only after the call has returned, so the list is polled instead of
    // read once.
    ASSERT_TRUE(waitUntil([&] { return controller.sessions().size() == 1; }))
        << controller.message().value_or(QString()).toStdString();
    EXPECT_EQ(logind->heldLocks(), 1);

    child.kill();
    child.waitForFinished();
    ASSERT_TRUE(waitUntil([&] { return controller.sessions().isEmpty(); }));
    EXPECT_EQ(controller.message(),
              QStringLiteral("The session ended because sleep exited. This does not confirm that its work succeeded."));
    EXPECT_EQ(logind->heldLocks(), 0);
}

// The session's bus killed and started again under a running hold, the screen saver with it: the
// hold asks the new screen saver by itself, and letting go releases it there.
TEST_F(KeepAwakeLogindTest, aHoldTakesTheScreenSaversInhibitAgainAfterTheSessionBusCameBack) {
    testing::PrivateSessionBus session(true);
    if (session.address.isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("dbus-daemon is not installed or did not start; scripts/install-deps installs it.");
    QThread saverThread;
    saverThread.start();
    std::vector<std::unique_ptr<ScreenSaverStandIn>> savers;
    // Each round gets its own connection name. Asking connectToBus for a name already in use
    // returns the existing connection, which after the restart would be the one to the dead bus.
    const auto startSaver = [&](int round) {
        savers.push_back(std::make_unique<ScreenSaverStandIn>());
        savers.back()->moveToThread(&saverThread);
        QDBusConnection connection =
            QDBusConnection::connectToBus(session.address, QStringLiteral("test-saver-%1").arg(round));
        return connection.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), savers.back().get(),
                                         QDBusConnection::ExportAllSlots) &&
               connection.registerService(QStringLiteral("org.freedesktop.ScreenSaver"));
    };
    ASSERT_TRUE(startSaver(0));
    {
        // Logind answers on the fixture's bus, which stays up throughout; only the bus with the
        // screen saver is restarted.
        KeepAwakeLogind keepAwake(PowerBuses{bus.address, session.address});
        ASSERT_TRUE(keepAwake.begin(true).has_value());
        EXPECT_EQ(savers[0]->held(), 1);
        ASSERT_TRUE(session.restart());
        ASSERT_TRUE(startSaver(1));
        // The second saver starts at zero and begin is not called again, so a count of 1 can only
        // come from the hold itself. Events are processed between checks because this thread runs
        // no event loop of its own, and the limit leaves room for three check intervals of the
        // session bus.
        EXPECT_TRUE(waitUntil(
            [&] {
                QCoreApplication::processEvents();
                return savers[1]->held() == 1;
            },
            3 * int(SessionBus::checkInterval.count()) + 5000))
            << "the screen saver on the new bus asked by itself";
        keepAwake.end();
        EXPECT_TRUE(waitUntil(
            [&] {
                QCoreApplication::processEvents();
                return savers[1]->held() == 0;
            },
            5000))
            << "released on the new bus";
    }
    // Done after keepAwake is gone, so its release could still reach the saver. The thread is
    // stopped before savers is destroyed, so no slot can run on a deleted object.
    for (int round = 0; round < 2; ++round)
        QDBusConnection::disconnectFromBus(QStringLiteral("test-saver-%1").arg(round));
    saverThread.quit();
    saverThread.wait();
}

} // namespace
} // namespace talvorn::platform

#include "KeepAwakeLogindTest.moc"
