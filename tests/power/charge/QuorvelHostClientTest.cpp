// The application's real client and charge controller against the helper's test host on a temporary
// socket: the same frames, peer checks and replies as the installed helper, on simulated hardware.
#include "TALVORN/power/charge/ChargeControlController.h"
#include "TALVORN/power/charge/ChargeControlText.h"
#include "TALVORN/power/charge/NativeChargeLimitController.h"
#include "TALVORN/power/charge/QuorvelClient.h"
#include "TALVORN/power/charge/ServiceRegistrationSystemd.h"
#include "platform/power/ContinuousClockLinux.h"
#include "tests/power/charge/FakeServiceRegistration.h"
#include "tests/power/charge/FakeSystemd1.h"
#include "tests/power/charge/MemoryBatteryData.h"
#include "TALVORN/power/lidawake/LidAwakeController.h"
#include "TALVORN/power/lidawake/QuorvelLidAwakeService.h"
#include "TALVORN/power/lidawake/ServiceDescriptionReader.h"
#include "tests/quorvel/FakeLogin1.h"
#include "tests/quorvel/support/ThresholdFixture.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn {
namespace {

using talvorn::testing::waitUntil;

// The helper's test host on a temporary socket, killed when the test ends.
struct Host {
    QString folder = talvorn::testing::temporaryFolder();
    QString state = folder + QStringLiteral("/state");
    QString socket = folder + QStringLiteral("/run/quorvel.sock");
    QProcess process;

    explicit Host(QStringList extra = {}) {
        ::chmod(QFile::encodeName(folder).constData(), 0755);
        QDir().mkpath(folder + QStringLiteral("/run"));
        QDir().mkpath(state);
        ::chmod(QFile::encodeName(state).constData(), 0755);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(QUORVEL_TEST_HOST),
                      QStringList{QStringLiteral("--socket"), socket, QStringLiteral("--state"), state,
                                  QStringLiteral("--allowed-client"), QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()} +
                          extra);
    }
    ~Host() {
        process.kill();
        process.waitForFinished(5000);
    }
    bool started() {
        return process.waitForStarted(5000) && waitUntil([&] { return QFileInfo::exists(socket); });
    }
};

TEST(QuorvelHostClientTest, theSystemLimitIsSetAndRestoredThroughTheHelper) {
    quorvel::testing::ThresholdFixture tree;
    // The host writes its fixture files as it writes sysfs, without truncating: values of one length keep
    // the files readable.
    tree.set(60, 90);
    Host host({QStringLiteral("--sysfs"), tree.root});
    ASSERT_TRUE(host.started());
    platform::ContinuousClockLinux clock;
    auto registration = std::make_unique<talvorn::testing::FakeServiceRegistration>();
    registration->current = ServiceRegistration::Status::enabled;
    NativeChargeLimitController native(
        NativeChargeLimitService(tree.root),
        std::make_unique<SystemChargeLimitClient>(
            std::move(registration), std::make_unique<QuorvelClient>(QuorvelClient::Options{host.socket, ::geteuid()}, clock),
            [] { return std::optional<QString>(); }));
    ASSERT_TRUE(waitUntil([&] {
        if (!native.busy() && !native.customAvailable())
            native.refresh();
        return !native.busy() && native.customAvailable();
    }));
    EXPECT_EQ(native.state()->limit, 90);

    native.setLimit(80);
    ASSERT_TRUE(waitUntil([&] { return !native.busy(); }));
    EXPECT_EQ(tree.value("end"), 80) << native.message().value_or(QString()).toStdString();
    EXPECT_EQ(native.state()->limit, 80);
    EXPECT_TRUE(native.state()->enabled);

    native.restore();
    ASSERT_TRUE(waitUntil([&] { return !native.busy(); }));
    EXPECT_EQ(tree.thresholds(), (std::pair{60, 90})) << native.message().value_or(QString()).toStdString();
    EXPECT_EQ(native.state()->limit, 90);
}

