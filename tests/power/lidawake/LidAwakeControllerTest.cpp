/*
 * Checks how the wish to stay awake with the lid closed becomes hold and release requests to a
 * background service, and which state is shown for each outcome. The fake service stores requests
 * until a test answers them, and the virtual clock triggers renewals and timeouts, so every step
 * happens on demand. Tests build the controller first, then alternate between changing the wish,
 * answering and advancing the clock. The last test is separate: it runs real short-lived processes
 * to check the reader that fetches the service's description.
 */
#include "TALVORN/power/lidawake/LidAwakeController.h"
#include "TALVORN/power/lidawake/ServiceDescriptionReader.h"

#include "platform/testing/FakeContinuousClock.h"
#include "tests/power/keepawake/PowerTestFixture.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace talvorn {
namespace {

using namespace std::chrono_literals;
using Kind = LidAwakeState::Kind;

// Quorvel as a test scripts it: requests wait until the test answers them.
class FakeLidAwakeService final : public LidAwakeService {
public:
    Status status() const override { return currentStatus; }
    void registerService(std::function<void()> done) override {
        ++registrations;
        // The status changes before the callback runs, so a controller that asks for it from the
        // callback sees the result of the registration.
        currentStatus = statusAfterRegistering;
        done();
    }
    void unregisterService(std::function<void()> done) override {
        ++unregistrations;
        done();
    }
    void repairService(std::function<void()> done) override {
        ++repairs;
        done();
    }
    bool canOpenApprovalSettings() const override { return true; }
    void openApprovalSettings() override { ++approvalsOpened; }
    // Requests and replies are appended together, so the same index in both lists belongs to one
    // exchange. A request that can't be decoded has no value to dereference here, so the
    // controller must send well-formed ones.
    void send(const QByteArray& request, std::function<void(std::optional<QByteArray>)> reply) override {
        requests.append(*SleepGuardRequest::decode(request));
        replies.append(std::move(reply));
    }
    void invalidate() override { ++invalidations; }
    void describe(std::function<void(std::optional<QString>)> done) override {
        ++descriptions;
        done(description);
    }

    // Answers the oldest open request.
    void answer(bool success, bool setByOthers = false, const QString& message = {}, std::optional<QUuid> id = {}) {
        // There must be an open request, as the index is not checked here. Passing another id
        // makes the reply look like the answer to a different request.
        const SleepGuardRequest request = requests.at(answered);
        const SleepGuardReply reply{id.value_or(request.id), success, message, success, success, setByOthers};
        // The index moves on before the reply runs. If the controller sends its next request from
        // within the reply, the next call to answer() takes that one.
        replies.at(answered++)(reply.encode());
    }

    Status currentStatus = Status::enabled;
    Status statusAfterRegistering = Status::enabled;
    // Without a value the service has nothing to say about itself, and the controller is left with
    // its general failure message.
    std::optional<QString> description;
    QList<SleepGuardRequest> requests;
    QList<std::function<void(std::optional<QByteArray>)>> replies;
    int answered = 0;
    int registrations = 0;
    int unregistrations = 0;
    int repairs = 0;
    int approvalsOpened = 0;
    int invalidations = 0;
    int descriptions = 0;
};

class LidAwakeControllerTest : public ::testing::Test {
protected:
    // Declared before the controller, which refers to it and so has to be destroyed first.
    platform::FakeContinuousClock clock;
    FakeLidAwakeService* service = nullptr;
    std::unique_ptr<LidAwakeController> lid;

