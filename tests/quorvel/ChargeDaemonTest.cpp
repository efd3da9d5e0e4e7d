/*
 * Drives a ChargeDaemon against a simulated SMC and a hand-moved clock, and checks its replies,
 * the SMC keys and the ownership files it leaves on disk. Requests go in as encoded bytes through
 * handle, and replies come back through a callback that may fire at once or after the clock has
 * moved. A client validates, starts with a profile to get a lease, then renews or loses control.
 * Time-based rules show up when the clock is advanced and enforce is called.
 */
#include "Quorvel/ChargeDaemon.h"
#include "Quorvel/ChargeHardware.h"
#include "Quorvel/simulated/SimulatedSmc.h"
#include "tests/quorvel/support/ManualClock.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel;
using talvorn::ChargeProfile;
using talvorn::ChargeReply;
using talvorn::ChargeRequest;
using Operation = ChargeRequest::Operation;

namespace {

// Every test gets its own clock, folder, SMC and daemon, so key values and journals from one test
// can't leak into the next.
class ChargeDaemonTest : public ::testing::Test {
protected:
    // The body runs after the members are built, so the folder has mode 0755 before the first
    // request but not yet while the hardware and daemon are constructed.
    explicit ChargeDaemonTest(SimulatedSmc::ChargeScheme scheme = SimulatedSmc::ChargeScheme::chte)
        : smc(machine(scheme), [this] { return clock.continuous(); }, [this] { return clock.now(); }) {
        ::chmod(QFile::encodeName(folder).constData(), 0755);
    }

    static SimulatedSmc::Machine machine(SimulatedSmc::ChargeScheme scheme) {
        SimulatedSmc::Machine m;
        m.charge = scheme;
        m.fans = 0;
        return m;
    }

    // Sends a request and gives its reply, moving the clock on until a deferred reply arrives.
    ChargeReply send(const ChargeRequest& request, const QUuid& client, bool connected = true) {
        // The request travels as bytes, so encoding and decoding are exercised along with the
        // daemon.
        return sendBytes(request.encode(), client, connected);
    }
    ChargeReply sendBytes(const QByteArray& bytes, const QUuid& client, bool connected = true) {
        // Set by the callback. If the daemon answers inside handle, the loop below doesn't run and
        // the clock stands still.
        std::optional<QByteArray> answer;
        daemon.handle(bytes, client, [connected] { return connected; }, [&](const QByteArray& reply) { answer = reply; });
        // At most 400 steps of 0.5 give a deferred reply 200 virtual seconds to arrive.
        for (int i = 0; i < 400 && !answer; ++i)
            clock.advance(0.5);
        EXPECT_TRUE(answer.has_value());
        // Without an answer, empty bytes are decoded and a default reply may be returned, so the
        // test records failures instead of dereferencing nothing.
        auto decoded = ChargeReply::decode(answer.value_or(QByteArray()));
        EXPECT_TRUE(decoded.has_value());
        return decoded.value_or(ChargeReply{});
    }
    static ChargeRequest request(Operation operation, std::optional<QUuid> lease = {}) {
        ChargeRequest r;
        // Each request needs its own identifier, because the daemon refuses one it has already
        // processed.
        r.id = QUuid::createUuid();
        r.operation = operation;
        r.lease = lease;
        return r;
    }
    // Validates before starting, since a start without verification is refused. The checks here
    // don't stop the test, so a caller that needs control asserts that the reply has a lease.
    ChargeReply startControl(const QUuid& client, ChargeProfile profile = {80, 75, 40}) {
        EXPECT_TRUE(send(request(Operation::validate), client).verified);
        ChargeRequest start = request(Operation::start);
        start.profile = profile;
        return send(start, client);
    }
    // The service loop's pass every 2 seconds.
    void runFor(double seconds) {
        // Time moves before enforce, so each pass sees the new time. A call with 32 makes 16
        // passes and ends exactly 32 seconds later.
        for (double t = 0; t < seconds; t += 2) {
            clock.advance(2);
            daemon.enforce();
        }
    }
    // The optional is dereferenced unchecked, so this needs a scheme that has the CHTE key. First
    // byte 1 means paused, 0 means charging is allowed.
    bool paused() const { return smc.value("CHTE")->at(0) == 1; }
    bool journal(const char* name) const { return QFile::exists(folder + "/" + name); }