// Every launch starts with a registration that has read nothing yet: the card must ask systemd before it
// decides, or an enabled helper looks absent until the user sets it up again.
TEST(QuorvelHostClientDBus, everyLaunchFindsTheEnabledHelperAndItServesTheLimitWithoutASetUp) {
    talvorn::testing::PrivateSessionBus bus;
    if (bus.address.isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("dbus-daemon is not installed or did not start.");
    QDBusConnection service = QDBusConnection::connectToBus(bus.address, QStringLiteral("fake-systemd1-for-limit"));
    const struct Disconnect {
        ~Disconnect() {
            QDBusConnection::disconnectFromBus(QStringLiteral("fake-systemd1-for-limit"));
            QDBusConnection::disconnectFromBus(QStringLiteral("registration-for-limit"));
        }
    } disconnect;
    talvorn::testing::FakeSystemd1 systemd;
    systemd.unitFileState = QStringLiteral("enabled");
    ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/systemd1"), &systemd, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/systemd1/unit/quorvel_2eservice"), &systemd.unit,
                                       QDBusConnection::ExportAllProperties));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.systemd1")));

    quorvel::testing::ThresholdFixture tree;
    tree.set(60, 90);
    Host host({QStringLiteral("--sysfs"), tree.root});
    ASSERT_TRUE(host.started());
    platform::ContinuousClockLinux clock;
    // A pkexec that fails the test if anything asks for the administrator.
    const QString prompt = host.folder + QStringLiteral("/prompted");
    for (const int limit : {80, 75, 70}) {
        auto registration = std::make_shared<ServiceRegistrationSystemd>(
            QDBusConnection::connectToBus(bus.address, QStringLiteral("registration-for-limit")),
            ServiceRegistrationSystemd::Options{QStringLiteral("quorvel.service"), QStringLiteral("/bin/touch"), prompt, 2000});
        NativeChargeLimitController native(
            NativeChargeLimitService(tree.root),
            std::make_unique<SystemChargeLimitClient>(
                registration, std::make_unique<QuorvelClient>(QuorvelClient::Options{host.socket, ::geteuid()}, clock),
                [] { return std::optional<QString>(); }));
        native.refresh();
        ASSERT_TRUE(waitUntil([&] { return !native.busy(); }));
        // The helper may still be recovering on the first launch: a second refresh then finds it.
        if (!native.customAvailable()) {
            native.refresh();
            ASSERT_TRUE(waitUntil([&] { return !native.busy(); }));
        }
        EXPECT_EQ(native.serviceStatus(), ServiceRegistration::Status::enabled) << "launch for " << limit;
        EXPECT_TRUE(native.customAvailable()) << native.message().value_or(QString()).toStdString();

        native.setLimit(limit);
        ASSERT_TRUE(waitUntil([&] { return !native.busy(); }));
        EXPECT_EQ(tree.value("end"), limit) << native.message().value_or(QString()).toStdString();
        if (limit == 70) {
            native.chargeToFullOnce();
            ASSERT_TRUE(waitUntil([&] { return !native.busy(); }));
            EXPECT_EQ(native.message(), QStringLiteral("Charging to 100 % this once. Your saved limit returns afterwards."));
        }
        EXPECT_FALSE(QFileInfo::exists(prompt)) << "no launch asks for the administrator";
        QDBusConnection::disconnectFromBus(QStringLiteral("registration-for-limit"));
    }
}