    // Can be called again within a test: the previous controller is replaced and the service
    // pointer then names the new fake. Without a service the pointer isn't touched, so it stays
    // null in a fresh test and operations() can't be used.
    void build(bool withService = true, std::optional<QString> locationProblem = {}) {
        std::unique_ptr<FakeLidAwakeService> fake;
        if (withService) {
            fake = std::make_unique<FakeLidAwakeService>();
            service = fake.get();
        }
        lid = std::make_unique<LidAwakeController>(
            LidAwakeController::Dependencies{std::move(fake), clock, [locationProblem] { return locationProblem; }});
    }
    QList<SleepGuardRequest::Operation> operations() const {
        QList<SleepGuardRequest::Operation> list;
        for (const auto& request : service->requests)
            list.append(request.operation);
        return list;
    }
};

TEST_F(LidAwakeControllerTest, holdsAtOnceAndRenewsEveryThirtySeconds) {
    build();
    lid->setWanted(true);
    ASSERT_EQ(service->requests.size(), 1);
    EXPECT_EQ(service->requests.first().operation, SleepGuardRequest::Operation::hold);
    service->answer(true);
    EXPECT_EQ(lid->state().kind, Kind::holding);
    // One second short of the interval nothing may be sent; the next second completes the 30 and
    // brings the renewal.
    clock.advance(29s);
    EXPECT_EQ(service->requests.size(), 1);
    clock.advance(1s);
    ASSERT_EQ(service->requests.size(), 2);
    // The spy starts after the first change to holding, so it counts only what the renewal
    // publishes.
    QSignalSpy changes(lid.get(), &LidAwakeController::stateChanged);
    service->answer(true);
    EXPECT_EQ(changes.count(), 0) << "a renewal with the same result publishes nothing";
    clock.advance(30s);
    // Success together with "set by others" means sleep was already off for another reason, which
    // gets a state of its own.
    service->answer(true, true);
    EXPECT_EQ(lid->state().kind, Kind::alreadyOff);
    clock.advance(30s);
    // The fourth request, 90 seconds after the first. The service's own message becomes the text
    // of the failed state.
    service->answer(false, false, QStringLiteral("The sleep setting couldn't be read."));
    EXPECT_EQ(lid->state(), LidAwakeState::failed(QStringLiteral("The sleep setting couldn't be read.")));

    // The wish is still on after the failure, so repeating it is no change and must not send a
    // fifth request. The next try is left to the renewal.
    lid->setWanted(true);
    EXPECT_EQ(service->requests.size(), 4) << "the same wish again does nothing";
}

TEST_F(LidAwakeControllerTest, turningTheWishOffShowsOffAndALateHoldCannotReplaceIt) {
    build();
    lid->setWanted(true);
    lid->setWanted(false);
    EXPECT_EQ(lid->state().kind, Kind::off);
    // Only one request is in flight at a time. The release can't overtake the hold, or the service
    // could end up holding for nobody.
    EXPECT_EQ(service->requests.size(), 1) << "the release waits behind the hold";
    service->answer(true);
    EXPECT_EQ(lid->state().kind, Kind::off);
    EXPECT_EQ(operations(), (QList{SleepGuardRequest::Operation::hold, SleepGuardRequest::Operation::release}))
        << "the granted hold is given back by the release queued behind it";
    // Answers the release, so the next part starts with no request open.
    service->answer(true);

    // A hold still in flight that times out after the wish was turned off leaves `off` alone.
    lid->setWanted(true);
    lid->setWanted(false);
    // This text would lead to the repair state if the controller asked for it, so staying off
    // shows that it didn't ask.
    service->description = QStringLiteral("ExecMainStatus=78");
    clock.advance(40s);
    EXPECT_EQ(lid->state().kind, Kind::off);
    EXPECT_EQ(service->descriptions, 0) << "no diagnosis for a wish that is gone";
}

TEST_F(LidAwakeControllerTest, anUnansweredOrMismatchedHoldIsDiagnosed) {
    build();
    lid->setWanted(true);
    // The reply reports success but carries a fresh id, so it must not count as a granted hold. No
    // description is set yet, which leads to the general message.
    service->answer(true, false, {}, QUuid::createUuid());
    EXPECT_EQ(lid->state(), LidAwakeState::failed(QStringLiteral(
                                "TALVORN's background service didn't answer. Your computer may sleep when you close the lid.")));
    EXPECT_EQ(service->invalidations, 1) << "a reply for another request drops the connection";

    service->description = QStringLiteral("Result=exit-code\nExecMainStatus=78\n");
    // The first step sends the renewal and the second lets its 10 seconds for a reply run out. The
    // description set above then turns the failure into a repair state.
    clock.advance(30s);
    clock.advance(10s); // no reply within the limit
    EXPECT_EQ(lid->state().kind, Kind::needsRepair);
    // One for the mismatched reply and one for the timeout, so a connection that stays silent is
    // dropped too.
    EXPECT_EQ(service->invalidations, 2);

    lid->repairService();
    EXPECT_EQ(service->repairs, 1) << "one repair step";
    EXPECT_EQ(service->unregistrations, 0) << "the service is never unregistered to repair it";
    EXPECT_EQ(service->registrations, 0);
    // Counted after the repair call, so the one extra request is the hold that follows two seconds
    // later and not one sent by the repair itself.
    const auto before = service->requests.size();
    clock.advance(2s);
    EXPECT_EQ(service->requests.size(), before + 1) << "a hold two seconds after the repair";
}

TEST_F(LidAwakeControllerTest, registrationDecidesBeforeAnythingIsSent) {
    build();
    service->currentStatus = LidAwakeService::Status::requiresApproval;
    lid->setWanted(true);
    EXPECT_EQ(lid->state().kind, Kind::needsApproval);
    // While approval is outstanding the status alone decides the state, and no hold goes out.
    EXPECT_TRUE(service->requests.isEmpty());
    lid->repairService();
    EXPECT_EQ(service->repairs, 0) << "repair only in needsRepair";

    service->currentStatus = LidAwakeService::Status::notRegistered;
    service->statusAfterRegistering = LidAwakeService::Status::requiresApproval;
    // The status changed without any notice to the controller; it finds out when it next checks,
    // at the 30 second interval.
    clock.advance(30s);
    EXPECT_EQ(lid->state().kind, Kind::needsService);
    // Registering leaves the service waiting for approval, so the same call goes on to open the
    // approval settings for the user.
    lid->enableService();
    EXPECT_EQ(service->approvalsOpened, 1);
    EXPECT_EQ(lid->state().kind, Kind::needsApproval);
}

TEST_F(LidAwakeControllerTest, withoutTheHelperItSaysSoHonestly) {
    // The controller gets a null service, as in a copy that has no helper. It has to show a state
    // and an explanation instead of calling it.
    build(false);
    lid->setWanted(true);
    EXPECT_EQ(lid->state().kind, Kind::needsService);
    lid->enableService();
    EXPECT_EQ(lid->state(), LidAwakeState::failed(QStringLiteral("Available in the installed TALVORN only.")));

    build(true, QStringLiteral("Hardware control requires TALVORN on internal storage."));
    // The location is checked before registration, so its message is shown and the service is
    // never asked to register.
    lid->enableService();
    EXPECT_EQ(lid->state(), LidAwakeState::failed(QStringLiteral("Hardware control requires TALVORN on internal storage.")));
    EXPECT_EQ(service->registrations, 0);

    EXPECT_FALSE(LidAwakeController::needsRepair(std::nullopt));
    EXPECT_FALSE(LidAwakeController::needsRepair(QStringLiteral("ActiveState=active\nExecMainStatus=0")));
    EXPECT_TRUE(LidAwakeController::needsRepair(QStringLiteral("ExecMainStatus=203")));
    // Neither line may match: 780 merely begins with 78, and the 203 stands inside the value of
    // another key.
    EXPECT_FALSE(LidAwakeController::needsRepair(QStringLiteral("ExecMainStatus=780\nDescription=ExecMainStatus=203")))
        << "whole lines only";
}

TEST(ServiceDescriptionReaderTest, answersTheOutputOrNothingWithinItsTimeLimit) {
    // The outer optional tells whether the callback has run, the inner one whether there was
    // output. A plain optional couldn't tell "no output" from "not answered yet".
    std::optional<std::optional<QString>> echoed;
    ServiceDescriptionReader echo(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("echo ExecMainStatus=78")});
    echo.read([&](std::optional<QString> output) { echoed = output; });
    EXPECT_FALSE(echoed.has_value()) << "never answers from within the call";
    ASSERT_TRUE(testing::waitUntil([&] { return echoed.has_value(); }));
    EXPECT_EQ(*echoed, QStringLiteral("ExecMainStatus=78\n"));

