/*
 * Gives the charging page tests a real ChargeControlController surrounded by scripted doubles.
 * make() builds the controller on the shared store, clock and helper, and answerWith() then
 * chooses a reply, sends a request and waits until it has been applied. A test must call make()
 * before it uses the controller or the registration. The static helpers run the event loop and
 * find widgets by object name.
 */
#pragma once

#include "TALVORN/kit/KitText.h"
#include "TALVORN/power/charge/ChargeControlController.h"
#include "TALVORN/power/charge/QuorvelClient.h"
#include "TALVORN/power/chargepages/ChargePageParts.h"
#include "platform/testing/FakeContinuousClock.h"
#include "tests/power/charge/FakeServiceRegistration.h"
#include "tests/power/charge/MemoryBatteryData.h"
#include "tests/power/charge/ScriptedQuorvel.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <unistd.h>

namespace talvorn::testing {

// A charge controller on the test doubles of the charge tests: settings in memory, a scripted
// registration and a scripted Quorvel whose answer to each charge request the test decides.
class ChargePagesFixture : public ::testing::Test {
protected:
    using Operation = ChargeRequest::Operation;
    using Status = ServiceRegistration::Status;

    // Declared before the helper, which is built from it; members are initialised in order of
    // declaration.
    QString folder = temporaryFolder();
    ScriptedQuorvel helper{folder};
    platform::FakeContinuousClock clock;
    // Outlives each controller, so settings saved through one are read by the next make().
    MemoryBatteryData store;
    // Not owned: it points into the current controller and changes with every make().
    FakeServiceRegistration* registration = nullptr;
    std::unique_ptr<ChargeControlController> controller;
    // The reply Quorvel gives to every charge request; none holds the answer back.
    std::optional<ChargeReply> reply = activeReply();

    // Each call creates a new lease, so two active replies are never equal in that field.
    static ChargeReply activeReply() {
        ChargeReply r;
        r.state = QStringLiteral("active");
        r.message = QStringLiteral("Charging is held by your profile.");
        r.verified = true;
        r.lease = QUuid::createUuid();
        r.profile = ChargeProfile{60, 55, 40};
        return r;
    }
    static ChargeReply systemReply(bool verified = true) {
        ChargeReply r;
        r.state = QStringLiteral("system");
        r.message = QStringLiteral("The system manages charging.");
        r.verified = verified;
        return r;
    }

    void make(ChargeCompatibility compatibility = ChargeCompatibility::eligible, Status status = Status::enabled) {
        // The answer is worked out when a frame arrives, so a test can change or withhold the
        // reply after make().
        helper.answer = [this](const ScriptedQuorvel::Frame& frame) -> std::optional<QByteArray> {
            const auto request = ChargeRequest::decode(frame.payload);
            if (frame.method != 1 || !request || !reply)
                return std::nullopt;
            ChargeReply answer = *reply;
            // The request's id is copied into the answer so that the client can match the two.
            answer.id = request->id;
            return answer.encode();
        };
        auto fake = std::make_unique<FakeServiceRegistration>();
        fake->current = status;
        // The pointer is taken before ownership moves into the controller below.
        registration = fake.get();
        QDir().mkpath(folder + QStringLiteral("/state"));
        controller = std::make_unique<ChargeControlController>(ChargeControlController::Dependencies{
            store, compatibility, std::move(fake),
            std::make_unique<QuorvelClient>(QuorvelClient::Options{helper.path, ::geteuid()}, clock), clock, {},
            QuorvelReleaseCheck(folder + QStringLiteral("/state"))});
        settle();
    }
    // Sends one request and waits for the scripted answer to be applied.
    void answerWith(const ChargeReply& answer, Operation operation = Operation::status) {
        // Must be set before sending, since the helper looks at it as soon as the request comes
        // in.
        reply = answer;
        controller->send(operation);
        ASSERT_TRUE(waitUntil([&] { return !controller->busy(); }));
        settle();
    }
    // The operations Quorvel received, in order.
    QList<Operation> sent() const {
        QList<Operation> operations;
        for (const auto& frame : helper.frames)
            if (const auto request = ChargeRequest::decode(frame.payload))
                operations.append(request->operation);
        return operations;
    }

    static bool waitUntil(const std::function<bool()>& condition, int milliseconds = 3000) {
        // The namespace is spelled out because the plain name would find this member and call
        // itself.
        return testing::waitUntil(condition, milliseconds);
    }
    static void settle() {
        // Handling one event can post another, so several short rounds are run instead of one.
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    static QAbstractButton* button(const QWidget& root, const QString& name) {
        return root.findChild<QAbstractButton*>(name);
    }
    static QString text(const QWidget& root, const QString& name) { return ChargePageParts::textOf(root, name); }
    static bool has(const QWidget& root, const QString& name) { return root.findChild<QWidget*>(name) != nullptr; }
};

} // namespace talvorn::testing
