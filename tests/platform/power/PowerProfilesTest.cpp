// The power profile as the statistics read it: power-profiles-daemon followed over a private bus
// (python3-dbusmock's daemon for the older name, a bare mock object for the newer one), and the
// firmware's platform profile where no daemon speaks.

#include "platform/power/PowerProfilesDBus.h"
#include "platform/sysstats/StatisticsReadsLinux.h"
#include "platform/testing/FakePowerProfiles.h"
#include "tests/quorvel/support/DBusMock.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QUuid>
#include <gtest/gtest.h>

namespace talvorn::platform {
namespace {

// In both generations the service name doubles as the D-Bus interface name, which is why the calls
// below pass the service again where an interface is expected.
const QString legacyService = QStringLiteral("net.hadess.PowerProfiles");
const QString legacyPath = QStringLiteral("/net/hadess/PowerProfiles");
const QString currentService = QStringLiteral("org.freedesktop.UPower.PowerProfiles");
const QString currentPath = QStringLiteral("/org/freedesktop/UPower/PowerProfiles");

// A machine root whose firmware profile reads `profile`; none leaves the file out, as on most desktops.
QString firmwareRoot(const std::optional<QByteArray>& profile) {
    // The acpi folder is made even when no profile is given, so that case tests a missing file
    // rather than a missing folder.
    const QString root = testing::temporaryFolder();
    QDir(root).mkpath(QStringLiteral("sys/firmware/acpi"));
    if (profile) {
        QFile file(root + QStringLiteral("/sys/firmware/acpi/platform_profile"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The newline mimics how sysfs ends a value, so the reader has to trim it before
        // comparing. The file is closed, and thereby flushed, at the end of this block, before the
        // root is handed out.
        file.write(*profile + '\n');
    }
    return root;
}

TEST(PowerProfilesTest, TheDaemonsWordComesFirstAndTheFirmwaresProfileStandsInWithoutIt) {
    struct Case {
        const char* name;
        bool followed;
        // Three states: no value means no daemon speaks, true means power-saver, and false means a
        // daemon that reports some other profile.
        std::optional<bool> daemon;
        std::optional<QByteArray> firmware;
        bool lowPower;
    };
    // The row with a balanced daemon over low-power firmware is the one that separates false from
    // absent. Code that fell back to the firmware whenever the daemon did not say true would
    // return true there.
    const Case cases[] = {
        {"no daemon, firmware low-power", true, std::nullopt, QByteArray("low-power"), true},
        {"no daemon, firmware balanced", true, std::nullopt, QByteArray("balanced"), false},
        {"no daemon, no firmware profile", true, std::nullopt, std::nullopt, false},
        {"daemon in power-saver without a firmware profile", true, true, std::nullopt, true},
        {"daemon in power-saver, firmware says otherwise", true, true, QByteArray("balanced"), true},
        {"daemon balanced, firmware low-power", true, false, QByteArray("low-power"), false},
        {"nothing followed, firmware low-power", false, std::nullopt, QByteArray("low-power"), true},
    };
    for (const Case& c : cases) {
        auto profiles = std::make_shared<FakePowerProfiles>();
        profiles->set(c.daemon);
        // Without `followed` the reader gets a null pointer instead of a fake with no value; both
        // have to lead to the firmware's profile.
        StatisticsReadsLinux reads(firmwareRoot(c.firmware), {}, c.followed ? profiles : nullptr);
        EXPECT_EQ(reads.readLowPowerMode(), c.lowPower) << c.name;
    }
}

// One private bus standing in for the system bus, and the mock daemons started on it.
class PowerProfilesDBusTest : public ::testing::Test {
protected:
    // Runs before the members are destroyed, so the mocks stop while their bus is still up. Both
    // processes are passed on, even one that a test never started or has already stopped.
    void TearDown() override {
        for (QProcess* mock : {&m_legacy, &m_current})
            quorvel::testing::stopDBusMock(*mock);
        if (m_driverConnected)
            QDBusConnection::disconnectFromBus(m_driver);
    }

    // Has to be called first in a test: it finds the Python interpreter that start() launches. On
    // false the skip or failure is already recorded, but the test body still runs on, so the
    // caller must return by itself.
    bool ready() {
        if (m_bus.address.isEmpty()) {
            skipOrFail("dbus-daemon is not installed or did not start; scripts/install-deps installs it.");
            return false;
        }
        m_python = quorvel::testing::pythonWithDBusMock();
        if (m_python.isEmpty()) {
            skipOrFail("python3-dbusmock is not installed; scripts/install-deps installs it.");
            return false;
        }
        return true;
    }

    // power-profiles-daemon as dbusmock's template has it: the older name, in `profile`.
    bool startLegacy(const QString& profile) {
        // Owning the name does not prove that the property can be read, so a Get follows as a
        // check. With "balanced" the template's parameters become {"ActiveProfile": "balanced"}.
        // If the start fails, && leaves the Get out.
        return start(m_legacy, legacyService,
                     {QStringLiteral("--template"), QStringLiteral("power_profiles_daemon"),
                      QStringLiteral("--parameters"),
                      QStringLiteral(R"({"ActiveProfile": "%1"})").arg(profile)}) &&
               call(legacyService, legacyPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                    QStringLiteral("Get"), {legacyService, QStringLiteral("ActiveProfile")});
    }

    // A daemon under the newer name with nothing but its profile.
    bool startCurrent(const QString& profile) {
        // The three arguments are name, path and interface of an empty object. The profile is
        // added in a second step, so for a moment the name is owned without an ActiveProfile;
        // create the follower after this returns. QDBusVariant is needed because the method takes
        // a D-Bus variant, and a bare string would give the call another signature.
        return start(m_current, currentService, {currentService, currentPath, currentService}) &&
               call(currentService, currentPath, QStringLiteral("org.freedesktop.DBus.Mock"),
                    QStringLiteral("AddProperty"),
                    {currentService, QStringLiteral("ActiveProfile"),
                     QVariant::fromValue(QDBusVariant(profile))});
    }

    // Sets the profile through the properties interface, which makes the mock send PropertiesChanged.
    bool setProfile(const QString& service, const QString& path, const QString& profile) {
        // True means that the mock accepted the value, not that a follower has heard of it. The
        // signal arrives separately, so tests wait for the new value afterwards.
        return call(service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
                    {service, QStringLiteral("ActiveProfile"), QVariant::fromValue(QDBusVariant(profile))});
    }

    // Declared ahead of the processes and therefore destroyed after them.
    testing::PrivateSessionBus m_bus;
    QProcess m_legacy;
    QProcess m_current;

private:
    // Kept in a void function because a gtest skip returns without a value, which ready() with its
    // bool result could not do.
    void skipOrFail(const char* reason) { TALVORN_SKIP_UNLESS_REQUIRED(reason); }

    // Opens the connection on first use. Qt keeps connections by name and hands back the existing
    // one for a known name, so later calls share it, while the random suffix keeps it apart from
    // other connections in the process.
    QDBusConnection driver() {
        if (!m_driverConnected) {
            m_driver =
                QStringLiteral("power-profiles-driver-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
            m_driverConnected = true;
        }
        return QDBusConnection::connectToBus(m_bus.address, m_driver);
    }

    bool start(QProcess& mock, const QString& service, const QStringList& arguments) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The mock is started with --session, so this variable is what puts it on the private bus
        // instead of the user's own. It must be set before the process starts.
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.address);
        mock.setProcessEnvironment(environment);
        // The mock logs every call on standard output; an unread pipe would stall it once full.
        mock.setStandardOutputFile(QProcess::nullDevice());
        mock.start(m_python, QStringList{QStringLiteral("-m"), QStringLiteral("dbusmock"),
                                         QStringLiteral("--session")} +
                                 arguments);
        const QDBusConnection bus = driver();
        // Waits for the name or for the death of the process, so a mock that fails at once does
        // not cost the full 20 seconds.
        const bool claimed = testing::waitUntil(
            [&] {
                return bus.interface()->isServiceRegistered(service).value() ||
                       mock.state() == QProcess::NotRunning;
            },
            20000);
        // The wait also succeeds when the process has died, so the state is checked again: a mock
        // that exited early gives claimed true but registered false.
        const bool registered = claimed && mock.state() != QProcess::NotRunning;
        EXPECT_TRUE(registered) << "dbusmock did not claim " << service.toStdString() << ": "
                                << mock.readAllStandardError().toStdString();
        return registered;
    }

    bool call(const QString& service, const QString& path, const QString& interface, const QString& method,
              const QVariantList& arguments) {
        QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
        message.setArguments(arguments);
        // Blocks without running the event loop, so signals caused by the call are handled in a
        // later waitUntil. The mock lives in a process of its own and can answer meanwhile.
        const QDBusMessage reply = driver().call(message, QDBus::Block, 20000);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage)
            << method.toStdString() << ": " << reply.errorMessage().toStdString();
        return reply.type() == QDBusMessage::ReplyMessage;
    }

    QString m_python;
    QString m_driver;
    bool m_driverConnected = false;
};

TEST_F(PowerProfilesDBusTest,
       ADaemonThatStartsLaterIsFollowedThroughItsChangesAndLeavesTheFirmwaresWordWhenItGoes) {
    if (!ready())
        return;
    auto profiles = std::make_shared<PowerProfilesDBus>(m_bus.address);
    // The firmware says low-power throughout, so readLowPowerMode() turns false only when the
    // daemon's word overrides it.
    StatisticsReadsLinux reads(firmwareRoot(QByteArray("low-power")), {}, profiles);
    // The asks of the construction find nobody; nothing they answer may count as the daemon's word.
    testing::waitUntil([] { return false; }, 300);
    EXPECT_EQ(profiles->powerSaver(), std::nullopt) << "no daemon on the bus";
    EXPECT_TRUE(reads.readLowPowerMode()) << "the firmware's profile stands in";

    ASSERT_TRUE(startLegacy(QStringLiteral("balanced")));
    // An empty optional does not equal false, so this waits for an actual answer and is not
    // satisfied by the absence of a daemon.
    ASSERT_TRUE(testing::waitUntil([&] { return profiles->powerSaver() == false; }, 10000))
        << "a daemon that took its name later is asked";
    EXPECT_FALSE(reads.readLowPowerMode()) << "the daemon's word counts over the firmware's";

    ASSERT_TRUE(setProfile(legacyService, legacyPath, QStringLiteral("power-saver")));
    EXPECT_TRUE(testing::waitUntil([&] { return profiles->powerSaver() == true; }, 10000));
    // "performance" has to read as false as well: whatever is not power-saver counts as not
    // saving.
    ASSERT_TRUE(setProfile(legacyService, legacyPath, QStringLiteral("performance")));
    EXPECT_TRUE(testing::waitUntil([&] { return profiles->powerSaver() == false; }, 10000));

    quorvel::testing::stopDBusMock(m_legacy);
    // Here the negation asks whether the optional is empty, not whether its value is false. The
    // last value was false, so the condition holds only once that value has been dropped.
    EXPECT_TRUE(testing::waitUntil([&] { return !profiles->powerSaver(); }, 10000)) << "the daemon left";
    EXPECT_TRUE(reads.readLowPowerMode()) << "the firmware's profile stands in again";
}

TEST_F(PowerProfilesDBusTest, ADaemonRunningAtTheStartIsAskedAndTheNewerNameIsHeardToo) {
    if (!ready())
        return;
    ASSERT_TRUE(startLegacy(QStringLiteral("power-saver")));
    {
        PowerProfilesDBus profiles(m_bus.address);
        // No event loop has run since the constructor, so a value here would mean that it had
        // blocked on the bus.
        EXPECT_EQ(profiles.powerSaver(), std::nullopt) << "the construction waits for no answer";
        EXPECT_TRUE(testing::waitUntil([&] { return profiles.powerSaver() == true; }, 10000));
        ASSERT_TRUE(setProfile(legacyService, legacyPath, QStringLiteral("balanced")));
        EXPECT_TRUE(testing::waitUntil([&] { return profiles.powerSaver() == false; }, 10000));
    }
    // The older daemon has to be gone before the newer one starts, so that the answers below can
    // come only from the newer name.
    quorvel::testing::stopDBusMock(m_legacy);

    ASSERT_TRUE(startCurrent(QStringLiteral("power-saver")));
    // A new follower, because the first one ended with its block; this one meets the newer name
    // already on the bus.
    PowerProfilesDBus profiles(m_bus.address);
    EXPECT_TRUE(testing::waitUntil([&] { return profiles.powerSaver() == true; }, 10000));
    ASSERT_TRUE(setProfile(currentService, currentPath, QStringLiteral("balanced")));
    EXPECT_TRUE(testing::waitUntil([&] { return profiles.powerSaver() == false; }, 10000));
}

} // namespace
} // namespace talvorn::platform