TEST(QuorvelHostClientDBus, lidClosedAwakeHoldsAndReleasesTheHelpersLidLock) {
    talvorn::testing::PrivateSessionBus bus;
    if (bus.address.isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("dbus-daemon is not installed or did not start.");
    QDBusConnection service = QDBusConnection::connectToBus(bus.address, QStringLiteral("fake-login1-for-lid"));
    // Also when an assertion ends the test early: a named connection left behind would answer the next
    // run's connectToBus with this run's dead bus.
    const struct Disconnect {
        ~Disconnect() { QDBusConnection::disconnectFromBus(QStringLiteral("fake-login1-for-lid")); }
    } disconnect;
    quorvel::testing::FakeLogin1 login1(service);
    ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/login1"), &login1,
                                       QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.login1")));
    Host host({QStringLiteral("--login1-bus"), bus.address});
    ASSERT_TRUE(host.started());

    platform::ContinuousClockLinux clock;
    auto registration = std::make_unique<talvorn::testing::FakeServiceRegistration>();
    registration->current = ServiceRegistration::Status::enabled;
    LidAwakeController lid({std::make_unique<QuorvelLidAwakeService>(
                                std::move(registration),
                                std::make_unique<QuorvelClient>(QuorvelClient::Options{host.socket, ::geteuid()}, clock),
                                std::make_unique<ServiceDescriptionReader>(QStringLiteral("/bin/true"), QStringList{})),
                            clock, {}});
    lid.setWanted(true);
    // The host's first hold asks the fake login1 a few times over the bus, and this thread answers for it:
    // under a loaded machine that takes more than the default wait.
    ASSERT_TRUE(waitUntil([&] { return lid.state().kind == LidAwakeState::Kind::holding; }, 20000))
        << lid.state().text.toStdString();
    EXPECT_TRUE(login1.lockHeld());
    EXPECT_EQ(login1.lastMode, QStringLiteral("block"));
    EXPECT_EQ(login1.lastWhat, QStringLiteral("handle-lid-switch:sleep"));
    lid.setWanted(false);
    EXPECT_TRUE(waitUntil([&] { return !login1.lockHeld(); }));
}

TEST(QuorvelHostClientTest, theControllerTalksToTheHelperAndRemovesItOnlyAfterTheSystemHasControl) {
    Host host;
    ASSERT_TRUE(host.started());
    const QString& state = host.state;
    const QString& socket = host.socket;

    platform::ContinuousClockLinux clock;
    talvorn::testing::MemoryBatteryData store;
    auto fake = std::make_unique<talvorn::testing::FakeServiceRegistration>();
    fake->current = ServiceRegistration::Status::enabled;
    talvorn::testing::FakeServiceRegistration& registration = *fake;
    ChargeControlController controller({store, ChargeCompatibility::eligible, std::move(fake),
                                        std::make_unique<QuorvelClient>(QuorvelClient::Options{socket, ::geteuid()}, clock),
                                        clock, {}, QuorvelReleaseCheck(state)});
    ASSERT_TRUE(waitUntil([&] { return controller.state() == QStringLiteral("unknown"); }));

    // The helper may still be recovering when the socket appears: ask until it answers.
    ASSERT_TRUE(waitUntil([&] {
        if (!controller.busy() && controller.state() != QStringLiteral("system"))
            controller.send(ChargeRequest::Operation::status);
        return !controller.busy() && controller.state() == QStringLiteral("system");
    }));
    EXPECT_FALSE(controller.status().isEmpty());
    EXPECT_NE(controller.status(), ChargeControlText::noResponse);

    // Validation on the simulated battery, then the default profile under a lease the controller renews.
    controller.send(ChargeRequest::Operation::validate);
    ASSERT_TRUE(waitUntil([&] { return !controller.busy(); }, 60000));
    ASSERT_TRUE(controller.verified()) << controller.status().toStdString();
    controller.send(ChargeRequest::Operation::start);
    ASSERT_TRUE(waitUntil([&] { return !controller.busy(); }));
    ASSERT_EQ(controller.state(), QStringLiteral("active")) << controller.status().toStdString();
    EXPECT_EQ(controller.activeProfileName(), QStringLiteral("Desk"));
    const auto lease = controller.lease();
    ASSERT_TRUE(lease);
    // The renewal's answer can come within one turn of the loop, so its busy spell is caught as published.
    bool renewing = false;
    const QMetaObject::Connection watch = QObject::connect(&controller, &ChargeControlController::changed, &controller,
                                                           [&] { renewing = renewing || controller.busy(); });
    ASSERT_TRUE(waitUntil([&] { return renewing; }, 12000)) << "the renewal goes out after 10 seconds";
    QObject::disconnect(watch);
    ASSERT_TRUE(waitUntil([&] { return !controller.busy(); }));
    EXPECT_EQ(controller.state(), QStringLiteral("active"));

    controller.remove();
    ASSERT_TRUE(waitUntil([&] { return !controller.busy(); }));
    EXPECT_EQ(registration.unregisters, 1);
    EXPECT_EQ(registration.goneChecks, 0) << "the helper's answer decided";
    EXPECT_EQ(controller.status(), ChargeControlText::removed);
    EXPECT_EQ(controller.state(), QStringLiteral("uninstalled"));
}

} // namespace
} // namespace talvorn
