/*
 * Runs the charge control controller with its real client against a scripted helper, next to a
 * fake clock, a fake service registration and an in-memory store. `make` wires these up; a test
 * then sends operations, lets the event loop turn, and reads the controller's state, its status
 * sentence and the frames the helper received. Renewals and answer timeouts follow the fake clock,
 * so they come when a test advances it. Store and helper outlive a single controller: a second
 * `make` starts a new one that finds the saved profiles, while the helper's frames keep adding up.
 */
#include "TALVORN/power/charge/ChargeControlController.h"
#include "TALVORN/power/charge/ChargeControlText.h"
#include "TALVORN/power/charge/QuorvelClient.h"
#include "platform/testing/FakeContinuousClock.h"
#include "shared/BatterySnapshot.h"
#include "shared/JsonFields.h"
#include "tests/power/charge/ChargeEventWaits.h"
#include "tests/power/charge/FakeServiceRegistration.h"
#include "tests/power/charge/MemoryBatteryData.h"
#include "tests/power/charge/ScriptedQuorvel.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <unistd.h>

namespace talvorn {
namespace {

using testing::waitUntil;
using testing::settle;
using Operation = ChargeRequest::Operation;
using Status = ServiceRegistration::Status;
namespace Text = ChargeControlText;

// The controller is declared after the helper, the clock and the store, so it is destroyed before
// the things it refers to.
class ChargeControlControllerTest : public ::testing::Test {
protected:
    QString folder = talvorn::testing::temporaryFolder();
    talvorn::testing::ScriptedQuorvel helper{folder};
    platform::FakeContinuousClock clock;
    talvorn::testing::MemoryBatteryData store;
    // Borrowed: the controller owns the fake, so this pointer is good until the next `make`
    // replaces that controller. Settings on the fake have to be made again after each `make`.
    talvorn::testing::FakeServiceRegistration* registration = nullptr;
    std::unique_ptr<ChargeControlController> controller;
    // Handed over when the controller is built, so a test sets it before calling `make`.
    ChargeCompatibility compatibility = ChargeCompatibility::eligible;
    // Read through a callback, so unlike `compatibility` it can change after `make`.
    std::optional<QString> locationProblem;
    // What the scripted helper answers to a charge request; none holds the answer back.
    std::function<std::optional<ChargeReply>(const ChargeRequest&)> answerCharge = [](const ChargeRequest& request) {
        ChargeReply reply;
        // The controller matches an answer to its request by this id; an answer with another id
        // ends in the error state.
        reply.id = request.id;
        reply.state = QStringLiteral("active");
        reply.message = QStringLiteral("Charging is held by your profile.");
        reply.verified = true;
        // A new lease with every answer. Having one is what keeps the renewals going.
        reply.lease = QUuid::createUuid();
        // Echoes the requested profile, and requests without one, such as a status request, get
        // 60, 55, 40.
        reply.profile = request.profile.value_or(ChargeProfile{60, 55, 40});
        return std::optional(reply);
    };
    // The default removal answer says that the system has control back, which lets removal and
    // repair go on.
    std::function<std::optional<ChargeReply>(const QUuid&)> answerRemoval = [](const QUuid& id) {
        ChargeReply reply;
        reply.id = id;
        reply.state = QStringLiteral("system");
        reply.message = QStringLiteral("Charging is back with the system.");
        return std::optional(reply);
    };

