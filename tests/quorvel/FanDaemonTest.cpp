/*
 * Drives a FanDaemon from request to fan over a simulated controller and a clock moved by hand.
 * Requests go in encoded and replies come out decoded, while the daemon takes fans through
 * FanHardware, which writes mode and target keys and keeps an ownership file in a temporary
 * folder. The tests then compare the reply with the keys and that file. Time passes only inside
 * runFor, so leases, settling and stalls cost no real waiting. The last test calls the check on
 * fan readings directly, without the fixture.
 */
#include "Quorvel/FanDaemon.h"
#include "Quorvel/FanHardware.h"
#include "Quorvel/SmcAccess.h"
#include "Quorvel/simulated/SimulatedSmc.h"
#include "tests/quorvel/support/ManualClock.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel;
using talvorn::FanControlRule;
using talvorn::FanProfile;
using talvorn::FanReply;
using talvorn::FanRequest;
using State = FanReply::State;

namespace {

// Members are built in the order they are declared and lean on one another: hardware takes smc and
// folder, daemon takes hardware. Reordering them would hand a constructor something not yet built.
// The callbacks capture this, so they read clock and competing at the time of the call.
class FanDaemonTest : public ::testing::Test {
protected:
    FanDaemonTest() {
        ::chmod(QFile::encodeName(folder).constData(), 0755);
        // Recovery runs before a test's first request, so tests begin with a service that accepts
        // a start; the first test confirms this through canStart.
        daemon.recoverAtStartup();
    }

    // Each call makes a fresh request id, because the daemon refuses an id it has already
    // processed. A null client stands for app, the usual owner; another id acts as a second
    // connection. The reply must decode, since it is dereferenced directly.
    FanReply send(FanRequest::Operation operation, std::optional<FanProfile> profile = {},
                  std::optional<QUuid> lease = {}, const QUuid& client = {}, bool connected = true) {
        FanRequest request;
        request.id = QUuid::createUuid();
        request.operation = operation;
        request.profile = std::move(profile);
        request.lease = lease;
        return *FanReply::decode(daemon.handle(request.encode(), client.isNull() ? app : client, [connected] { return connected; }));
    }
    // Fans are numbered from zero, as in the controller's keys: fan 1 is the one behind F1md.
    static FanProfile manual(qint64 fan, double rpm) {
        FanControlRule rule;
        rule.fanID = fan;
        rule.mode = FanControlRule::Mode::manual;
        rule.manualRPM = rpm;
        return FanProfile{QUuid::createUuid(), "Steady", {rule}};
    }
    // The fan task: waits the actor's interval, then ticks.
    void runFor(double seconds) {
        const double end = clock.continuous() + seconds;
        // The interval is asked for on each pass because it may change with the daemon's state.
        // The final step is a whole interval, so the clock can end slightly past the requested
        // time.
        while (clock.continuous() < end) {
            clock.advance(daemon.tickInterval());
            daemon.tick();
        }
    }
    // Reads the raw mode key instead of asking the daemon, so a test sees what was really written:
    // 1 is forced, 0 is automatic.
    bool forced(int fan) const { return smc.value(QStringLiteral("F%1md").arg(fan))->at(0) == 1; }

    quorvel::testing::ManualClock clock;
    QString folder = talvorn::testing::temporaryFolder();
    SimulatedSmc smc{SimulatedSmc::Machine{SimulatedSmc::ChargeScheme::none, 2}, [this] { return clock.continuous(); },
                     [this] { return clock.now(); }};
    // The last callback is how FanHardware waits. Doing nothing there keeps a claim that pauses
    // before a retry from blocking the test.
    FanHardware hardware{{smc, FanOwnershipJournal(StateFolder(folder, ::geteuid())), [] { return true; },
                          [this] { return clock.continuous(); }, [](double) {}}};
    bool competing = false;
    FanDaemon daemon{{hardware, [this] { return clock.continuous(); }, [this] { return competing; },
                      [] { return std::optional<FanDaemon::Location>{}; }}};
    QUuid app = QUuid::createUuid();
};

} // namespace

