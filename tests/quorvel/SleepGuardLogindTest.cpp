/*
 * Tests the sleep guard across a real D-Bus connection: SleepSettingLogind talks over a private
 * bus to a fake logind, which reports whether the lock it handed out is still open. Two of the
 * tests drive SleepGuardDaemon directly; the other two go through a ChargeListener and its socket,
 * where a client's connection and other kinds of request come into play. Replies arrive through
 * the event loop, so a test has to keep the loop turning before it looks at an outcome. Where the
 * bus or the mock is not available, the tests go through the skip macro.
 */
#include "Quorvel/ChargeHardware.h"
#include "Quorvel/ChargeListener.h"
#include "Quorvel/FanHardware.h"
#include "Quorvel/SleepGuardDaemon.h"
#include "Quorvel/SleepSettingLogind.h"
#include "Quorvel/simulated/SimulatedSmc.h"
#include "shared/SleepGuardReply.h"
#include "shared/SleepGuardRequest.h"
#include "shared/ChargeReply.h"
#include "shared/ChargeRequest.h"
#include "tests/quorvel/FakeLogin1.h"
#include "tests/quorvel/support/DBusMock.h"
#include "tests/quorvel/support/ManualClock.h"
#include "tests/quorvel/support/ScriptedPeerAuthority.h"
#include "tests/quorvel/support/SocketClient.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel;
using talvorn::SleepGuardReply;
using talvorn::SleepGuardRequest;
using Operation = SleepGuardRequest::Operation;

