/*
 * Checks how systemd's unit states become a registration status, first as a plain function and
 * then over D-Bus. The fixture puts a fake systemd manager on a private bus and a shell script in
 * the place of pkexec, so status reads cross a real bus while changes start a process whose exit
 * code the test picks. Results come through callbacks, so the tests wait for an optional to be
 * filled before they read it.
 */
#include "TALVORN/power/charge/ServiceRegistrationSystemd.h"
#include "tests/power/charge/FakeSystemd1.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using Status = ServiceRegistration::Status;

using talvorn::testing::waitUntil;

TEST(ServiceRegistrationSystemdTest, statusMapping) {
    struct Case {
        std::optional<QString> file;
        std::optional<QString> load;
        bool answered;
        Status status;
    };
    // A failed load outweighs the unit file state: "enabled" with "bad-setting" or "error" is
    // notFound. No answer gives notFound even beside healthy strings, whereas an answer without
    // either string means notRegistered.
    const Case cases[] = {
        {std::nullopt, QStringLiteral("not-found"), true, Status::notRegistered},
        {std::nullopt, std::nullopt, true, Status::notRegistered},
        {QStringLiteral("enabled"), QStringLiteral("loaded"), true, Status::enabled},
        {QStringLiteral("static"), QStringLiteral("loaded"), true, Status::enabled},
        {QStringLiteral("disabled"), QStringLiteral("loaded"), true, Status::requiresApproval},
        {QStringLiteral("masked"), QStringLiteral("masked"), true, Status::requiresApproval},
        {QStringLiteral("enabled"), QStringLiteral("bad-setting"), true, Status::notFound},
        {QStringLiteral("enabled"), QStringLiteral("error"), true, Status::notFound},
        {QStringLiteral("enabled"), QStringLiteral("loaded"), false, Status::notFound},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ServiceRegistrationSystemd::statusFrom(c.file, c.load, c.answered), c.status)
            << c.file.value_or("-").toStdString() << " " << c.load.value_or("-").toStdString();
}

class ServiceRegistrationSystemdDBus : public ::testing::Test {
protected:
    // Declared first and therefore destroyed last, so the bus outlives the fake manager.
    talvorn::testing::PrivateSessionBus bus;
    talvorn::testing::FakeSystemd1 systemd;
    QString folder = talvorn::testing::temporaryFolder();

