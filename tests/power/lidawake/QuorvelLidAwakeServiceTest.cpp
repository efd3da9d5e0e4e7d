/*
 * Runs the lid controller against the real service class and client, with a scripted helper at the
 * other end of the socket. A wish travels from the controller through the service and the client
 * to the helper as a framed request, and the reply comes back the same way. The description is
 * fetched separately by running a real command.
 */
#include "TALVORN/power/charge/QuorvelClient.h"
#include "TALVORN/power/lidawake/LidAwakeController.h"
#include "TALVORN/power/lidawake/QuorvelLidAwakeService.h"
#include "TALVORN/power/lidawake/ServiceDescriptionReader.h"
#include "platform/testing/FakeContinuousClock.h"
#include "shared/SleepGuardReply.h"
#include "tests/power/charge/FakeServiceRegistration.h"
#include "tests/power/charge/ScriptedQuorvel.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <unistd.h>

namespace talvorn {
namespace {

using talvorn::testing::waitUntil;

TEST(QuorvelLidAwakeServiceTest, theLidControllerHoldsThroughTheSleepGuardMethod) {
    const QString folder = talvorn::testing::temporaryFolder();
    talvorn::testing::ScriptedQuorvel helper(folder);
    helper.answer = [](const auto& frame) -> std::optional<QByteArray> {
        // Any other method gets no reply, so a hold sent by the wrong method never reaches the
        // holding state and the wait below fails.
        if (frame.method != 5)
            return std::nullopt;
        const auto request = SleepGuardRequest::decode(frame.payload);
        // The id is copied from the request, because the controller rejects a reply that carries a
        // different one.
        return SleepGuardReply{request->id, true, QStringLiteral("Held."), true, true, false}.encode();
    };
    // The clock is never advanced, so no renewal falls due and exactly one frame is expected
    // below.
    platform::FakeContinuousClock clock;
    auto registration = std::make_unique<talvorn::testing::FakeServiceRegistration>();
    registration->current = ServiceRegistration::Status::enabled;
    auto service = std::make_unique<QuorvelLidAwakeService>(
        std::move(registration), std::make_unique<QuorvelClient>(QuorvelClient::Options{helper.path, ::geteuid()}, clock),
        std::make_unique<ServiceDescriptionReader>(QStringLiteral("/bin/echo"), QStringList{QStringLiteral("ExecMainStatus=78")}));
    EXPECT_FALSE(service->canOpenApprovalSettings());
    // Taken before the service moves into the controller, and usable only while the controller
    // lives.
    QuorvelLidAwakeService* raw = service.get();
    LidAwakeController lid({std::move(service), clock, {}});
    lid.setWanted(true);
    ASSERT_TRUE(waitUntil([&] { return lid.state().kind == LidAwakeState::Kind::holding; }));
    ASSERT_EQ(helper.frames.size(), 1);
    EXPECT_EQ(helper.frames[0].method, 5);
    EXPECT_EQ(SleepGuardRequest::decode(helper.frames[0].payload)->operation, SleepGuardRequest::Operation::hold);
    EXPECT_FALSE(lid.canOpenApprovalSettings());

    std::optional<std::optional<QString>> description;
    // The command just prints the status line, so this covers the path from a process's output to
    // the repair decision.
    raw->describe([&](std::optional<QString> text) { description = text; });
    ASSERT_TRUE(waitUntil([&] { return description.has_value(); }));
    EXPECT_TRUE(LidAwakeController::needsRepair(*description));
}

} // namespace
} // namespace talvorn