    std::optional<std::optional<QString>> hung;
    QElapsedTimer timer;
    timer.start();
    // The tool would sleep for 30 seconds and the limit is far shorter. The 5000 ms checked below
    // leaves room for a slow machine while still proving that the reader didn't wait for the tool.
    ServiceDescriptionReader slow(QStringLiteral("/bin/sleep"), {QStringLiteral("30")}, 200);
    slow.read([&](std::optional<QString> output) { hung = output; });
    ASSERT_TRUE(testing::waitUntil([&] { return hung.has_value(); }));
    EXPECT_EQ(*hung, std::nullopt);
    EXPECT_LT(timer.elapsed(), 5000) << "a tool that hangs is killed at the limit";

    std::optional<std::optional<QString>> flood;
    // 256 KiB is 262,144 bytes, so 300,000 is over the limit. The result is nothing at all, not
    // the first part of the output.
    ServiceDescriptionReader large(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("yes | head -c 300000")});
    large.read([&](std::optional<QString> output) { flood = output; });
    ASSERT_TRUE(testing::waitUntil([&] { return flood.has_value(); }));
    EXPECT_EQ(*flood, std::nullopt) << "more than 256 KiB is no output";

    std::optional<std::optional<QString>> missing;
    // A program that can't be started still has to call back, or the caller would wait forever.
    ServiceDescriptionReader absent(QStringLiteral("/nonexistent/systemctl"), {});
    absent.read([&](std::optional<QString> output) { missing = output; });
    ASSERT_TRUE(testing::waitUntil([&] { return missing.has_value(); }));
    EXPECT_EQ(*missing, std::nullopt);
}

} // namespace
} // namespace talvorn