    // Declaration order matters: the SMC's callbacks read the clock, the hardware uses the SMC and
    // folder, and the daemon uses what stands above it. Destruction runs in reverse, so the daemon
    // goes first.
    quorvel::testing::ManualClock clock;
    QString folder = talvorn::testing::temporaryFolder();
    SimulatedSmc smc;
    ChargeHardware hardware{smc, StateFolder(folder, ::geteuid()), [] { return true; }};
    bool competing = false;
    QStringList logged;
    HelperLog log{[this](HelperLog::Level, const QString& category, const QString& message) {
        logged.append(category + ": " + message);
    }};
    // Empty while the fixture's daemon is built, which means no location failure. A test that
    // wants one sets this and then builds a second daemon.
    std::optional<ChargeDaemon::Location> location;
    ChargeDaemon daemon{{hardware, [this] { return smc.battery(); }, [this] { return competing; }, clock, clock,
                         location, log}};
    QUuid app = QUuid::createUuid();
};

// The same fixture on the scheme that uses the keys CH0B and CH0C, where paused() doesn't apply.
class PairChargeDaemonTest : public ChargeDaemonTest {
protected:
    PairChargeDaemonTest()
        : ChargeDaemonTest(SimulatedSmc::ChargeScheme::pair) {}
};

} // namespace

TEST_F(ChargeDaemonTest, ValidateStartRenewAndDisconnectHandChargingBack) {
    const ChargeReply validated = send(request(Operation::validate), app);
    EXPECT_EQ(validated.state, "system");
    EXPECT_EQ(validated.message, "Charging paused and resumed successfully on this computer.");
    EXPECT_TRUE(validated.verified);
    // The check pauses charging for real, so it must also have released it by the time it replies.
    EXPECT_FALSE(paused());
    smc.setPercentage(85);
    ChargeRequest start = request(Operation::start);
    start.profile = ChargeProfile{80, 75, 40};
    const ChargeReply started = send(start, app);
    EXPECT_EQ(started.state, "active");
    ASSERT_TRUE(started.lease.has_value());
    EXPECT_EQ(started.limit, 80);
    EXPECT_TRUE(paused()) << "85 % is above the limit: charging is held";
    EXPECT_TRUE(journal("charge-owned"));
    // Twenty seconds without a renewal still leave the lease valid, while the 32 seconds of the
    // next test don't.
    runFor(20);
    EXPECT_EQ(send(request(Operation::renew, started.lease), app).state, "active");
    // A dropped connection has to release charging by itself, without a stop request.
    daemon.disconnect(app);
    EXPECT_FALSE(paused());
    EXPECT_FALSE(journal("charge-owned"));
    EXPECT_FALSE(daemon.owner().has_value());
    EXPECT_TRUE(daemon.isIdle());
}

TEST_F(ChargeDaemonTest, AMissedRenewalHandsChargingBack) {
    smc.setPercentage(85);
    ASSERT_TRUE(startControl(app).lease.has_value());
    ASSERT_TRUE(paused());
    // Sixteen passes without a renewal. The lapse is acted on by enforce, with no request from the
    // client.
    runFor(32);
    EXPECT_FALSE(daemon.owner().has_value());
    EXPECT_FALSE(paused());
    EXPECT_FALSE(journal("charge-owned"));
}

TEST_F(ChargeDaemonTest, AdmissionRefusesOversizedUndecodableAndRepeatedRequests) {
    const ChargeRequest status = request(Operation::status);
    QByteArray padded = status.encode();
    // Trailing spaces leave the request decodable, so length is the one difference between the
    // accepted 4096 bytes and the refused 4097.
    padded.append(QByteArray(4096 - padded.size(), ' '));
    EXPECT_EQ(sendBytes(padded, app).id, status.id) << "exactly 4096 bytes are decoded";
    const ChargeReply oversized = sendBytes(padded + ' ', app);
    EXPECT_EQ(oversized.message, "Unsupported charging request.");
    // The refusal can't echo the identifier of a request that wasn't decoded. That identifier was
    // already used above, yet the answer isn't the one for repeats, so size is checked first.
    EXPECT_NE(oversized.id, status.id);
    ChargeRequest future = request(Operation::status);
    future.version = 2;
    EXPECT_EQ(send(future, app).message, "Unsupported charging request.");
    future.version = 1;
    EXPECT_EQ(send(future, app).state, "system") << "a refused version records no identifier";
    EXPECT_EQ(send(future, app).message, "This request has already been processed.");
    // The memory of processed identifiers is bounded, so an old one is served again after enough
    // newer requests.
    for (int i = 0; i < 128; ++i)
        send(request(Operation::status), app);
    EXPECT_EQ(send(future, app).message, "TALVORN charging control is off.") << "128 newer requests pushed it out";
}

TEST_F(ChargeDaemonTest, AClosedConnectionIsGrantedNothing) {
    ASSERT_TRUE(send(request(Operation::validate), app).verified);
    ChargeRequest start = request(Operation::start);
    start.profile = ChargeProfile{80, 75, 40};
    // Validation went through on an open connection, so the closed one is the reason for this
    // refusal.
    const ChargeReply reply = send(start, app, false);
    EXPECT_EQ(reply.message, "The connection has closed.");
    EXPECT_FALSE(daemon.owner().has_value());
}