    void make(Status status = Status::enabled, bool withRegistration = true) {
        // Sorts frames by method number: 1 carries an encoded charge request, 4 the text of an id
        // for a removal. The two answer functions are looked up at call time, so a test may swap
        // them after `make`. Calling `make` again also undoes a test's own `helper.answer`.
        helper.answer = [this](const auto& frame) -> std::optional<QByteArray> {
            if (frame.method == 1) {
                const auto request = ChargeRequest::decode(frame.payload);
                if (!request)
                    return std::nullopt;
                const auto reply = answerCharge(*request);
                return reply ? std::optional(reply->encode()) : std::nullopt;
            }
            if (frame.method == 4) {
                const auto reply = answerRemoval(QUuid::fromString(QString::fromLatin1(frame.payload)));
                return reply ? std::optional(reply->encode()) : std::nullopt;
            }
            // An empty result means that the helper stays silent, not that it reports an error.
            return std::nullopt;
        };
        std::unique_ptr<talvorn::testing::FakeServiceRegistration> fake;
        if (withRegistration) {
            fake = std::make_unique<talvorn::testing::FakeServiceRegistration>();
            // Has to be set before the controller is built, because its first registration check
            // reads it.
            fake->current = status;
            // The pointer is taken before the fake is moved into the controller; afterwards `fake`
            // is null.
            registration = fake.get();
        }
        // The release check looks into this folder, where the removal test later places a record.
        QDir().mkpath(folder + QStringLiteral("/state"));
        // The client gets the test's own user id, because the scripted helper runs in this same
        // process.
        controller = std::make_unique<ChargeControlController>(ChargeControlController::Dependencies{
            store, compatibility, std::move(fake),
            std::make_unique<QuorvelClient>(QuorvelClient::Options{helper.path, ::geteuid()}, clock), clock,
            [this] { return locationProblem; }, QuorvelReleaseCheck(folder + QStringLiteral("/state"))});
        // Lets the first registration check finish, so tests can read state and status right after
        // `make`.
        settle(20);
    }
    // Gives nothing for an index past the end and for a frame that does not decode. Frames from
    // earlier controllers count too, so after a second `make` the newest request is at `size() -
    // 1`.
    std::optional<ChargeRequest> request(qsizetype index) const {
        if (index >= helper.frames.size())
            return std::nullopt;
        const auto decoded = ChargeRequest::decode(helper.frames[index].payload);
        return decoded ? std::optional(*decoded) : std::nullopt;
    }
    // For operations that the helper answers by itself or that are refused at once. When the
    // helper stays silent, use `send` and advance the clock before waiting.
    void sendAndWait(Operation operation) {
        controller->send(operation);
        ASSERT_TRUE(waitUntil([&] { return !controller->busy(); }));
    }
    // Has external power and a battery, as the rules require, so a test can spoil one condition at
    // a time.
    BatterySnapshot sample(const QDateTime& at) const {
        BatterySnapshot s;
        s.percentage = 70;
        s.isPresent = true;
        s.isExternalPower = true;
        s.capturedAt = at;
        return s;
    }
};

TEST_F(ChargeControlControllerTest, theFirstRegistrationCheckMovesAnUninstalledStateOnly) {
    make(Status::requiresApproval);
    EXPECT_EQ(controller->state(), QStringLiteral("unknown"));
    EXPECT_EQ(controller->status(), Text::allowService);
    // With nothing stored yet, the default profile gives a limit of 60.
    EXPECT_EQ(controller->limit(), 60);

    // A service waiting for approval left the state at `unknown`; one that is not registered moves
    // it to `uninstalled`.
    make(Status::notRegistered);
    EXPECT_EQ(controller->state(), QStringLiteral("uninstalled"));
    EXPECT_EQ(controller->status(), Text::notInstalled);
}

TEST_F(ChargeControlControllerTest, startSendsTheEditedLimitWithTheProfilesGapAndStoresIt) {
    make();
    NamedChargeProfile desk = *controller->selectedProfile();
    desk.configuration = {80, 75, 42};
    ASSERT_TRUE(controller->saveProfile(desk));
    EXPECT_EQ(controller->limit(), 80);
    // Changes the first number alone. The gap of the saved profile, 80 - 75 = 5, is applied when
    // the request is built: 60 - 5 = 55, and 42 stays.
    controller->setLimit(60);
    sendAndWait(Operation::start);
    const auto sent = request(0);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->profile, (ChargeProfile{60, 55, 42}));
    // Starting also writes the edited numbers back into the selected profile, so limit and profile
    // do not drift apart.
    EXPECT_EQ(controller->selectedProfile()->configuration, (ChargeProfile{60, 55, 42}));
    EXPECT_EQ(controller->state(), QStringLiteral("active"));
    EXPECT_EQ(controller->activeProfileName(), QStringLiteral("Desk"));
    EXPECT_FALSE(controller->canEditProfiles());