TEST_F(FanDaemonTest, AProfileSettlesThenBecomesActiveAndStopReturnsAutomatic) {
    EXPECT_TRUE(send(FanRequest::Operation::status).canStart);
    const FanReply started = send(FanRequest::Operation::start, manual(1, 3000));
    // The reply comes before the fan has proved itself: it is already forced and journalled, but
    // the state is settling, and four seconds of ticks later it is active.
    EXPECT_EQ(started.state, State::settling);
    ASSERT_TRUE(started.lease.has_value());
    EXPECT_TRUE(forced(1));
    EXPECT_TRUE(QFile::exists(folder + "/fan-owned"));
    EXPECT_DOUBLE_EQ(daemon.tickInterval(), 0.1);
    runFor(4);
    EXPECT_EQ(send(FanRequest::Operation::renew, {}, started.lease).state, State::active);
    EXPECT_EQ(send(FanRequest::Operation::status, {}, {}, QUuid::createUuid()).lease, std::nullopt)
        << "only the owner learns the lease";
    // This stop carries no lease; coming from the owning connection is enough.
    const FanReply stopped = send(FanRequest::Operation::stop);
    EXPECT_EQ(stopped.state, State::automatic);
    EXPECT_FALSE(forced(1));
    EXPECT_FALSE(QFile::exists(folder + "/fan-owned"));
}

TEST_F(FanDaemonTest, AnUnrenewedLeaseEndsControlAndTheNextRenewTellsWhy) {
    const FanReply started = send(FanRequest::Operation::start, manual(0, 2500));
    // Half a second past the ten-second lease, with no renewal sent in between.
    runFor(10.5);
    EXPECT_FALSE(daemon.client().has_value());
    EXPECT_FALSE(forced(0));
    // Control is already gone, yet the reply to the old lease carries the reason, so an app that
    // just keeps renewing still learns why it stopped.
    const FanReply renew = send(FanRequest::Operation::renew, {}, started.lease);
    EXPECT_EQ(renew.state, State::stopped);
    EXPECT_EQ(renew.message, "Fan control stopped after a safety, sensor or connection change.");
    EXPECT_EQ(send(FanRequest::Operation::stop).state, State::automatic) << "a stop clears the reason";
}

TEST_F(FanDaemonTest, AClosedConnectionEndsItsControlAndIsRefusedAfterwards) {
    send(FanRequest::Operation::start, manual(0, 2500));
    daemon.disconnect(app);
    EXPECT_EQ(daemon.stopReason(), "Fan control stopped because its connection closed.");
    EXPECT_FALSE(forced(0));
    // The connected callback answers false here. A request may be handled after its connection has
    // closed, and it must not take control for a client that can no longer renew or be
    // disconnected.
    const FanReply late = send(FanRequest::Operation::start, manual(0, 2500), {}, {}, false);
    EXPECT_EQ(late.message, "The connection has closed.");
    EXPECT_FALSE(daemon.client().has_value());
}

TEST_F(FanDaemonTest, AStalledFanEndsControlNamingItFromOne) {
    smc.setFanStalled(1, true);
    send(FanRequest::Operation::start, manual(1, 4000));
    // Eight seconds lets the stall show and stays under the ten-second lease, so an expired lease
    // cannot be what ended control.
    runFor(8);
    EXPECT_FALSE(daemon.client().has_value());
    EXPECT_EQ(daemon.stopReason(), "Fan 2 stopped responding to the requested speed. Control returned to Automatic.");
}

TEST_F(FanDaemonTest, ATargetChangedBehindOurBackEndsControl) {
    send(FanRequest::Operation::start, manual(0, 3000));
    runFor(4);
    // Control must still be held here, or the reason checked below could come from a failed
    // settling.
    ASSERT_TRUE(daemon.client().has_value());
    // Written straight to the controller, as another program would do it: 2000 replaces the
    // requested 3000 while the mode stays forced.
    smc.setValue("F0Tg", *SmcAccess::encode(2000, "flt ", 4));
    runFor(1);
    EXPECT_EQ(daemon.stopReason(), "Fan 1 changed mode or target outside TALVORN. Control returned to Automatic.");
}

TEST_F(FanDaemonTest, AdmissionAndOwnershipRefusals) {
    FanRequest status;
    status.id = QUuid::createUuid();
    QByteArray padded = status.encode();
    // Trailing spaces bring the request to exactly maxRequestBytes, which is still accepted; the
    // single extra space below tips it over.
    padded.append(QByteArray(FanDaemon::maxRequestBytes - padded.size(), ' '));
    EXPECT_EQ(FanReply::decode(daemon.handle(padded, app, {}))->id, status.id);
    const FanReply oversized = *FanReply::decode(daemon.handle(padded + ' ', app, {}));
    EXPECT_EQ(oversized.message, "Unsupported fan control request.");
    // The refusal does not echo the request's id, so a caller cannot match it to what it sent by
    // id.
    EXPECT_NE(oversized.id, status.id);
    // These are the same bytes as the first request and so the same id. A repeat is refused even
    // for a status, which changes nothing.
    EXPECT_EQ(FanReply::decode(daemon.handle(padded, app, {}))->message, "This request has already been processed.");
    const FanReply started = send(FanRequest::Operation::start, manual(0, 2500));
    EXPECT_EQ(send(FanRequest::Operation::start, manual(1, 2500)).message, "Stop the active profile before starting another.");
    EXPECT_EQ(send(FanRequest::Operation::stop, {}, {}, QUuid::createUuid()).message,
              "Another TALVORN connection owns fan control.");
    EXPECT_EQ(send(FanRequest::Operation::renew, {}, QUuid::createUuid()).message, "Fan ownership has changed.");
    // None of the refusals above, not even the stop from a stranger, ended the running profile.
    EXPECT_TRUE(daemon.client().has_value());
}