TEST_F(ChargeDaemonTest, StartChecksTheProfileAndTheVerification) {
    ChargeRequest start = request(Operation::start);
    start.profile = ChargeProfile{80, 75, 40};
    EXPECT_EQ(send(start, app).message, "Check charging control and stop other charging utilities first.");
    ASSERT_TRUE(send(request(Operation::validate), app).verified);
    // Each profile breaks one bound: the second value equals the first, the first is 101, the
    // second is 9, the third is 51.
    for (const ChargeProfile& bad : {ChargeProfile{80, 80, 40}, ChargeProfile{101, 50, 40}, ChargeProfile{80, 9, 40},
                                     ChargeProfile{80, 75, 51}}) {
        // A reused request would be refused as a repeat, and the profile wouldn't be what is
        // tested.
        start = request(Operation::start);
        start.profile = bad;
        EXPECT_EQ(send(start, app).state, "system");
    }
    start = request(Operation::start);
    // A low but valid profile: 10 is accepted as the second value where 9 was refused.
    start.profile = ChargeProfile{20, 10, 30};
    EXPECT_EQ(send(start, app).state, "active");
    // A stop from a client that isn't the owner changes nothing, and the reply still reports the
    // owner's active state.
    const ChargeReply other = send(request(Operation::stop), QUuid::createUuid());
    EXPECT_EQ(other.message, "Another TALVORN window owns charging control.");
    EXPECT_EQ(other.state, "active");
}

TEST_F(ChargeDaemonTest, ALocationFailureRefusesAllButStop) {
    // Must be set before the second daemon is constructed, which receives it as its location.
    location = ChargeDaemon::Location::externalStorage;
    ChargeDaemon refusing{{hardware, [this] { return smc.battery(); }, [] { return false; }, clock, clock, location, log}};
    std::optional<QByteArray> answer;
    refusing.handle(request(Operation::status).encode(), app, {}, [&](const QByteArray& r) { answer = r; });
    const auto reply = ChargeReply::decode(*answer);
    EXPECT_EQ(reply->state, "error");
    EXPECT_EQ(reply->message, talvorn::HardwareRuntimeLocation::description(*location));
    // Stop gets its ordinary answer in spite of the failure. The new reply overwrites the earlier
    // one in answer.
    refusing.handle(request(Operation::stop).encode(), app, {}, [&](const QByteArray& r) { answer = r; });
    EXPECT_EQ(ChargeReply::decode(*answer)->message, "TALVORN charging control is off.");
}

TEST_F(ChargeDaemonTest, AStopDuringTheCheckSupersedesIt) {
    std::optional<QByteArray> answer;
    // Calls handle directly, because send would move the clock until the check had finished and
    // leave no moment for the stop.
    daemon.handle(request(Operation::validate).encode(), app, {}, [&](const QByteArray& r) { answer = r; });
    clock.advance(1);
    EXPECT_EQ(send(request(Operation::status), app).state, "checking");
    send(request(Operation::stop), app);
    // Gives the waiting check time to take its next step, find that it was superseded and answer
    // its own caller.
    clock.advance(10);
    ASSERT_TRUE(answer.has_value());
    const auto reply = ChargeReply::decode(*answer);
    EXPECT_EQ(reply->message, "The check stopped while confirming charging has paused. Hardware or connection "
                              "verification changed. Control was returned to the system.");
    EXPECT_FALSE(reply->verified);
    EXPECT_FALSE(paused());
    ASSERT_FALSE(logged.isEmpty());
    // The log names the failure code, while the reply above puts the same failure in words.
    EXPECT_EQ(logged.last(), "Validation: Check failed while confirming charging has paused: foreignState");
}

TEST_F(ChargeDaemonTest, AHotBatteryIsRefusedOrStopsTheCheck) {
    // The limit is exclusive: 40 is refused outright and 39 lets the check begin.
    smc.setTemperature(40);
    EXPECT_EQ(send(request(Operation::validate), app).message,
              "Connect power and wait until the battery is charging below 40 °C.");
    smc.setTemperature(39);
    std::optional<QByteArray> answer;
    daemon.handle(request(Operation::validate).encode(), app, {}, [&](const QByteArray& r) { answer = r; });
    // The battery heats up after the check was admitted, so the temperature has to be read again
    // while it waits.
    smc.setTemperature(45);
    clock.advance(6);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(ChargeReply::decode(*answer)->message,
              "The check stopped while confirming charging has paused. A safe battery temperature was not available. "
              "Control was returned to the system.");
    EXPECT_FALSE(paused());
    EXPECT_FALSE(journal("charge-owned"));
}

