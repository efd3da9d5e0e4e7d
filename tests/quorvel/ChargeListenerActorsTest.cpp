/*
 * Runs a ChargeListener on a socket and checks how the sleep guard and the system charge limit
 * interact with an update or removal of the helper. Each test calls start, connects a client and
 * exchanges frames whose reply method is the request method with the high bit set. The listener
 * works on a scripted sleep setting, a fixture sysfs tree and a manual clock, so the tests can
 * read the effects directly. Exits are counted through a callback instead of ending the process.
 */
#include "Quorvel/ChargeHardware.h"
#include "Quorvel/ChargeListener.h"
#include "Quorvel/FanHardware.h"
#include "Quorvel/SystemChargeLimitPreferencesStore.h"
#include "Quorvel/simulated/SimulatedSmc.h"
#include "shared/ChargeReply.h"
#include "shared/ChargeThresholdSysfs.h"
#include "shared/SleepGuardReply.h"
#include "shared/SleepGuardRequest.h"
#include "shared/SystemChargeLimitReply.h"
#include "shared/SystemChargeLimitRequest.h"
#include "tests/quorvel/support/ManualClock.h"
#include "tests/quorvel/support/ScriptedPeerAuthority.h"
#include "tests/quorvel/support/ScriptedSleepSetting.h"
#include "tests/quorvel/support/SocketClient.h"
#include "tests/quorvel/support/ThresholdFixture.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel;
using quorvel::testing::SocketClient;

namespace {

// The helper's frame with the sleep guard and the system charge limit on a fixture /sys.
class ChargeListenerActorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::chmod(QFile::encodeName(folder).constData(), 0755);
        // The program path given to the listener is an ordinary file, so a test can replace it
        // without touching the running test binary. It is closed at the end of SetUp, before the
        // listener starts.
        QFile program(executable);
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        program.write("version 1");
    }
    // The verifier allows this test's own executable and user id, since the client connects from
    // the same process.
    void start() {
        listener = std::make_unique<ChargeListener>(quorvel::testing::admittedBy(authority, HelperConfig{
            -1, socket, PeerVerifier({QFileInfo("/proc/self/exe").symLinkTarget()}, ::geteuid()), charge, fans,
            [this] { return battery; }, [] { return false; }, [] { return false; }, clock, clock, nullptr,
            HelperLog([](auto...) {}), std::nullopt,
            [] { return std::optional<talvorn::HardwareRuntimeLocation::Failure>{}; }, executable, {},
            [this] { ++exits; }, &setting, StateFolder(folder, ::geteuid()), &store,
            [this] { return thresholds.status(); }, [] { return QStringLiteral("boot-1"); }, [] { return true; }}));
        ASSERT_TRUE(listener->start());
    }
    // Sends method 5 and expects 0x85. Without a frame it records a failure and returns a default
    // reply, so the caller doesn't dereference nothing.
    talvorn::SleepGuardReply guard(SocketClient& client, talvorn::SleepGuardRequest::Operation operation) {
        client.send(5, ++call, talvorn::SleepGuardRequest{1, QUuid::createUuid(), operation}.encode());
        const auto frame = client.receive();
        EXPECT_TRUE(frame && frame->method == 0x85);
        return frame ? talvorn::SleepGuardReply::decode(frame->payload).value_or(talvorn::SleepGuardReply{})
                     : talvorn::SleepGuardReply{};
    }
    // Method 3 answers as 0x83. The percentage is optional in the request, and the tests here pass
    // one with set.
    talvorn::SystemChargeLimitReply limit(SocketClient& client, talvorn::SystemChargeLimitRequest::Operation operation,
                                          std::optional<qint64> percent = std::nullopt) {
        client.send(3, ++call, talvorn::SystemChargeLimitRequest{1, QUuid::createUuid(), operation, percent}.encode());
        const auto frame = client.receive();
        EXPECT_TRUE(frame && frame->method == 0x83);
        return frame ? talvorn::SystemChargeLimitReply::decode(frame->payload).value_or(talvorn::SystemChargeLimitReply{})
                     : talvorn::SystemChargeLimitReply{};
    }
    // Writes the new program beside the old one and renames it over the path, so the path never
    // shows a half-written file. Closing first flushes the content, and staying in one folder
    // keeps the rename on one file system.
    void replaceExecutable() {
        const QString next = executable + ".new";
        QFile program(next);
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        program.write("version 2");
        program.close();
        ASSERT_EQ(::rename(QFile::encodeName(next).constData(), QFile::encodeName(executable).constData()), 0);
    }

    quorvel::testing::ManualClock clock;
    quorvel::testing::ScriptedPeerAuthority authority;
    QString folder = talvorn::testing::temporaryFolder();
    QString socket = talvorn::testing::temporaryFolder() + "/quorvel.sock";
    QString executable = talvorn::testing::temporaryFolder() + "/Quorvel";
    SimulatedSmc smc{SimulatedSmc::Machine{}, [this] { return clock.continuous(); }, [this] { return clock.now(); }};
    ChargeHardware charge{smc, StateFolder(folder, ::geteuid()), [] { return true; }};
    FanHardware fans{{smc, FanOwnershipJournal(StateFolder(folder, ::geteuid())), [] { return true; },
                      [this] { return clock.continuous(); }, [](double) {}}};
    quorvel::testing::ScriptedSleepSetting setting;
    quorvel::testing::ThresholdFixture sys;
    talvorn::ChargeThresholdSysfs thresholds{sys.root};
    // Threshold writes go through the fixture's driverWrite, so a test can read back what the
    // driver holds.
    SystemChargeLimitPreferencesStore store{{sys.root, StateFolder(folder, ::geteuid()), [] { return true; },
                                             [this](const QString& path, const QByteArray& text) {
                                                 return sys.driverWrite(path, text);
                                             }}};
    talvorn::BatterySnapshot battery;
    std::uint32_t call = 0;
    int exits = 0;
    // Declared last so that it is destroyed first, while the hardware, stores and clock it uses
    // still exist.
    std::unique_ptr<ChargeListener> listener;
};

} // namespace