    void SetUp() override {
        // Tested before connecting, because an empty address means there is no private bus to
        // join.
        if (bus.address.isEmpty())
            TALVORN_SKIP_UNLESS_REQUIRED("dbus-daemon is not installed or did not start.");
        QDBusConnection service = QDBusConnection::connectToBus(bus.address, QStringLiteral("fake-systemd1"));
        ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/systemd1"), &systemd,
                                           QDBusConnection::ExportAllSlots));
        // systemd writes the dot of a unit name as `_2e` in object paths, so this is the object of
        // quorvel.service.
        ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/systemd1/unit/quorvel_2eservice"),
                                           &systemd.unit, QDBusConnection::ExportAllProperties));
        // The name is claimed last, so a client that finds it on the bus also finds both objects.
        ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.systemd1")));
    }
    // Qt keeps named connections for the whole process, and connectToBus hands back an existing
    // one of the same name. Without these calls the next test would be given a connection to the
    // previous test's bus.
    void TearDown() override {
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-systemd1"));
        QDBusConnection::disconnectFromBus(QStringLiteral("registration"));
    }
    // A stand-in for pkexec that logs its arguments and ends with `status`.
    QString fakePkexec(int status) {
        const QString path = folder + QStringLiteral("/pkexec");
        QFile script(path);
        script.open(QIODevice::WriteOnly);
        // Each run appends one line to `calls`, so the number and order of the runs can be read
        // back later. A status of 126 makes the last line of the script `exit 126`.
        script.write(QStringLiteral("#!/bin/sh\necho \"$@\" >> %1/calls\nexit %2\n").arg(folder).arg(status).toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    // Calls within one test share the "registration" connection and the script's path. Each call
    // rewrites the script, so the newest exit status also applies to objects made earlier.
    std::unique_ptr<ServiceRegistrationSystemd> make(int pkexecStatus = 0) {
        return std::make_unique<ServiceRegistrationSystemd>(
            QDBusConnection::connectToBus(bus.address, QStringLiteral("registration")),
            ServiceRegistrationSystemd::Options{QStringLiteral("quorvel.service"), fakePkexec(pkexecStatus),
                                               QStringLiteral("/usr/libexec/talvorn/quorvel-setup"), 2000});
    }
};

TEST_F(ServiceRegistrationSystemdDBus, readsEveryStatusFromTheManager) {
    auto registration = make();
    struct Case {
        std::optional<QString> file;
        QString load;
        Status status;
    };
    const Case cases[] = {{std::nullopt, QStringLiteral("not-found"), Status::notRegistered},
                          {QStringLiteral("enabled"), QStringLiteral("loaded"), Status::enabled},
                          {QStringLiteral("disabled"), QStringLiteral("loaded"), Status::requiresApproval},
                          {QStringLiteral("enabled"), QStringLiteral("bad-setting"), Status::notFound}};
    // One registration object serves all the rows, so each refresh has to replace the status left
    // by the row before. The value passed to the callback and the stored status must agree.
    for (const Case& c : cases) {
        systemd.unitFileState = c.file;
        systemd.unit.state = c.load;
        std::optional<Status> seen;
        registration->refresh([&](Status status) { seen = status; });
        ASSERT_TRUE(waitUntil([&] { return seen.has_value(); }));
        EXPECT_EQ(*seen, c.status);
        EXPECT_EQ(registration->status(), c.status);
    }
    // The last row left the unit at "bad-setting", which is broken but still known, so it is not
    // gone. Next only the load state changes to "not-found" while the unit file state stays
    // "enabled", and that alone turns the answer to true.
    std::optional<bool> gone;
    registration->checkGone([&](bool answer) { gone = answer; });
    ASSERT_TRUE(waitUntil([&] { return gone.has_value(); }));
    EXPECT_FALSE(*gone);
    systemd.unit.state = QStringLiteral("not-found");
    // The old answer would otherwise end the next wait at once.
    gone.reset();
    registration->checkGone([&](bool answer) { gone = answer; });
    ASSERT_TRUE(waitUntil([&] { return gone.has_value(); }));
    EXPECT_TRUE(*gone);
}

TEST_F(ServiceRegistrationSystemdDBus, changesRunTheSetupToolWithAFixedVerbAndReadTheStatusAfterwards) {
    auto registration = make();
    systemd.unitFileState = QStringLiteral("enabled");
    // The optional tells whether the callback has run, the expected inside it whether the change
    // succeeded; `*result` in a check therefore tests the success.
    std::optional<std::expected<void, ServiceRegistration::Error>> result;
    registration->registerService([&](auto outcome) { result = outcome; });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);
    // The test never calls refresh here, so the status must have been read as part of the change.
    EXPECT_EQ(registration->status(), Status::enabled);
    result.reset();
    registration->unregisterService([&](auto outcome) { result = outcome; });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    QFile calls(folder + QStringLiteral("/calls"));
    ASSERT_TRUE(calls.open(QIODevice::ReadOnly));
    // Comparing the whole log shows that each change ran the tool once, in this order, with the
    // verb as its single argument.
    EXPECT_EQ(calls.readAll(), QByteArray("/usr/libexec/talvorn/quorvel-setup enable\n"
                                          "/usr/libexec/talvorn/quorvel-setup disable\n"))
        << "no verb names a path";

    // pkexec itself exits with 126 when the user closes the authentication dialog.
    auto dismissed = make(126);
    result.reset();
    dismissed->registerService([&](auto outcome) { result = outcome; });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    ASSERT_FALSE(*result);
    EXPECT_EQ(result->error().message, QStringLiteral("The administrator prompt was dismissed."));

    // pkexec passes on the exit status of the program it ran, so 3 plays an answer from the setup
    // tool, and it must get a message of its own.
    auto notPackaged = make(3);
    result.reset();
    notPackaged->registerService([&](auto outcome) { result = outcome; });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    ASSERT_FALSE(*result);
    EXPECT_EQ(result->error().message, QStringLiteral("The background service needs the installed TALVORN."));
}

} // namespace
} // namespace talvorn