    // At 20 the resume point stops at 10.
    desk = *controller->selectedProfile();
    make();
    // Profiles cannot be edited while control is active. The new controller has not started
    // anything, and it reads the stored profile, so editing works again.
    desk = *controller->selectedProfile();
    desk.configuration = {80, 60, 40};
    ASSERT_TRUE(controller->saveProfile(desk));
    // The gap is now 80 - 60 = 20, which would give 20 - 20 = 0; the lower bound turns that into
    // 10.
    controller->setLimit(20);
    sendAndWait(Operation::start);
    EXPECT_EQ(request(helper.frames.size() - 1)->profile, (ChargeProfile{20, 10, 40}));
}

TEST_F(ChargeControlControllerTest, gatesDecideBeforeAnythingIsSent) {
    compatibility = ChargeCompatibility::unsupportedMac;
    make();
    controller->send(Operation::start);
    EXPECT_EQ(controller->status(), *ChargeCompatibilityText::sentence(compatibility));
    // An unsupported machine blocks `start` but not `stop`, so control can still be given back
    // there.
    sendAndWait(Operation::stop);
    ASSERT_TRUE(waitUntil([&] { return helper.frames.size() == 1; }));
    EXPECT_EQ(request(0)->operation, Operation::stop);

    compatibility = ChargeCompatibility::eligible;
    make(Status::requiresApproval);
    controller->send(Operation::status);
    EXPECT_EQ(controller->status(), Text::allowService);
    // Changed after `make` and still noticed, because the registration is read again at each send.
    registration->current = Status::notRegistered;
    controller->send(Operation::status);
    EXPECT_EQ(controller->status(), Text::installToContinue);
    // Having no registration object at all is reported like a service that is not installed.
    make(Status::enabled, false);
    controller->send(Operation::status);
    EXPECT_EQ(controller->status(), Text::installToContinue);
    // A wrongly sent request would reach the helper after some turns of the event loop, so the
    // count is compared after a pause. It still holds just the `stop` from above.
    settle(20);
    EXPECT_EQ(helper.frames.size(), 1);
}

TEST_F(ChargeControlControllerTest, theLeaseIsRenewedTenSecondsAfterEveryAnswerThatCarriesOne) {
    make();
    sendAndWait(Operation::status);
    // Copied now, because the answer to the renewal brings another lease.
    const QUuid lease = *controller->lease();
    // Nine seconds after the answer nothing may be sent; the tenth second brings the renewal,
    // carrying the lease from that answer.
    clock.advance(std::chrono::seconds(9));
    settle(20);
    EXPECT_EQ(helper.frames.size(), 1);
    clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(waitUntil([&] { return helper.frames.size() == 2; }));
    EXPECT_EQ(request(1)->operation, Operation::renew);
    EXPECT_EQ(request(1)->lease, lease);
    // The wait for the next renewal starts with this answer, so it has to be in before the next
    // step.
    ASSERT_TRUE(waitUntil([&] { return !controller->busy(); }));

    // A heartbeat while busy sends nothing; the answer in flight starts the next wait.
    answerCharge = [](const ChargeRequest&) { return std::nullopt; };
    // With no answer the controller stays busy past the moment the next renewal is due. The frame
    // count must stay at 3, because a second request may not overtake the first.
    controller->send(Operation::validate);
    ASSERT_TRUE(waitUntil([&] { return helper.frames.size() == 3; }));
    EXPECT_TRUE(controller->isChecking());
    EXPECT_EQ(controller->status(), Text::checking);
    clock.advance(std::chrono::seconds(10));
    settle(20);
    EXPECT_EQ(helper.frames.size(), 3);

    // An answer without a lease ends the renewals.
    ChargeReply reply;
    // Answers the held `validate` by hand. The id must be the one from that request, and `lease`
    // is left unset on purpose for this check.
    reply.id = request(2)->id;
    reply.state = QStringLiteral("system");
    reply.message = QStringLiteral("Done.");
    helper.reply(helper.frames[2], reply.encode());
    ASSERT_TRUE(waitUntil([&] { return !controller->busy(); }));
    EXPECT_FALSE(controller->heartbeatPending());
    // Long enough for three renewals, had one still been scheduled.
    clock.advance(std::chrono::seconds(30));
    settle(20);
    EXPECT_EQ(helper.frames.size(), 3);
}

TEST_F(ChargeControlControllerTest, noAnswerAnUnreadableOneOrAnotherIdIsAnError) {
    struct Case {
        const char* what;
        std::function<std::optional<QByteArray>(const ChargeRequest&)> answer;
    };
    // Three ways to have no usable answer: none at all, one that does not decode, and a
    // well-formed one for another request.
    const Case cases[] = {
        {"silence", [](const ChargeRequest&) { return std::nullopt; }},
        {"unreadable", [](const ChargeRequest&) { return std::optional(QByteArray("{\"id\":1}")); }},
        {"other id",
         [](const ChargeRequest&) {
             ChargeReply reply;
             reply.id = QUuid::createUuid();
             reply.state = QStringLiteral("active");
             return std::optional(reply.encode());
         }},
    };
    for (const Case& c : cases) {
        // Builds a fresh controller for each case and brings back the normal answers, so that the
        // controller holds a lease first and losing it can be seen.
        make();
        sendAndWait(Operation::status);
        ASSERT_TRUE(controller->lease()) << c.what;
        // Replaces the whole dispatch, because an unreadable answer cannot be expressed through
        // `answerCharge`, which returns a decoded reply.
        helper.answer = [&](const auto& frame) { return c.answer(*ChargeRequest::decode(frame.payload)); };
        controller->send(Operation::status);
        // In the silent case no reply will ever come, so the wait ends through the clock.
        clock.advance(std::chrono::seconds(10));
        ASSERT_TRUE(waitUntil([&] { return !controller->busy(); })) << c.what;
        EXPECT_EQ(controller->state(), QStringLiteral("error")) << c.what;
        EXPECT_EQ(controller->status(), Text::noResponse) << c.what;
        // An error gives up the lease, stops the renewals and pauses the rules, so nothing goes on
        // automatically until the user acts.
        EXPECT_FALSE(controller->lease()) << c.what;
        EXPECT_TRUE(controller->automationPaused()) << c.what;
        EXPECT_FALSE(controller->heartbeatPending()) << c.what;
    }
}

TEST_F(ChargeControlControllerTest, disconnectDropsWhatIsInFlightAndLateAnswersChangeNothing) {
    make();
    // Holds the answer back, so that the request is still in flight when the connection is
    // dropped.
    answerCharge = [](const ChargeRequest&) { return std::nullopt; };
    controller->send(Operation::status);
    ASSERT_TRUE(waitUntil([&] { return helper.frames.size() == 1; }));
    const quint64 before = controller->generation();
    controller->disconnect();
    // The generation goes up by one, which marks work begun earlier as outdated.
    EXPECT_EQ(controller->generation(), before + 1);
    EXPECT_EQ(controller->state(), QStringLiteral("unknown"));
    EXPECT_EQ(controller->status(), Text::disconnected);
    EXPECT_FALSE(controller->busy());
    // Gives leftovers of the dropped request time to arrive; they must not turn the state into
    // `error`.
    settle(20);
    EXPECT_EQ(controller->state(), QStringLiteral("unknown"));

    // Without a connection and a lease only the rules pause.
    const quint64 now = controller->generation();
    controller->disconnect();
    // There was nothing to drop this time, so the generation stays as it is.
    EXPECT_EQ(controller->generation(), now);
    EXPECT_TRUE(controller->automationPaused());
}

TEST_F(ChargeControlControllerTest, rulesSwitchTheRunningProfileOnlyOnAFreshSampleOnPower) {
    make();
    const QTimeZone zone = QTimeZone::utc();
    // A Friday at 10:00, which is minute 600 of weekday 6 and so inside the rule's window of 540
    // to 1020.
    const QDateTime now(QDate(2026, 12, 18), QTime(10, 0), zone);
    NamedChargeProfile travel{QUuid::createUuid(), QStringLiteral("Travel"), {100, 95, 45}};
    ASSERT_TRUE(controller->saveProfile(travel));
    // Goes back to the first profile, so that the rule's choice, `Travel`, differs from what is
    // running and there is something to switch.
    controller->selectProfile(controller->profileLibrary()->profiles[0].id);
    ChargeAutomation automation;
    automation.enabled = true;
    ChargeProfileRule rule;
    rule.name = QStringLiteral("Office");
    rule.profileID = travel.id;
    rule.weekdays = {6};
    rule.startMinute = 540;
    rule.endMinute = 1020;
    automation.rules = {rule};
    // Has to come before `start`, because saving rules is refused while control is active.
    ASSERT_TRUE(controller->saveAutomation(automation));
    sendAndWait(Operation::start);
    ASSERT_EQ(controller->state(), QStringLiteral("active"));
    EXPECT_FALSE(controller->saveAutomation(automation)) << "rules stay while control is active";
    const qsizetype sent = helper.frames.size();

    BatterySnapshot onBattery = sample(now);
    onBattery.isExternalPower = false;
    // A sample 31 seconds old, one from a second in the future and one on battery power: none of
    // them may lead to a request.
    for (const BatterySnapshot& s : {sample(now.addSecs(-31)), sample(now.addSecs(1)), onBattery}) {
        controller->applyRules(s, false, now, zone);
        settle(20);
        EXPECT_EQ(helper.frames.size(), sent);
    }
    // Exactly 30 seconds is still fresh enough.
    controller->applyRules(sample(now.addSecs(-30)), false, now, zone);
    // Waiting for `busy` alone could succeed before anything was sent, so the frame count is part
    // of the condition.
    ASSERT_TRUE(waitUntil([&] { return !controller->busy() && helper.frames.size() == sent + 1; }));
    EXPECT_EQ(request(sent)->operation, Operation::selectProfile);
    EXPECT_EQ(request(sent)->profile, travel.configuration);
    // The profile in force is the one chosen: nothing more to send.
    controller->applyRules(sample(now), false, now, zone);
    settle(20);
    EXPECT_EQ(helper.frames.size(), sent + 1);
}

TEST_F(ChargeControlControllerTest, profileEditingFailuresKeepTheLibrary) {
    make();
    const auto library = *controller->profileLibrary();
    // The name is a single space, which counts as blank.
    EXPECT_FALSE(controller->saveProfile({QUuid::createUuid(), QStringLiteral(" "), {80, 70, 40}}));
    EXPECT_EQ(controller->profileError(), Text::profileInvalid);
    // The library holds just its default profile here, and the last one cannot be deleted.
    controller->deleteSelectedProfile();
    EXPECT_EQ(controller->profileError(), Text::keepOneProfile);
    EXPECT_EQ(*controller->profileLibrary(), library);

    // Both entries are spoiled before `make`, because the controller reads them when it is built.
    store.values.insert(ChargeProfileLibrary::storageSuffix, "not json");
    store.values.insert(ChargeAutomation::storageSuffix, "not json");
    make();
    // Unreadable data gives no library at all instead of a default one, which might otherwise be
    // saved over the user's bytes. The last check confirms that they are still there.
    EXPECT_FALSE(controller->profileLibrary());
    EXPECT_EQ(controller->profileError(), Text::profilesUnreadable);
    EXPECT_EQ(controller->automationError(), Text::rulesUnreadable);
    EXPECT_EQ(store.values.value(ChargeProfileLibrary::storageSuffix), QByteArray("not json"));
}

TEST_F(ChargeControlControllerTest, installReportsByTheStatusReadAfterwards) {
    compatibility = ChargeCompatibility::unsupportedOS;
    make(Status::notRegistered);
    controller->install();
    // Compatibility is checked before the service is touched, so no registration is attempted.
    EXPECT_EQ(registration->registers, 0);
    EXPECT_EQ(controller->status(), *ChargeCompatibilityText::sentence(compatibility));

    compatibility = ChargeCompatibility::eligible;
    make(Status::notRegistered);
    // Set after `make`, since `install` asks the callback at the time it runs. The sentence is
    // shown to the user as it is.
    locationProblem = QStringLiteral("Move TALVORN to internal storage.");
    controller->install();
    EXPECT_EQ(controller->status(), *locationProblem);
    locationProblem.reset();

    struct Case {
        Status after;
        std::optional<QString> failure;
        QString sentence;
    };
    // The sentence follows the status that the registration has after the attempt: `enabled`,
    // waiting for approval, still not registered, or failed with a reason.
    const Case cases[] = {{Status::enabled, {}, Text::installed},
                          {Status::requiresApproval, {}, Text::allowService},
                          {Status::notRegistered, {}, Text::pending},
                          {Status::notFound, QStringLiteral("dismissed"), Text::installFailed}};
    for (const Case& c : cases) {
        make(Status::notRegistered);
        registration->afterRegister = c.after;
        registration->registerFailure = c.failure;
        if (c.failure)
            registration->afterRegister = Status::notFound;
        controller->install();
        ASSERT_TRUE(waitUntil([&] { return !controller->busy(); }));
        EXPECT_EQ(controller->status(), c.sentence);
        // Holds in all four cases: even an enabled service leaves the state at `uninstalled`,
        // because the helper has not answered a request yet.
        EXPECT_EQ(controller->state(), QStringLiteral("uninstalled"));
    }
}

TEST_F(ChargeControlControllerTest, removeUnregistersOnlyAfterTheSystemHasControlBack) {
    make();
    // The helper answers but reports an error, so control is not known to be back with the system
    // and the service must stay registered.
    answerRemoval = [](const QUuid& id) {
        ChargeReply reply;
        reply.id = id;
        reply.state = QStringLiteral("error");
        return std::optional(reply);
    };
    controller->remove();
    ASSERT_TRUE(waitUntil([&] { return !controller->busy(); }));
    EXPECT_EQ(controller->status(), Text::removalUnverified);
    EXPECT_EQ(registration->unregisters, 0);

    // No answer: the released check decides, records first.
    make();
    // With the helper silent, the controller has to find out by itself whether charging was
    // released: first from the state folder, then by asking the registration whether the service
    // is gone.
    answerRemoval = [](const QUuid&) { return std::nullopt; };
    // A record left in the state folder blocks the removal by itself. `goneChecks` stays at 0,
    // which shows that the folder is looked at first.
    QFile record(folder + QStringLiteral("/state/sleep-guard"));
    ASSERT_TRUE(record.open(QIODevice::WriteOnly));
    record.close();
    controller->remove();
    // Ends the wait for the silent helper; before that the release check does not run.
    clock.advance(std::chrono::seconds(10));
    ASSERT_TRUE(waitUntil([&] { return !controller->busy(); }));
    EXPECT_EQ(controller->status(), Text::removalUnverified);
    EXPECT_EQ(registration->unregisters, 0);
    EXPECT_EQ(registration->goneChecks, 0);

    QFile::remove(record.fileName());
    // The record is gone now but the service is not, and both are needed. The same controller can
    // simply try again.
    registration->gone = false;
    controller->remove();
    clock.advance(std::chrono::seconds(10));
    ASSERT_TRUE(waitUntil([&] { return !controller->busy(); }));
    EXPECT_EQ(registration->unregisters, 0);

    // No record and no running service: now the service is unregistered, once, and the state
    // becomes `uninstalled`.
    registration->gone = true;
    controller->remove();
    clock.advance(std::chrono::seconds(10));
    ASSERT_TRUE(waitUntil([&] { return !controller->busy(); }));
    EXPECT_EQ(registration->unregisters, 1);
    EXPECT_EQ(controller->state(), QStringLiteral("uninstalled"));
    EXPECT_EQ(controller->status(), Text::removed);

    make();
    // Set on the fake that belongs to the new controller. The helper is still silent, so the
    // release check passes first and unregistering then fails; its reason is appended to the
    // status.
    registration->unregisterFailure = QStringLiteral("The service manager refused.");
    controller->remove();
    clock.advance(std::chrono::seconds(10));
    ASSERT_TRUE(waitUntil([&] { return !controller->busy(); }));
    EXPECT_EQ(controller->status(), Text::removalFailedPrefix + *registration->unregisterFailure);
}

TEST_F(ChargeControlControllerTest, returnToSystemRunsOnlyInErrorAndRepairsTheServiceInOneStep) {
    make();
    sendAndWait(Operation::status);
    // The state is `active` here, not `error`, so the call does nothing and no repair is
    // attempted.
    controller->returnToSystem();
    EXPECT_FALSE(controller->busy());
    EXPECT_EQ(registration->repairs, 0);

    answerCharge = [](const ChargeRequest&) { return std::nullopt; };
    controller->send(Operation::status);
    // Lets the unanswered status request run out, which is how the controller gets into the error
    // state.
    clock.advance(std::chrono::seconds(10));
    ASSERT_TRUE(waitUntil([&] { return controller->state() == QStringLiteral("error"); }));
    registration->afterRepair = Status::requiresApproval;
    // Counted after the failed request, so the difference below covers the return to the system
    // alone.
    const qsizetype sent = helper.frames.size();
    // Asks the helper to let go, which the default `answerRemoval` confirms, and then repairs the
    // registration in a single call in place of an unregister followed by a register.
    controller->returnToSystem();
    ASSERT_TRUE(waitUntil([&] { return !controller->busy() && registration->repairs == 1; }));
    // A status request sent after the repair would show up in the frames by now.
    settle(20);
    EXPECT_EQ(controller->status(), Text::allowService);
    EXPECT_EQ(registration->unregisters, 0) << "nothing is removed";
    EXPECT_EQ(registration->registers, 0);
    EXPECT_EQ(helper.frames.size(), sent + 1) << "the removal request only; no status while approval is pending";
}

TEST_F(ChargeControlControllerTest, aRepairThatFailsLeavesTheRegistrationAsItWas) {
    make();
    answerCharge = [](const ChargeRequest&) { return std::nullopt; };
    controller->send(Operation::status);
    clock.advance(std::chrono::seconds(10));
    ASSERT_TRUE(waitUntil([&] { return controller->state() == QStringLiteral("error"); }));
    // The status shows a general sentence and not this text, unlike a failed removal, which
    // appends its reason.
    registration->repairFailure = QStringLiteral("The administrator prompt was dismissed.");
    // Masked meanwhile, so no status request follows that this script would leave unanswered.
    registration->current = Status::requiresApproval;
    controller->returnToSystem();
    ASSERT_TRUE(waitUntil([&] { return !controller->busy() && registration->repairs == 1; }));
    EXPECT_EQ(controller->status(), Text::registrationAttention);
    EXPECT_EQ(registration->current, Status::requiresApproval) << "still registered";
    EXPECT_EQ(registration->unregisters, 0);
}

} // namespace
} // namespace talvorn