TEST_F(ChargeListenerActorsTest, AReplacedHelperWaitsUntilTheSleepGuardIsGivenBack) {
    start();
    SocketClient client(socket);
    ASSERT_TRUE(client.connected());
    EXPECT_TRUE(guard(client, talvorn::SleepGuardRequest::Operation::hold).held);
    replaceExecutable();
    // The replaced program is noticed in a service pass, but exiting now would drop a hold the
    // client still relies on.
    listener->servicePass();
    EXPECT_EQ(exits, 0) << "a client holds the sleep guard";
    guard(client, talvorn::SleepGuardRequest::Operation::release);
    EXPECT_FALSE(setting.ours);
    // The release alone doesn't end the helper. The next pass finds nothing held and exits.
    listener->servicePass();
    EXPECT_EQ(exits, 1);
}

TEST_F(ChargeListenerActorsTest, ALapsedHoldIsGivenBackBeforeTheUpdateCheckOfTheSameTick) {
    start();
    SocketClient client(socket);
    ASSERT_TRUE(client.connected());
    guard(client, talvorn::SleepGuardRequest::Operation::hold);
    replaceExecutable();
    // Two seconds short of the lease, so the hold stands and blocks the exit.
    clock.advance(88);
    EXPECT_EQ(exits, 0);
    EXPECT_TRUE(setting.ours);
    // 88 + 2 = 90 seconds. No pass is called by hand: moving the clock runs the tick. If the
    // update check came before the lapsed hold was released, the exit would have to wait for a
    // later tick.
    clock.advance(2);
    EXPECT_FALSE(setting.ours) << "the lease lapsed 90 seconds after the hold";
    EXPECT_EQ(exits, 1);
}

TEST_F(ChargeListenerActorsTest, RemovalHandsBackTheLimitAndTheSleepGuardAndRefusesNewLimits) {
    start();
    SocketClient client(socket);
    ASSERT_TRUE(client.connected());
    EXPECT_TRUE(limit(client, talvorn::SystemChargeLimitRequest::Operation::set, 80).success);
    // A limit of 80 is stored as a pair, with charging resuming at 75 and stopping at 80.
    EXPECT_EQ(sys.thresholds(), std::pair(75, 80));
    EXPECT_TRUE(guard(client, talvorn::SleepGuardRequest::Operation::hold).held);

    const QUuid id = QUuid::createUuid();
    // Removal is method 4, and its payload is the bare identifier as text, not an encoded request.
    client.send(4, ++call, id.toString(QUuid::WithoutBraces).toLatin1());
    const auto frame = client.receive();
    ASSERT_TRUE(frame.has_value());
    const auto reply = talvorn::ChargeReply::decode(frame->payload);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->id, id);
    EXPECT_EQ(reply->state, "system");
    // Removal has to undo the limit itself, because no helper would remain to do it later.
    EXPECT_EQ(sys.thresholds(), std::pair(95, 100));
    EXPECT_FALSE(QFile::exists(folder + "/system-limit"));
    EXPECT_FALSE(setting.ours);
    EXPECT_FALSE(QFile::exists(folder + "/sleep-guard"));
    // The connection stays open after removal, so a new limit gets a refusal with its reason.
    // Accepting it would leave a setting behind with nobody to give it back.
    EXPECT_EQ(limit(client, talvorn::SystemChargeLimitRequest::Operation::set, 70).message,
              "The system didn't take the change: the service is being removed");
}
