/*
 * Tests the fan controller against a scripted service and a fake clock, and the search for other
 * fan programs against a made-up process tree. Requests enter through perform and are recorded by
 * the service, and the replies drive the lease, the status texts and the runtime state. Renewals
 * depend on the fake clock, so a test moves it and then lets the event loop deliver what follows.
 * Profiles pass through load and save callbacks that keep their bytes in the fixture.
 */
#include "TALVORN/power/fans/FanControlController.h"
#include "TALVORN/power/fans/FanControlText.h"
#include "TALVORN/power/fans/OtherFanSoftware.h"

#include "platform/testing/FakeContinuousClock.h"
#include "tests/power/fans/ScriptedFanService.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace talvorn {
namespace {

using Operation = FanRequest::Operation;
using talvorn::testing::waitUntil;

using fantest::ScriptedFanService;
using fantest::helper;
using fantest::replyTo;

// A rule for fan 0 alone. Each call creates a new ID, so saving the result repeatedly adds
// profiles instead of replacing one.
FanProfile manualProfile(double rpm = 2500) {
    FanControlRule rule;
    rule.fanID = 0;
    rule.manualRPM = rpm;
    return FanProfile{QUuid::createUuid(), QStringLiteral("Half"), {rule}};
}

// The controller is declared last and so destroyed first, while the service, clock and stored
// bytes it works with still exist. Its callbacks capture this, so a fixture has to stay where it
// was built.
struct Fixture {
    ScriptedFanService service;
    platform::FakeContinuousClock clock;
    // Empty means that nothing has been stored yet, which the controller loads as a library
    // without profiles, not as an error.
    std::optional<QByteArray> stored;
    bool storeFails = false;
    // Counts stored libraries, which shows a rewrite even when the bytes stay the same.
    int writes = 0;
    std::unique_ptr<FanControlController> controller;