namespace {

// Keeps this thread's event loop running while it waits, since the D-Bus replies are delivered
// through it. It gives up after 5 seconds, and the last evaluation catches a condition that came
// true in the final round. The condition is called many times, so it must have no side effects.
bool waitFor(const std::function<bool()>& condition) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

// A private bus with a fake login1 answering from its own thread (the helper's calls block the test's).
class SleepGuardDBus : public ::testing::Test {
protected:
    void SetUp() override {
        // Returning here does not skip the test, so each test repeats the check before it uses the
        // fake, which is still null in that case.
        if (bus.address.isEmpty())
            return;
        service = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(bus.address, "fake-login1-guard"));
        ASSERT_TRUE(service->isConnected());
        thread.start();
        // Created without a parent, because Qt does not move an object that has one to another
        // thread.
        fake = new quorvel::testing::FakeLogin1(*service);
        fake->moveToThread(&thread);
        ASSERT_TRUE(service->registerObject("/org/freedesktop/login1", fake,
                                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
        // The name comes last, so whoever sees it on the bus finds the object already registered.
        ASSERT_TRUE(service->registerService("org.freedesktop.login1"));
        ::chmod(QFile::encodeName(folder).constData(), 0755);
    }
    // This also runs for a test without a bus, where the thread was never started and the fake is
    // null; both are harmless. Otherwise the thread has to end before the fake is deleted, because
    // the fake handles its calls there. The connection's name must match the one used in SetUp().
    void TearDown() override {
        thread.quit();
        thread.wait();
        delete fake;
        service.reset();
        QDBusConnection::disconnectFromBus("fake-login1-guard");
    }
    // Waits for the answer, which here comes after several exchanges with the bus. A missing or
    // undecodable reply becomes a default one, so the caller's checks fail without an exception.
    SleepGuardReply send(SleepGuardDaemon& guard, Operation operation, const QUuid& client) {
        std::optional<QByteArray> reply;
        guard.handle(SleepGuardRequest{1, QUuid::createUuid(), operation}.encode(), client,
                     [&reply](const QByteArray& bytes) { reply = bytes; });
        EXPECT_TRUE(waitFor([&] { return reply.has_value(); }));
        return SleepGuardReply::decode(reply.value_or(QByteArray())).value_or(SleepGuardReply{});
    }
    // expireLease() reports nothing back, so the end of its work is recognised by the guard no
    // longer being busy.
    static void settle(SleepGuardDaemon& guard) {
        EXPECT_TRUE(waitFor([&] { return !guard.working(); }));
    }
    static std::optional<SleepSettingState> read(SleepSettingAccess& setting) {
        // The outer optional tells whether an answer came, the inner one whether the setting could
        // be read. The caller gets an empty result in both failing cases.
        std::optional<std::optional<SleepSettingState>> state;
        setting.read([&state](std::optional<SleepSettingState> answer) { state = answer; });
        EXPECT_TRUE(waitFor([&] { return state.has_value(); }));
        return state.value_or(std::nullopt);
    }

    // Declared before the connection, so the bus is destroyed after it.
    talvorn::testing::PrivateSessionBus bus;
    std::unique_ptr<QDBusConnection> service;
    QThread thread;
    quorvel::testing::FakeLogin1* fake = nullptr;
    QString folder = talvorn::testing::temporaryFolder();
    double uptime = 100;
};

} // namespace

TEST_F(SleepGuardDBus, AHoldTakesABlockLockThatReleaseAndLeaseExpiryClose) {
    if (bus.address.isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("dbus-daemon is not installed or did not start.");
    SleepSettingLogind setting(bus.address);
    SleepGuardDaemon guard({setting, StateFolder(folder, ::geteuid()), [this] { return uptime; }});
    const QUuid client = QUuid::createUuid();

    const SleepGuardReply held = send(guard, Operation::hold, client);
    EXPECT_TRUE(held.success) << held.message.toStdString();
    // The lock just taken counts towards sleepDisabled but not towards setByOthers, so the guard
    // must tell its own lock from others in logind's list.
    EXPECT_TRUE(held.sleepDisabled);
    EXPECT_FALSE(held.setByOthers) << "the helper's own lock is not another's";
    // One lock covers both ways to sleep: the lid switch and a sleep request. Block mode forbids
    // them outright, where a delay lock would merely postpone them.
    EXPECT_EQ(fake->lastWhat, "handle-lid-switch:sleep");
    EXPECT_EQ(fake->lastMode, "block");
    EXPECT_TRUE(fake->lockHeld());
    send(guard, Operation::release, client);
    // The bus's copies of the descriptor from the Inhibit reply may be closed a moment after the
    // helper's own on a busy machine.
    EXPECT_TRUE(waitFor([&] { return !fake->lockHeld(); }));
    EXPECT_TRUE(guard.isIdle());

    // Taken at uptime 100, this lease ends at 190. After 89 seconds, at 189, the tick leaves the
    // lock alone; one second later it closes it.
    send(guard, Operation::hold, client);
    EXPECT_TRUE(fake->lockHeld());
    uptime += 89;
    guard.expireLease();
    settle(guard);
    EXPECT_TRUE(fake->lockHeld());
    uptime += 1;
    guard.expireLease();
    settle(guard);
    EXPECT_TRUE(waitFor([&] { return !fake->lockHeld(); })) << "the lease lapsed 90 seconds after the hold";
    // One Inhibit call for each of the two holds: neither the release nor the ticks asked for
    // another lock.
    EXPECT_EQ(fake->inhibitCalls, 2);
}

TEST_F(SleepGuardDBus, AnotherProgramsSleepLockOrAnIgnoredLidMeansSleepIsAlreadyOff) {
    if (bus.address.isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("dbus-daemon is not installed or did not start.");
    SleepSettingLogind setting(bus.address);
    // The locks list what is blocked, by whom, why, in which mode, and the user and process ids,
    // in the order of logind's ListInhibitors. Sleep counts as off when a block lock names sleep,
    // or when the lid is ignored both on battery and on external power.
    struct Case {
        const char* name;
        QList<quorvel::testing::FakeInhibitor> locks;
        QString onBattery;
        QString onPower;
        bool others;
    };
    const QList<Case> cases{
        {"nothing", {}, "suspend", "suspend", false},
        {"a foreign sleep block", {{"sleep", "player", "video", "block", 1000, 4242}}, "suspend", "suspend", true},
        {"a foreign lid and sleep block", {{"handle-lid-switch:sleep", "x", "y", "block", 0, 4243}}, "suspend", "suspend", true},
        // The desktop's power daemon takes the lid switch to suspend by itself: sleep is not off.
        {"a foreign lid-only block", {{"handle-lid-switch", "gsd-power", "lid", "block", 1000, 4244}}, "suspend", "suspend", false},
        {"a foreign sleep delay", {{"sleep", "NetworkManager", "sleep", "delay", 0, 4245}}, "suspend", "suspend", false},
        {"lid ignored everywhere", {}, "ignore", "ignore", true},
        {"lid ignored on power only", {}, "suspend", "ignore", false},
    };
    for (const Case& c : cases) {
        fake->foreignLocks = c.locks;
        fake->handleLidSwitch = c.onBattery;
        fake->handleLidSwitchExternalPower = c.onPower;
        // The same setting object serves all the cases, so each read has to reflect the fake's
        // present state and not an earlier answer.
        const auto state = read(setting);
        ASSERT_TRUE(state.has_value()) << c.name;
        EXPECT_EQ(state->others, c.others) << c.name;
        EXPECT_FALSE(state->ours) << c.name;
    }
    fake->foreignLocks = {{"sleep", "player", "video", "block", 1000, 4242}};
    // The last case left the lid ignored on external power. Both values are put back so that the
    // foreign lock is the single reason for sleep being off.
    fake->handleLidSwitch = fake->handleLidSwitchExternalPower = "suspend";
    SleepGuardDaemon guard({setting, StateFolder(folder, ::geteuid()), [this] { return uptime; }});
    const SleepGuardReply held = send(guard, Operation::hold, QUuid::createUuid());
    EXPECT_EQ(held.message, "Sleep is already off on this computer.");
    EXPECT_TRUE(held.setByOthers);
    // Neither the reads nor the hold asked logind for a lock, since the foreign one already does
    // the work.
    EXPECT_EQ(fake->inhibitCalls, 0);
}

TEST_F(SleepGuardDBus, AClosedConnectionGivesTheLockBack) {
    if (bus.address.isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("dbus-daemon is not installed or did not start.");
    quorvel::testing::ManualClock clock;
    SimulatedSmc smc{SimulatedSmc::Machine{}, [&] { return clock.continuous(); }, [&] { return clock.now(); }};
    // The charge and fan state lives apart from the folder that holds the sleep guard's record, so
    // the last check of this test concerns the guard alone.
    const QString state = talvorn::testing::temporaryFolder();
    ::chmod(QFile::encodeName(state).constData(), 0755);
    ChargeHardware charge{smc, StateFolder(state, ::geteuid()), [] { return true; }};
    FanHardware fans{{smc, FanOwnershipJournal(StateFolder(state, ::geteuid())), [] { return true; },
                      [&] { return clock.continuous(); }, [](double) {}}};
    SleepSettingLogind setting(bus.address);
    const QString socket = talvorn::testing::temporaryFolder() + "/quorvel.sock";
    quorvel::testing::ScriptedPeerAuthority authority;
    // The verifier is given this test's own executable and user, because the client below connects
    // from the same process.
    ChargeListener listener(quorvel::testing::admittedBy(authority, HelperConfig{
        -1, socket, PeerVerifier({QFileInfo("/proc/self/exe").symLinkTarget()}, ::geteuid()), charge, fans,
        [&] { return smc.battery(); }, [] { return false; }, [] { return false; }, clock, clock, nullptr,
        HelperLog([](auto...) {}), std::nullopt, [] { return std::optional<talvorn::HardwareRuntimeLocation::Failure>{}; },
        {}, {}, {}, &setting, StateFolder(folder, ::geteuid())}));
    ASSERT_TRUE(listener.start());

    quorvel::testing::SocketClient client(socket);
    ASSERT_TRUE(client.connected());
    // The reply's method is the request's with the high bit set: 5 comes back as 0x85.
    client.send(5, 7, SleepGuardRequest{1, QUuid::createUuid(), Operation::hold}.encode());
    const auto frame = client.receive();
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->method, 0x85);
    EXPECT_TRUE(SleepGuardReply::decode(frame->payload)->held);
    EXPECT_TRUE(fake->lockHeld());
    // No release is sent. The listener has to notice the closed connection and tell the guard that
    // its client has left, which happens while waitFor() runs the event loop.
    client.close();
    EXPECT_TRUE(waitFor([&] { return !fake->lockHeld(); })) << "the connection's end releases the guard";
    // The record goes once logind's list confirms the lock is gone, an answer later.
    EXPECT_TRUE(waitFor([&] { return !QFile::exists(folder + "/sleep-guard"); }));
}

// logind as python3-dbusmock serves it, with a ListInhibitors that takes two seconds: the helper's one
// thread must go on serving charging while the sleep guard waits.
TEST(SleepGuardSlowLogind, AChargeRequestIsServedWhileLogindIsSlowToAnswerAHold) {
    const QString python = quorvel::testing::pythonWithDBusMock();
    if (python.isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("python3-dbusmock is not installed; scripts/install-deps installs it.");
    talvorn::testing::PrivateSessionBus bus;
    if (bus.address.isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("dbus-daemon is not installed or did not start.");
    QProcess mock;
    quorvel::testing::startDBusMock(mock, python, bus.address, QStringLiteral("logind"));
    QDBusConnection driver = QDBusConnection::connectToBus(bus.address, QStringLiteral("slow-login1-driver"));
    const QString login1 = QStringLiteral("org.freedesktop.login1");
    // The wait also ends when the mock has exited, so that a broken start does not cost the full
    // 20 seconds. The assertion after it tells the two outcomes apart.
    ASSERT_TRUE(talvorn::testing::waitUntil(
        [&] { return driver.interface()->isServiceRegistered(login1).value() || mock.state() == QProcess::NotRunning; },
        20000));
    ASSERT_TRUE(driver.interface()->isServiceRegistered(login1).value());
    // Calls python-dbusmock's own control interface, which reshapes the mock while it runs.
    // Blocking is fine here because the mock is a separate process. An error reply or a timeout
    // gives false.
    const auto mockCall = [&](const QString& method, const QVariantList& arguments) {
        QDBusMessage call = QDBusMessage::createMethodCall(login1, QStringLiteral("/org/freedesktop/login1"),
                                                           QStringLiteral("org.freedesktop.DBus.Mock"), method);
        call.setArguments(arguments);
        return driver.call(call, QDBus::Block, 20000).type() == QDBusMessage::ReplyMessage;
    };
    const QString manager = QStringLiteral("org.freedesktop.login1.Manager");
    // Both lid actions are "suspend", so the lid is not ignored and the hold has to take a lock of
    // its own. AddProperty expects a variant, hence the QDBusVariant around the text.
    for (const char* property : {"HandleLidSwitch", "HandleLidSwitchExternalPower"})
        ASSERT_TRUE(mockCall(QStringLiteral("AddProperty"),
                             {manager, QString::fromLatin1(property), QVariant::fromValue(QDBusVariant(QStringLiteral("suspend")))}));
    // The last argument is Python code that the mock runs at each call: it sleeps for 2 seconds
    // and returns an empty list, so no foreign lock is reported.
    ASSERT_TRUE(mockCall(QStringLiteral("AddMethod"), {manager, QStringLiteral("ListInhibitors"), QString(),
                                                       QStringLiteral("a(ssssuu)"),
                                                       QStringLiteral("import time\ntime.sleep(2)\nret = []")}));

    quorvel::testing::ManualClock clock;
    SimulatedSmc smc{SimulatedSmc::Machine{}, [&] { return clock.continuous(); }, [&] { return clock.now(); }};
    const QString state = talvorn::testing::temporaryFolder();
    ::chmod(QFile::encodeName(state).constData(), 0755);
    ChargeHardware charge{smc, StateFolder(state, ::geteuid()), [] { return true; }};
    FanHardware fans{{smc, FanOwnershipJournal(StateFolder(state, ::geteuid())), [] { return true; },
                      [&] { return clock.continuous(); }, [](double) {}}};
    SleepSettingLogind setting(bus.address);
    const QString socket = talvorn::testing::temporaryFolder() + "/quorvel.sock";
    quorvel::testing::ScriptedPeerAuthority authority;
    ChargeListener listener(quorvel::testing::admittedBy(authority, HelperConfig{
        -1, socket, PeerVerifier({QFileInfo("/proc/self/exe").symLinkTarget()}, ::geteuid()), charge, fans,
        [&] { return smc.battery(); }, [] { return false; }, [] { return false; }, clock, clock, nullptr,
        HelperLog([](auto...) {}), std::nullopt, [] { return std::optional<talvorn::HardwareRuntimeLocation::Failure>{}; },
        {}, {}, {}, &setting, StateFolder(state, ::geteuid())}));
    ASSERT_TRUE(listener.start());

    quorvel::testing::SocketClient client(socket);
    ASSERT_TRUE(client.connected());
    talvorn::ChargeRequest status;
    status.id = QUuid::createUuid();
    status.operation = talvorn::ChargeRequest::Operation::status;
    // Started before the hold is sent, so both time checks below include its whole wait.
    QElapsedTimer timer;
    timer.start();
    // The hold goes first on the same connection. A listener that answered strictly in order, or
    // blocked on logind, would send the charge reply second.
    client.send(5, 1, SleepGuardRequest{1, QUuid::createUuid(), Operation::hold}.encode());
    client.send(1, 2, status.encode());
    const auto first = client.receive(20);
    ASSERT_TRUE(first.has_value());
    // The charge request was method 1, so its reply is 0x81.
    EXPECT_EQ(first->method, 0x81) << "the charge reply does not wait for logind";
    // The limit lies below the mock's 2 seconds, so a reply inside it cannot have waited for
    // ListInhibitors to return.
    EXPECT_LT(timer.elapsed(), 1500);
    EXPECT_TRUE(talvorn::ChargeReply::decode(first->payload).has_value());
    const auto second = client.receive(20);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->method, 0x85);
    const auto held = SleepGuardReply::decode(second->payload);
    ASSERT_TRUE(held.has_value());
    EXPECT_TRUE(held->held) << held->message.toStdString();
    // The lower bound proves that the mock was really slow and that the hold depended on it;
    // without it the early charge reply would show nothing.
    EXPECT_GE(timer.elapsed(), 2000) << "the hold waited for logind's list";
    // The client goes before the mock and the driver connection, which is closed under the same
    // name it was opened with.
    client.close();
    quorvel::testing::stopDBusMock(mock);
    QDBusConnection::disconnectFromBus(QStringLiteral("slow-login1-driver"));
}