TEST_F(FanDaemonTest, AFanForcedByAnotherProgramCannotBeStarted) {
    // Set without a claim, so the daemon owns nothing and has to take the forced mode as someone
    // else's.
    smc.setValue("F1md", QByteArray(1, 1));
    const FanReply status = send(FanRequest::Operation::status);
    EXPECT_EQ(status.state, State::externalControl);
    EXPECT_FALSE(status.canStart);
    EXPECT_EQ(send(FanRequest::Operation::start, manual(1, 2500)).message,
              "Choose a valid profile with fans currently in Automatic.");
}

TEST_F(FanDaemonTest, SleepAndRemovalStopControlAndRefuseStarts) {
    send(FanRequest::Operation::start, manual(0, 2500));
    daemon.willSleep(1);
    // The hand-back happens inside willSleep. No tick is run here, because the machine may be
    // asleep before the next one would come.
    EXPECT_FALSE(forced(0));
    EXPECT_EQ(daemon.stopReason(), "Fan control stopped for sleep. Start a profile to resume after waking.");
    EXPECT_EQ(send(FanRequest::Operation::start, manual(0, 2500)).message,
              "The service must finish recovery and power protection before starting.");
    daemon.didWake(2);
    daemon.beginRemoval();
    const FanReply status = send(FanRequest::Operation::status);
    EXPECT_EQ(status.state, State::stopped);
    EXPECT_EQ(status.message,
              "The service is prepared for removal. Finish removing it, then reinstall before starting another profile.");
}

TEST_F(FanDaemonTest, AFailedHandBackIsRetriedEveryTick) {
    send(FanRequest::Operation::start, manual(0, 2500));
    // The fault is set after the start, so the claim succeeds and it is the write returning the
    // fan that fails.
    smc.setFault("F0md", {.writesFail = true});
    send(FanRequest::Operation::stop);
    EXPECT_TRUE(daemon.recoveryFailed());
    // While a fan could not be returned the daemon is not idle, so it is not taken for finished
    // with a fan still forced.
    EXPECT_FALSE(daemon.isIdle());
    EXPECT_EQ(send(FanRequest::Operation::status, {}, {}, {}).state, State::recoveryFailed);
    smc.clearFault("F0md");
    // One tick is enough once writes work again; no client has to ask.
    daemon.tick();
    EXPECT_FALSE(daemon.recoveryFailed());
    EXPECT_FALSE(forced(0));
}

TEST(FanReadings, ValidationBoundsCountsNumbersAndAge) {
    using Failure = FanHardwareAccess::Failure;
    const talvorn::FanControlReading fan{0, 1200, 3000, 0, 1500, 3200};
    // The two numbers are the time of the reading and the current time: 15 - 10 is 5 seconds and
    // passes, 15.1 does not.
    EXPECT_TRUE(FanDaemon::validateReadings({fan}, 10, 15).has_value());
    EXPECT_EQ(FanDaemon::validateReadings({fan}, 10, 15.1).error(), Failure::staleReading);
    // Comparisons with NaN are false, so a plain test for an age above the limit would let this
    // reading through.
    EXPECT_EQ(FanDaemon::validateReadings({fan}, std::nan(""), 15).error(), Failure::staleReading);
    EXPECT_EQ(FanDaemon::validateReadings({fan, fan}, 10, 11).error(), Failure::unsupported);
    EXPECT_EQ(FanDaemon::validateReadings({}, 10, 11).error(), Failure::unsupported);
    auto tooFast = fan;
    // The bound on the actual speed follows the fan's maximum: 3201 is refused here and accepted
    // below once the maximum is 6000.
    tooFast.actual = 3201;
    EXPECT_EQ(FanDaemon::validateReadings({tooFast}, 10, 11).error(), Failure::io);
    auto bigger = tooFast;
    bigger.maximum = 6000;
    EXPECT_TRUE(FanDaemon::validateReadings({bigger}, 10, 11).has_value());
    auto mode = fan;
    mode.mode = 2;
    EXPECT_EQ(FanDaemon::validateReadings({mode}, 10, 11).error(), Failure::io);
}