    explicit Fixture(bool eligible = true, std::optional<QString> location = std::nullopt) {
        service.answer = helper;
        controller = std::make_unique<FanControlController>(FanControlController::Dependencies{
            service, clock,
            [this]() -> std::expected<std::optional<QByteArray>, QString> { return stored; },
            [this](const QByteArray& bytes) -> std::expected<void, QString> {
                if (storeFails)
                    return std::unexpected(QStringLiteral("The disk is full."));
                stored = bytes;
                ++writes;
                return {};
            },
            eligible, location, [] { return QStringList{QStringLiteral("thinkfan")}; }});
        controller->setEnabled(true);
    }
    // Several rounds, so that events queued by one round run in the next. It serves checks that
    // nothing more was sent, where there is no condition to wait for.
    void settle() { QCoreApplication::processEvents(); QCoreApplication::processEvents(); QCoreApplication::processEvents(); }
    // Starts a request and waits for its completion callback, which also comes when the controller
    // refuses the request. The clock does not move here, so no renewal falls due during the wait.
    // A failed assertion leaves only this helper, not the calling test.
    void perform(Operation operation, std::optional<FanProfile> profile = std::nullopt, bool replacing = false) {
        bool ended = false;
        controller->perform(operation, profile, replacing, [&ended] { ended = true; });
        ASSERT_TRUE(waitUntil([&] { return ended; }, 2000));
    }
};

// Follows one lease from start to stop. A successful start only leads to the waiting title; the
// reply to the first renewal turns it into an active profile.
TEST(FanControlControllerTest, AStartHoldsItsLeaseByRenewingTwoSecondsAfterEveryReply) {
    Fixture f;
    f.perform(Operation::status);
    EXPECT_EQ(f.controller->statusTitle(), QStringLiteral("Automatic"));
    EXPECT_EQ(f.controller->runtimeState(), ModuleRuntimeState::ready);
    f.perform(Operation::start, manualProfile());
    EXPECT_EQ(f.controller->statusTitle(), QStringLiteral("Waiting for Fan Response"));
    ASSERT_TRUE(f.controller->lease());
    EXPECT_FALSE(f.controller->busy());
    EXPECT_EQ(f.service.sent.size(), 2u);

    // One millisecond short of the two-second delay, then exactly on it, so both an early and a
    // late renewal would fail.
    f.clock.advance(std::chrono::milliseconds(1999));
    f.settle();
    EXPECT_EQ(f.service.sent.size(), 2u);
    f.clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(waitUntil([&] { return f.service.sent.size() == 3; }));
    EXPECT_EQ(f.service.sent.back().operation, Operation::renew);
    EXPECT_EQ(f.service.sent.back().lease, f.controller->lease());
    // The new title shows that the renewal's reply has been handled. The next delay counts from
    // that reply, so moving the clock earlier could miss it.
    ASSERT_TRUE(waitUntil([&] { return f.controller->statusTitle() == QStringLiteral("Profile Active"); }));
    EXPECT_EQ(f.controller->runtimeState(), ModuleRuntimeState::active);
    f.clock.advance(std::chrono::seconds(2));
    ASSERT_TRUE(waitUntil([&] { return f.service.sent.size() == 4; }));

    // A refresh while the lease is held renews it.
    f.perform(Operation::status);
    EXPECT_EQ(f.service.sent.back().operation, Operation::renew);

    f.perform(Operation::stop);
    EXPECT_FALSE(f.controller->lease());
    // Long enough for five renewals, had the stop left the timer running.
    f.clock.advance(std::chrono::seconds(10));
    f.settle();
    EXPECT_EQ(f.service.sent.back().operation, Operation::stop) << "no renewal after the lease ended";
}

// Switching off drops the lease and the reply locally and invalidates the service connection,
// without a stop request. The count taken beforehand has to hold even after time for several
// renewals has passed.
TEST(FanControlControllerTest, SwitchingTheModuleOffSendsNothingAndForgetsTheLease) {
    Fixture f;
    f.perform(Operation::status);
    f.perform(Operation::start, manualProfile());
    const size_t sent = f.service.sent.size();
    f.controller->setEnabled(false);
    EXPECT_FALSE(f.controller->lease());
    EXPECT_FALSE(f.controller->reply());
    EXPECT_EQ(f.controller->status(), FanControlText::disconnectedEnabled);
    EXPECT_EQ(f.controller->runtimeState(), ModuleRuntimeState::disabled);
    f.clock.advance(std::chrono::seconds(10));
    f.settle();
    EXPECT_EQ(f.service.sent.size(), sent);
    EXPECT_GE(f.service.invalidations, 1);
}

// Three starts fail for different reasons: a curve with a sensor the controller does not accept, a
// speed above the fan's maximum, and no profile at all. Each still calls its completion, and none
// leaves the controller busy or with a pending operation.
TEST(FanControlControllerTest, StartsThatFailTheirChecksSendNothing) {
    Fixture f;
    f.perform(Operation::status);
    const size_t sent = f.service.sent.size();
    FanProfile curve = manualProfile();
    curve.rules[0].mode = FanControlRule::Mode::curve;
    curve.rules[0].sensorID = QStringLiteral("TZZZ");
    curve.rules[0].points = {{40, 1200}, {80, 5000}};
    f.perform(Operation::start, curve);
    f.perform(Operation::start, manualProfile(9000)); // beyond the fan's maximum
    f.perform(Operation::start, std::nullopt);
    EXPECT_EQ(f.service.sent.size(), sent);
    EXPECT_FALSE(f.controller->busy());
    EXPECT_FALSE(f.controller->pendingOperation());
    // Only the sensor changes, and the curve becomes startable, so its points were not the reason
    // for the refusal above.
    curve.rules[0].sensorID = QStringLiteral("TC0D");
    EXPECT_TRUE(f.controller->canStart(curve));
}

TEST(FanControlControllerTest, ARequestMeetingOneInFlightIsAbsorbedOrWaits) {
    Fixture f;
    f.perform(Operation::status);
    // From here the service keeps requests instead of answering them, so the start stays in flight
    // until release.
    f.service.hold = true;
    bool startEnded = false;
    f.controller->perform(Operation::start, manualProfile(), false, [&] { startEnded = true; });
    ASSERT_TRUE(waitUntil([&] { return f.service.held.size() == 1; }));
    EXPECT_TRUE(f.controller->busy());
    EXPECT_EQ(f.controller->pendingOperation(), Operation::start);
    bool refreshEnded = false;
    f.controller->perform(Operation::status, std::nullopt, false, [&] { refreshEnded = true; });
    f.settle();
    // The refused refresh must still call its completion, or its caller would wait forever. It
    // leaves no request behind: the final count of two is the first status and the start.
    EXPECT_TRUE(refreshEnded) << "refused while busy";
    f.service.release();
    ASSERT_TRUE(waitUntil([&] { return startEnded; }));
    EXPECT_EQ(f.service.sent.size(), 2u);
}

TEST(FanControlControllerTest, QuickStartStopsThisApplicationsProfileFirst) {
    Fixture f;
    f.perform(Operation::status);
    f.perform(Operation::start, manualProfile());
    // Forgets the status and the first start, so the indexes below refer only to the replacement.
    f.service.sent.clear();
    // The last argument asks for a replacement. With a lease held, one call then sends two
    // requests, and the new profile goes out only after the stop.
    f.perform(Operation::start, manualProfile(3000), true);
    ASSERT_EQ(f.service.sent.size(), 2u);
    EXPECT_EQ(f.service.sent[0].operation, Operation::stop);
    EXPECT_EQ(f.service.sent[1].operation, Operation::start);
    EXPECT_EQ(f.service.sent[1].profile->rules[0].manualRPM, 3000);
}

TEST(FanControlControllerTest, NoReplyDisconnectsWithTheUnknownStatus) {
    Fixture f;
    f.perform(Operation::status);
    // An empty answer stands for a service that does not reply. The earlier status had succeeded,
    // so the test also shows that an old reply is dropped instead of being shown as current.
    f.service.answer = [](const FanRequest&) { return std::optional<FanReply>(); };
    f.perform(Operation::start, manualProfile());
    EXPECT_FALSE(f.controller->reply());
    EXPECT_FALSE(f.controller->lease());
    EXPECT_EQ(f.controller->status(), FanControlText::noResponse);
    EXPECT_EQ(f.controller->statusTitle(), QStringLiteral("Status Unknown"));
}

TEST(FanControlControllerTest, WithoutAnEnabledServiceOtherFanSoftwareIsLookedUpOffTheMainThread) {
    Fixture f;
    // A service still awaiting approval receives no request; perform only sets the status text and
    // completes.
    f.service.current = FanServiceAccess::Status::requiresApproval;
    f.perform(Operation::status);
    EXPECT_TRUE(f.service.sent.empty());
    EXPECT_EQ(f.controller->status(), FanControlText::allowService);
    // The lookup runs on its own and may finish after perform has completed, so its result needs a
    // separate wait.
    ASSERT_TRUE(waitUntil([&] { return !f.controller->otherFanApps().isEmpty(); }));
    EXPECT_EQ(f.controller->otherFanApps(), QStringList{QStringLiteral("thinkfan")});
}

TEST(FanControlControllerTest, IneligibleOrMislocatedMachinesSayWhy) {
    // Nothing is requested here: an ineligible machine is already reported as blocked once the
    // module is switched on.
    Fixture ineligible(false);
    EXPECT_EQ(ineligible.controller->status(), FanControlText::notAvailable);
    EXPECT_EQ(ineligible.controller->statusTitle(), QStringLiteral("Unavailable"));
    EXPECT_EQ(ineligible.controller->runtimeState(), ModuleRuntimeState::blocked);
    Fixture external(true, QStringLiteral("TALVORN runs from external storage."));
    external.perform(Operation::status);
    EXPECT_TRUE(external.service.sent.empty());
    // The location holds back the status request but not the stop, so fans can still be handed
    // back from a place where nothing else may run.
    external.perform(Operation::stop);
    EXPECT_EQ(external.service.sent.size(), 1u) << "a stop always goes out";
}

// Follows the library from empty to full, then to stored bytes that cannot be read. In each
// refused save the stored bytes must stay exactly as they were.
TEST(FanControlControllerTest, ProfilesLoadSaveAndNeverOverwriteWhatCouldNotBeRead) {
    Fixture empty;
    ASSERT_TRUE(empty.controller->library());
    EXPECT_TRUE(empty.controller->library()->profiles.isEmpty());
    // The reply supplies the fan's limits, against which the 100 rpm profile below is found too
    // low.
    empty.perform(Operation::status);
    EXPECT_TRUE(empty.controller->saveProfile(manualProfile()));
    EXPECT_TRUE(FanProfileLibrary::validated(*empty.stored));
    EXPECT_FALSE(empty.controller->saveProfile(manualProfile(100)));
    EXPECT_EQ(empty.controller->profileError(), QStringLiteral("Choose a target within this fan's limits."));
    // With the profile saved above, these 31 make 32, which fills the library. The next save is
    // refused.
    for (int i = 0; i < 31; ++i)
        ASSERT_TRUE(empty.controller->saveProfile(manualProfile()));
    const QByteArray full = *empty.stored;
    EXPECT_FALSE(empty.controller->saveProfile(manualProfile()));
    EXPECT_EQ(empty.controller->profileError(), FanControlText::profileNotSaved);
    EXPECT_EQ(*empty.stored, full);
    const int writes = empty.writes;
    // A new ID matches no stored profile, so this delete removes nothing.
    empty.controller->deleteProfile(QUuid::createUuid());
    EXPECT_EQ(empty.writes, writes + 1) << "rewritten even when nothing was removed";

    // The fixture has already loaded an empty library, so the bytes are set afterwards and loaded
    // explicitly. They are not valid JSON, because the object inside the list is never closed.
    // Without a library, saving is refused, which keeps the unreadable bytes from being replaced.
    Fixture broken;
    broken.stored = QByteArray("{\"version\":1,\"profiles\":[{]}");
    broken.controller->loadProfiles();
    EXPECT_FALSE(broken.controller->library());
    EXPECT_EQ(broken.controller->profileError(), FanControlText::profilesUnreadable);
    EXPECT_FALSE(broken.controller->saveProfile(manualProfile()));
    EXPECT_EQ(*broken.stored, QByteArray("{\"version\":1,\"profiles\":[{]}"));
}

// Removal depends on the service's answer. A refusal leaves the service enabled and reports an
// incomplete recovery; only a confirmed removal ends as not registered. The completion comes in
// both cases.
TEST(FanControlControllerTest, RemovalWaitsForQuorvelToHandControlBack) {
    Fixture refused;
    refused.service.removal = false;
    bool ended = false;
    refused.controller->removeService([&] { ended = true; });
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    EXPECT_EQ(refused.controller->status(), FanControlText::recoveryIncomplete);
    EXPECT_EQ(refused.service.current, FanServiceAccess::Status::enabled);

    Fixture confirmed;
    // Reset because the first removal has already set it; otherwise the wait below would end at
    // once.
    ended = false;
    confirmed.controller->removeService([&] { ended = true; });
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    EXPECT_EQ(confirmed.controller->status(), FanControlText::removed);
    EXPECT_EQ(confirmed.controller->serviceStatus(), FanServiceAccess::Status::notRegistered);
    EXPECT_FALSE(confirmed.controller->busy());
}

TEST(OtherFanSoftwareTest, DaemonsAreFoundByProgramNameInAProcTree) {
    const QString root = talvorn::testing::temporaryFolder();
    // Writes the two files of a process folder that name its program. Both files close when the
    // lambda returns, so their content is on disk before the search starts.
    const auto process = [&](int pid, const QByteArray& comm, const QByteArray& cmdline) {
        const QString folder = root + QStringLiteral("/proc/%1").arg(pid);
        QDir().mkpath(folder);
        QFile c(folder + QStringLiteral("/comm"));
        c.open(QIODevice::WriteOnly);
        c.write(comm);
        QFile l(folder + QStringLiteral("/cmdline"));
        l.open(QIODevice::WriteOnly);
        l.write(cmdline);
    };
    // The lengths are given because arguments are separated by NUL bytes, at which a plain string
    // conversion would stop. Here 10 characters and one NUL make 11.
    process(1, "systemd\n", QByteArray("/sbin/init\0", 11));
    // A daemon that is a shell script: the process is called bash, and the name looked for appears
    // only in the second argument.
    process(812, "bash\n", QByteArray("/bin/bash\0/usr/sbin/fancontrol\0", 31));
    // An empty command line, as kernel threads have. The next process has the same name and a full
    // command line, and the result lists the name only once.
    process(900, "thinkfan\n", QByteArray());
    process(901, "thinkfan\n", QByteArray("/usr/sbin/thinkfan\0-n\0", 22));
    // Begins with a known name but is another program, so names have to match as a whole.
    process(950, "fancontrolx\n", QByteArray("/opt/fancontrolx\0", 17));
    // A folder that is not a process number and holds no files, as the real tree also has; the
    // search has to pass over it.
    QDir().mkpath(root + QStringLiteral("/proc/self"));
    EXPECT_EQ(OtherFanSoftware::detect(root), (QStringList{QStringLiteral("fancontrol"), QStringLiteral("thinkfan")}));
}

} // namespace
} // namespace talvorn