// The steps build on each other: validate, check discharging, start to obtain the lease, then
// discharge under that lease.
TEST_F(ChargeDaemonTest, DischargeCheckThenADischargeCycleCutsTheAdapter) {
    ASSERT_TRUE(send(request(Operation::validate), app).verified);
    const ChargeReply checked = send(request(Operation::validateDischarge), app);
    EXPECT_EQ(checked.message, "Battery discharge and return to external power were confirmed on this computer.");
    EXPECT_TRUE(checked.dischargeVerified);
    ChargeRequest start = request(Operation::start);
    start.profile = ChargeProfile{80, 75, 40};
    const ChargeReply started = send(start, app);
    ChargeRequest discharge = request(Operation::discharge, started.lease);
    discharge.dischargeTarget = 55;
    const ChargeReply cycling = send(discharge, app);
    ASSERT_TRUE(cycling.cycle.has_value());
    EXPECT_EQ(cycling.cycle->phase, talvorn::ChargeCycleProgress::Phase::discharging);
    // In CHIE, 8 cuts the adapter and 0 connects it again.
    EXPECT_EQ(*smc.value("CHIE"), QByteArray(1, 8));
    EXPECT_TRUE(journal("adapter-owned"));
    // Losing the client must reconnect the adapter as well as end the cycle, or the battery would
    // go on draining.
    daemon.disconnect(app);
    EXPECT_EQ(*smc.value("CHIE"), QByteArray(1, 0));
    EXPECT_FALSE(journal("adapter-owned"));
    EXPECT_EQ(daemon.session().lastCycleMessage, "Cycle stopped. Charging control was returned to the system.");
}

TEST_F(PairChargeDaemonTest, DischargeCheckWithoutAnAdapterKeyStopsAtTheTakeover) {
    ASSERT_TRUE(send(request(Operation::validate), app).verified);
    const ChargeReply reply = send(request(Operation::validateDischarge), app);
    EXPECT_EQ(reply.message, "The check stopped while starting the hardware check. Hardware or connection verification "
                             "changed. Control was returned to the system.");
    EXPECT_FALSE(reply.dischargeUnavailableReason.has_value());
    // The charging check had succeeded just before, so a failed discharge check also reports
    // verification as lost.
    EXPECT_FALSE(reply.verified);
}

TEST_F(ChargeDaemonTest, ForeignKeysEndControlWithAFault) {
    ASSERT_TRUE(startControl(app).lease.has_value());
    smc.setValue("CHTE", QByteArray("\x01\x00\x00\x00", 4)); // someone else paused charging
    // A single pass is enough to notice that the keys no longer match what the daemon set.
    runFor(2);
    EXPECT_EQ(daemon.fault(), "Charging control stopped because hardware verification failed.");
    EXPECT_FALSE(daemon.verified());
    EXPECT_FALSE(daemon.owner().has_value());
    // The fault outlives the lost control and is shown to later status requests.
    EXPECT_EQ(send(request(Operation::status), app).state, "error");
}

TEST_F(ChargeDaemonTest, WritesAreSpacedFiveSecondsApart) {
    smc.setPercentage(85);
    ASSERT_TRUE(startControl(app).lease.has_value());
    ASSERT_TRUE(paused());
    const double firstWrite = daemon.lastWrite();
    // 70 is below the profile's 75, so resuming is due at once and just the spacing holds it back.
    smc.setPercentage(70);
    clock.advance(3);
    daemon.enforce();
    EXPECT_TRUE(paused()) << "3 seconds after the last write nothing is written";
    // 3 + 2 = 5 seconds, so a write at exactly the spacing is allowed.
    clock.advance(2);
    daemon.enforce();
    EXPECT_FALSE(paused());
    EXPECT_GE(daemon.lastWrite() - firstWrite, 5.0);
}

// The numbers passed to willSleep and didWake order the events: after wake 6, sleep 5 is stale and
// is dropped.
TEST_F(ChargeDaemonTest, PowerEventsHandBackAndOlderEventsChangeNothing) {
    smc.setPercentage(85);
    ASSERT_TRUE(startControl(app).lease.has_value());
    daemon.willSleep(1);
    EXPECT_FALSE(paused());
    EXPECT_TRUE(daemon.sleeping());
    EXPECT_EQ(send(request(Operation::validate), app).message, "Charging control is paused for a system power transition.");
    daemon.didWake(6);
    daemon.willSleep(5);
    EXPECT_FALSE(daemon.sleeping()) << "an older will-sleep after a newer wake is ignored";
    const ChargeReply status = send(request(Operation::status), app);
    // A wake discards earlier verification, so a client has to validate again before it can start.
    EXPECT_FALSE(status.verified);
    EXPECT_FALSE(status.dischargeVerified);
    daemon.beginRemoval();
    ChargeRequest start = request(Operation::start);
    start.profile = ChargeProfile{80, 75, 40};
    // Verification is already gone here, yet the answer isn't the one asking for a check, so
    // removal is tested before verification.
    EXPECT_EQ(send(start, app).message, "Charging control is paused for a system power transition.");
}
