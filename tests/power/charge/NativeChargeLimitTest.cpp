/*
 * Tests the charge limit at two levels: the service reading a /sys tree made of temporary files,
 * and the controller joining that direct reading with replies from a scripted helper on a socket.
 * The fixture wires the controller to a fake registration, a fake clock and the helper. A test
 * picks the registration status, sets helper.answer, calls an action and waits until busy()
 * clears. The helper's time limits run on the fake clock, so a test of a silent helper waits for
 * the frame to arrive and then advances the clock itself.
 */
#include "TALVORN/power/charge/NativeChargeLimitController.h"
#include "TALVORN/power/charge/NativeChargeLimitService.h"
#include "TALVORN/power/charge/QuorvelClient.h"
#include "TALVORN/power/charge/SystemChargeLimitClient.h"
#include "platform/testing/FakeContinuousClock.h"
#include "tests/power/charge/FakeServiceRegistration.h"
#include "tests/power/charge/ScriptedQuorvel.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>
#include <unistd.h>

namespace talvorn {
namespace {

using Status = ServiceRegistration::Status;
using Operation = SystemChargeLimitRequest::Operation;

using talvorn::testing::waitUntil;

// Makes the folders first, since QFile does not create them, and truncates so that a shorter value
// leaves no old bytes behind.
void write(const QString& path, const QByteArray& value) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(value);
}

// A /sys tree with one system battery.
QString batteryTree(std::optional<QByteArray> end) {
    const QString root = talvorn::testing::temporaryFolder();
    const QString battery = root + QStringLiteral("/sys/class/power_supply/BAT0/");
    write(battery + QStringLiteral("type"), "Battery\n");
    write(battery + QStringLiteral("scope"), "System\n");
    // Null leaves the threshold file out altogether, which is how a battery without charge limits
    // looks to the service.
    if (end)
        write(battery + QStringLiteral("charge_control_end_threshold"), *end);
    // A second supply with scope Device and a threshold that is no number. A service that took it
    // for the system battery would miss the 80 expected from BAT0, so the tests also prove that
    // the scope is honoured.
    write(root + QStringLiteral("/sys/class/power_supply/hidpp_battery_0/type"), "Battery\n");
    write(root + QStringLiteral("/sys/class/power_supply/hidpp_battery_0/scope"), "Device\n");
    write(root + QStringLiteral("/sys/class/power_supply/hidpp_battery_0/charge_control_end_threshold"), "garbage");
    return root;
}

// The choices expected when no fixed-step driver is present: 20 to 100 with both ends included, 81
// values.
QList<int> everyPercentage() {
    QList<int> all;
    for (int p = 20; p <= 100; ++p)
        all.append(p);
    return all;
}

TEST(NativeChargeLimitServiceTest, readsTheSystemBatteriesThreshold) {
    struct Case {
        const char* what;
        std::optional<QByteArray> end;
        // Null stands for a reading that failed, while unsupported() is a reading that worked and
        // found no limit to offer.
        std::optional<NativeChargeLimitState> state;
    };
    // Both 0 and 100 come out as disabled with a limit of 100, so a file that says 0 is not shown
    // as a limit of 0 percent. 101 is rejected as a failed reading and not clamped to 100.
    const Case cases[] = {
        {"no threshold", std::nullopt, NativeChargeLimitState::unsupported()},
        {"80", QByteArray("80\n"), NativeChargeLimitState{true, true, 80, everyPercentage()}},
        {"100 is off", QByteArray("100\n"), NativeChargeLimitState{true, false, 100, everyPercentage()}},
        {"0 is off", QByteArray("0\n"), NativeChargeLimitState{true, false, 100, everyPercentage()}},
        {"unreadable", QByteArray("eighty"), std::nullopt},
        {"over 100", QByteArray("101"), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NativeChargeLimitService(batteryTree(c.end)).status(), c.state) << c.what;
}

TEST(NativeChargeLimitServiceTest, fixedStepDriversOfferTheirStepsAndTheDirectRoadChangesNothing) {
    const QString root = batteryTree(QByteArray("80"));
    // The presence of this folder is enough to narrow the choices from every percentage to 80 and
    // 100.
    QDir().mkpath(root + QStringLiteral("/sys/module/lg_laptop"));
    NativeChargeLimitService service(root);
    EXPECT_EQ(service.status()->choices, (QList<int>{80, 100}));
    // 55 lies between 20 and 100 but is not one of this driver's choices, so it gets notAllowed.
    // 100 is a choice and passes that check, then ends as unavailable because the direct road does
    // not write.
    EXPECT_EQ(service.setLimit(55).error(), NativeChargeLimitError::notAllowed(55));
    EXPECT_EQ(service.setLimit(100).error(), NativeChargeLimitError::unavailable());
    EXPECT_EQ(service.perform(QStringLiteral("temporarilyDisable")).error(), NativeChargeLimitError::unavailable());
    // Reads the file back, since an error returned by the calls above does not by itself prove
    // that the threshold was left alone.
    QFile threshold(root + QStringLiteral("/sys/class/power_supply/BAT0/charge_control_end_threshold"));
    threshold.open(QIODevice::ReadOnly);
    EXPECT_EQ(threshold.readAll(), QByteArray("80"));
}

// The order of the members matters. folder comes before helper, which is built from it, and
// controller comes after helper, clock and locationProblem, so that it is destroyed before the
// things its client still refers to.
class NativeChargeLimitControllerTest : public ::testing::Test {
protected:
    QString folder = talvorn::testing::temporaryFolder();
    talvorn::testing::ScriptedQuorvel helper{folder};
    platform::FakeContinuousClock clock;
    // Not owned: it points into the client that the controller holds, so it is valid only until
    // the next make() or the controller's end.
    talvorn::testing::FakeServiceRegistration* registration = nullptr;
    // The client's callback reads this through the fixture at the time it is asked, so a test can
    // set or reset it after make().
    std::optional<QString> locationProblem;
    std::unique_ptr<NativeChargeLimitController> controller;
    QString root = batteryTree(QByteArray("80"));

    // May be called again within a test. The old controller goes when the new one is assigned and
    // registration moves to the new fake, while helper, its recorded frames and the clock carry
    // on, so frame counts add up across calls.
    void make(Status status) {
        auto fake = std::make_unique<talvorn::testing::FakeServiceRegistration>();
        fake->current = status;
        // Taken here because fake is empty once it has been moved into the client below.
        registration = fake.get();
        controller = std::make_unique<NativeChargeLimitController>(
            NativeChargeLimitService(root),
            std::make_unique<SystemChargeLimitClient>(
                std::move(fake), std::make_unique<QuorvelClient>(QuorvelClient::Options{helper.path, ::geteuid()}, clock),
                [this] { return locationProblem; }));
    }
    // Answers with the id of the request in the frame, since the client does not accept a reply
    // that carries another id.
    static std::optional<QByteArray> replyTo(const talvorn::testing::ScriptedQuorvel::Frame& frame, bool success,
                                             std::optional<NativeChargeLimitState> state, const QString& message) {
        const auto request = SystemChargeLimitRequest::decode(frame.payload);
        return SystemChargeLimitReply{request->id, success, message, state, true, false}.encode();
    }
};

TEST_F(NativeChargeLimitControllerTest, refreshReadsDirectlyAndAsksQuorvelOnlyWhenEnabled) {
    // With approval still missing the helper is not asked: connections stays 0 and the limit of 80
    // can only come from the tree.
    make(Status::requiresApproval);
    controller->refresh();
    ASSERT_TRUE(waitUntil([&] { return !controller->busy(); }));
    EXPECT_EQ(controller->state()->limit, 80);
    EXPECT_FALSE(controller->customAvailable());
    EXPECT_EQ(helper.connections, 0);

    make(Status::enabled);
    // The helper says 75 while the tree says 80, so the limit shown tells which of the two sources
    // was used.
    helper.answer = [](const auto& frame) {
        return replyTo(frame, true, NativeChargeLimitState{true, true, 75, {75, 80}}, QStringLiteral("Fine."));
    };
    controller->refresh();
    ASSERT_TRUE(waitUntil([&] { return !controller->busy(); }));
    EXPECT_TRUE(controller->customAvailable());
    EXPECT_EQ(controller->state()->limit, 75);
    // The reply did carry a text, but a refresh that succeeds does not turn it into a message.
    EXPECT_FALSE(controller->message());

    helper.answer = [](const auto& frame) {
        return replyTo(frame, false, NativeChargeLimitState::unsupported(), QStringLiteral("Not here."));
    };
    controller->refresh();
    ASSERT_TRUE(waitUntil([&] { return !controller->busy(); }));
    EXPECT_FALSE(controller->customAvailable());
    EXPECT_EQ(controller->message(), QStringLiteral("Not here."));

    // A helper that crashed or hangs needs no update: asking again is what helps.
    helper.answer = [](const auto&) { return std::optional<QByteArray>(); };
    controller->refresh();
    // This is the third frame because the two answered refreshes sent one each and the unapproved
    // one sent none. The wait makes sure the call has begun before the clock moves; a limit that
    // started after the advance would not run out, and busy() would not clear.
    ASSERT_TRUE(waitUntil([&] { return helper.frames.size() == 3; }));
    clock.advance(std::chrono::seconds(10));
    ASSERT_TRUE(waitUntil([&] { return !controller->busy(); }));
    EXPECT_FALSE(controller->customAvailable());
    EXPECT_EQ(controller->message(), QStringLiteral("The charging service did not respond. Refresh to try again."));
}

// A notice about a state that ended goes with it, and the card learns when the limit is not back.
TEST_F(NativeChargeLimitControllerTest, noticesOfEndedStatesGoAndAPendingWriteBackIsKnown) {
    make(Status::enabled);
    // Each answered request shows this same state, so only the messages and the flags below can
    // make a difference.
    const NativeChargeLimitState state{true, true, 80, {}};
    // The answer below captures these three by reference, so changing one shapes the next reply
    // without setting a new answer.
    bool toppingUp = false;
    bool pending = false;
    bool silent = true;
    helper.answer = [&](const auto& frame) -> std::optional<QByteArray> {
        if (silent)
            return std::nullopt;
        const auto request = SystemChargeLimitRequest::decode(frame.payload);
        // The text depends on the operation, not on toppingUp. A refresh during the charge to full
        // therefore gets the ordinary text, and the charging notice seen after it is one the
        // controller kept.
        const QString message = request->operation == Operation::topUp
                                    ? QStringLiteral("Charging to 100 % this once. Your saved limit returns afterwards.")
                                    : QStringLiteral("Custom charge limits are available.");
        return SystemChargeLimitReply{request->id, true, message, state, true, toppingUp, pending}.encode();
    };
    // Brings up the notice about a silent helper, which the first answered refresh then has to
    // remove.
    controller->refresh();
    ASSERT_TRUE(waitUntil([&] { return helper.frames.size() == 1; }));
    clock.advance(std::chrono::seconds(10));
    ASSERT_TRUE(waitUntil([&] { return !controller->busy(); }));
    ASSERT_EQ(controller->message(), QStringLiteral("The charging service did not respond. Refresh to try again."));

    silent = false;
    controller->refresh();
    ASSERT_TRUE(waitUntil([&] { return !controller->busy(); }));
    EXPECT_FALSE(controller->message()) << "the helper answers again";

    toppingUp = true;
    controller->chargeToFullOnce();
    ASSERT_TRUE(waitUntil([&] { return !controller->busy(); }));
    EXPECT_TRUE(controller->calibrating());
    controller->refresh();
    ASSERT_TRUE(waitUntil([&] { return !controller->busy(); }));
    EXPECT_EQ(controller->message(), QStringLiteral("Charging to 100 % this once. Your saved limit returns afterwards."))
        << "still charging to full";
    EXPECT_FALSE(controller->statusNotice()) << "the card's charge-to-full row says it; the status line does not repeat it";

    // The refresh gets the same text and limit as the one before, so the notice goes because
    // toppingUp is now false. Setting pending in the same step shows that a due write-back does
    // not keep it alive.
    toppingUp = false;
    pending = true;
    controller->refresh();
    ASSERT_TRUE(waitUntil([&] { return !controller->busy(); }));
    EXPECT_FALSE(controller->message()) << "the charge to full is over";
    EXPECT_TRUE(controller->writeBackPending());
    pending = false;
    controller->refresh();
    ASSERT_TRUE(waitUntil([&] { return !controller->busy(); }));
    EXPECT_FALSE(controller->writeBackPending());
}

// Each notice goes at the first refresh that finds its cause over; the outcome of an action stays.
TEST_F(NativeChargeLimitControllerTest, eachNoticeGoesWhenItsCauseDoes) {
    make(Status::enabled);
    const NativeChargeLimitState state{true, true, 70, {}};
    const QString unavailable = NativeChargeLimitError::unavailable().description();
    struct Case {
        const char* what;
        SystemChargeLimitReply cause; // the reply that brings the notice (to a set, or to a refresh)
        SystemChargeLimitReply still; // a refresh that finds the cause still there (none: skipped)
        bool staysAfterEnd;           // an outcome, not a state
    };
    const auto reply = [&](bool success, QString message, bool writeBack = false, bool restore = false,
                           std::optional<NativeChargeLimitState> shown = std::nullopt) {
        // The id stays empty here and is filled in for each request by the answer below. Without a
        // state of its own a reply shows the common one with 70 percent; only the case of the
        // missing battery folder passes another.
        SystemChargeLimitReply r{{}, success, std::move(message), shown ? shown : std::optional(state), true};
        r.writeBackPending = writeBack;
        r.restorePending = restore;
        return r;
    };
    const Case cases[] = {
        {"the battery folder is gone", reply(false, unavailable, false, false, NativeChargeLimitState::unsupported()),
         reply(false, unavailable, false, false, NativeChargeLimitState::unsupported()), false},
        {"a write-back is due", reply(false, QStringLiteral("Your new limit of 65 % is kept, but not written yet."), true),
         reply(true, QStringLiteral("Custom charge limits are available."), true), false},
        {"a restore is due", reply(false, QStringLiteral("Recovery is incomplete."), false, true),
         reply(false, QStringLiteral("Restore the previous charging settings first."), false, true), false},
        {"another app changed the limit", reply(false, QStringLiteral("Another app changed the limit.")),
         reply(true, QStringLiteral("Custom charge limits are available.")), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SystemChargeLimitReply next = c.cause;
        helper.answer = [&](const auto& frame) -> std::optional<QByteArray> {
            // Works on a copy of next, read anew for each frame, so assigning next in the loop
            // changes what the helper says from then on while the id still fits each request.
            SystemChargeLimitReply answered = next;
            answered.id = SystemChargeLimitRequest::decode(frame.payload)->id;
            return answered.encode();
        };
        // The set is only the way to fetch the cause. The replies do not show 65 as the limit, so
        // nothing here depends on the new value being taken.
        controller->setLimit(65);
        ASSERT_TRUE(waitUntil([&] { return !controller->busy(); }));
        ASSERT_EQ(controller->message(), c.cause.message);
        next = c.still;
        controller->refresh();
        ASSERT_TRUE(waitUntil([&] { return !controller->busy(); }));
        // Only the presence of a message is checked, because the repeated reply may word it
        // differently, as the restore case does.
        EXPECT_TRUE(controller->message()) << "the cause is still there";
        next = reply(true, QStringLiteral("Custom charge limits are available."));
        controller->refresh();
        ASSERT_TRUE(waitUntil([&] { return !controller->busy(); }));
        // For the limit changed by another app, the reply marked as still is already a plain
        // success without flags. That notice therefore has to outlast two good refreshes, while
        // the others go at the first.
        EXPECT_EQ(bool(controller->message()), c.staysAfterEnd);
        // The last reply has both flags false. They have to be cleared here because the next case
        // goes on with the same controller.
        EXPECT_FALSE(controller->writeBackPending());
        EXPECT_FALSE(controller->restorePending());
    }
}

TEST_F(NativeChargeLimitControllerTest, aRestoreThatFailsAgainSaysWhyBesideTheRestoreRow) {
    make(Status::enabled);
    const QString stillLocked = QStringLiteral("The battery's charge thresholds could not be written: Operation not permitted.");
    SystemChargeLimitReply next{{}, false, QStringLiteral("Recovery is incomplete."), NativeChargeLimitState{true, true, 70, {}}, false};
    next.restorePending = true;
    helper.answer = [&](const auto& frame) -> std::optional<QByteArray> {
        // Copies next at each request, so the new message set before restore() reaches the
        // controller with the right id.
        SystemChargeLimitReply answered = next;
        answered.id = SystemChargeLimitRequest::decode(frame.payload)->id;
        return answered.encode();
    };
    controller->refresh();
    ASSERT_TRUE(waitUntil([&] { return !controller->busy(); }));
    ASSERT_TRUE(controller->restorePending());
    EXPECT_FALSE(controller->statusNotice()) << "the restore row says it";

    // The user's Restore Previous Settings meets thresholds still unwritable: the click is answered.
    next.message = stillLocked;
    controller->restore();
    ASSERT_TRUE(waitUntil([&] { return !controller->busy(); }));
    EXPECT_TRUE(controller->restorePending());
    // restorePending is as true as before, yet the notice now shows: the restore row alone would
    // not tell the user why this attempt failed.
    EXPECT_EQ(controller->statusNotice(), stillLocked);
}

TEST_F(NativeChargeLimitControllerTest, setLimitChecksTheRangeAndReportsASilentHelper) {
    make(Status::enabled);
    // 19 and 101 are the nearest values outside the range. They are refused on the spot, with the
    // message there before any wait and without the controller becoming busy.
    for (const int refused : {19, 101}) {
        controller->setLimit(refused);
        EXPECT_EQ(controller->message(), QStringLiteral("Choose a charge limit from 20 to 100 percent."));
        EXPECT_FALSE(controller->busy());
    }
    controller->setLimit(70);
    EXPECT_TRUE(controller->busy());
    // The refusal of 101 left a message, which goes as soon as an accepted change starts.
    EXPECT_FALSE(controller->message());
    // Called while the set is still in flight. It must be ignored and not queued, which the frame
    // count of 1 after the time limit shows.
    controller->restore();
    ASSERT_TRUE(waitUntil([&] { return helper.frames.size() == 1; }));
    clock.advance(std::chrono::seconds(10));
    ASSERT_TRUE(waitUntil([&] { return !controller->busy(); }));
    EXPECT_EQ(helper.frames.size(), 1) << "the second tap did nothing";
    EXPECT_EQ(SystemChargeLimitRequest::decode(helper.frames[0].payload)->limit, 70);
    EXPECT_EQ(controller->message(),
              QStringLiteral("The charging service did not confirm the change. Refresh to check the current limit."));
    EXPECT_FALSE(controller->customAvailable());
    // The tree still holds 80, so after a silent helper the limit shown is the real one and not
    // the 70 that was asked for.
    EXPECT_EQ(controller->state()->limit, 80) << "read directly at the end";

    // Without the service the direct road cannot write here.
    make(Status::notRegistered);
    // 70 is one of the choices here, so it passes the check of the choices and ends with the error
    // for a road that cannot write.
    controller->setLimit(70);
    ASSERT_TRUE(waitUntil([&] { return !controller->busy(); }));
    EXPECT_EQ(controller->message(), NativeChargeLimitError::unavailable().description());
    // Ends with the same text as a silent helper, although the clock is not advanced: with no
    // registered service there is no answer to wait for.
    controller->restore();
    ASSERT_TRUE(waitUntil([&] { return !controller->busy(); }));
    EXPECT_EQ(controller->message(),
              QStringLiteral("The charging service did not confirm the change. Refresh to check the current limit."));
}

TEST_F(NativeChargeLimitControllerTest, theClientRefusesChangesFromAnUntrustedPlaceAndAnswersOnlyItsOwnRequest) {
    make(Status::notRegistered);
    locationProblem = QStringLiteral("Move TALVORN to internal storage.");
    // The outer optional tells whether the callback ran, the inner one whether it brought a reply.
    // A call that ended without a reply is thus set but empty.
    std::optional<std::optional<SystemChargeLimitReply>> seen;
    const SystemChargeLimitRequest set{1, QUuid::createUuid(), Operation::set, 80};
    // The client makes this refusal itself: it carries the request's own id and the reason from
    // locationProblem, and no connection to the helper is opened.
    controller->helper().request(set, [&](auto reply) { seen = reply; });
    ASSERT_TRUE(waitUntil([&] { return seen.has_value(); }));
    ASSERT_TRUE(*seen);
    EXPECT_FALSE((*seen)->success);
    EXPECT_EQ((*seen)->message, *locationProblem);
    EXPECT_EQ((*seen)->id, set.id);
    EXPECT_EQ(helper.connections, 0);

    locationProblem.reset();
    registration->current = Status::enabled;
    // Each reply gets a fresh id, so it does not match the request although it is well formed and
    // reports success.
    helper.answer = [](const auto&) {
        return SystemChargeLimitReply{QUuid::createUuid(), true, QStringLiteral("x"), std::nullopt, false, false}.encode();
    };
    seen.reset();
    controller->helper().request({1, QUuid::createUuid(), Operation::status, {}}, [&](auto reply) { seen = reply; });
    ASSERT_TRUE(waitUntil([&] { return seen.has_value(); }));
    // The reply with the foreign id is not handed on; the callback runs with nothing.
    EXPECT_FALSE(*seen);
    seen.reset();
    controller->helper().request({1, QUuid::createUuid(), Operation::status, {}}, [&](auto reply) { seen = reply; });
    ASSERT_TRUE(waitUntil([&] { return seen.has_value(); }));
    EXPECT_EQ(helper.connections, 2) << "the next request connects anew";
}

TEST_F(NativeChargeLimitControllerTest, installWaitsForAReadStateAndReportsApproval) {
    make(Status::notRegistered);
    controller->installService();
    // Lets posted work run first, so that a registration begun late would still show up in the
    // count.
    QCoreApplication::processEvents();
    EXPECT_EQ(registration->registers, 0);
    controller->refresh();
    ASSERT_TRUE(waitUntil([&] { return !controller->busy(); }));
    // The registration says notRegistered until now, so the status expected below can only come
    // from the install.
    registration->afterRegister = Status::requiresApproval;
    controller->installService();
    // Waits for the status as well as for busy(), so that the state from before the install cannot
    // satisfy the wait.
    ASSERT_TRUE(waitUntil([&] { return controller->serviceStatus() == Status::requiresApproval && !controller->busy(); }));
    EXPECT_EQ(controller->serviceStatus(), Status::requiresApproval);
    EXPECT_EQ(controller->message(),
              QStringLiteral("Allow TALVORN's background service in the administrator prompt, then refresh."));
}

} // namespace
} // namespace talvorn
