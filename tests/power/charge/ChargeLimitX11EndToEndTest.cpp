// The real program setting the battery's limit through a helper of the test's own: the helper's test host
// on a fixture /sys tree with thresholds, a stand-in systemd that reports its unit enabled, and the
// program driven over AT-SPI as a screen reader's user drives it. Nothing is set up: the enabled helper
// is found at launch and serves the limit.

#include "TALVORN/power/charge/QuorvelServices.h"
#include "platform/power/Power.h"
#include "tests/quorvel/support/DBusMock.h"
#include "tests/support/AccessibilityDriver.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestSupport.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QVariantMap>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

namespace talvorn {
namespace {

QByteArray readThreshold(const QString& root, const char* which) {
    QFile file(root + QStringLiteral("/sys/class/power_supply/BAT0/charge_control_%1_threshold").arg(QLatin1String(which)));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

TEST(ChargeLimitX11EndToEnd, everyLaunchSetsTheLimitThroughTheEnabledHelperWithoutASetUp) {
    TALVORN_REQUIRE_X_SERVER();
    if (!QFileInfo(testing::launcherPath).isExecutable())
        TALVORN_SKIP_UNLESS_REQUIRED("at-spi-bus-launcher is not installed; scripts/install-deps installs at-spi2-core.");
    const QString python = quorvel::testing::pythonWithDBusMock();
    if (python.isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("python3-dbusmock is not installed; scripts/install-deps installs it.");
    testing::PrivateSessionBus session;
    if (session.address.isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("dbus-daemon is not installed or did not start; scripts/install-deps installs it.");

    // systemd's manager as far as the program asks it: the unit file is enabled and the unit loaded.
    QProcess systemd;
    QProcessEnvironment mockEnvironment = QProcessEnvironment::systemEnvironment();
    mockEnvironment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), session.address);
    systemd.setProcessEnvironment(mockEnvironment);
    systemd.setStandardOutputFile(QProcess::nullDevice());
    systemd.start(python, {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--session"),
                           QStringLiteral("org.freedesktop.systemd1"), QStringLiteral("/org/freedesktop/systemd1"),
                           QStringLiteral("org.freedesktop.systemd1.Manager")});
    const std::shared_ptr<void> stopSystemd(nullptr, [&systemd](void*) { quorvel::testing::stopDBusMock(systemd); });
    const QString driver = QStringLiteral("e2e-systemd-driver");
    const struct Disconnect {
        QString name;
        ~Disconnect() { QDBusConnection::disconnectFromBus(name); }
    } disconnect{driver};
    QDBusConnection bus = QDBusConnection::connectToBus(session.address, driver);
    const auto mock = [&bus](const QString& method, const QVariantList& arguments) {
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.systemd1"), QStringLiteral("/org/freedesktop/systemd1"),
                                                           QStringLiteral("org.freedesktop.DBus.Mock"), method);
        call.setArguments(arguments);
        return bus.call(call, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
    };
    ASSERT_TRUE(testing::waitFor<bool>([&] {
        return mock(QStringLiteral("AddMethod"), {QString(), QStringLiteral("GetUnitFileState"), QStringLiteral("s"),
                                                  QStringLiteral("s"), QStringLiteral("ret = 'enabled'")});
    })) << "the stand-in systemd came up";
    // The unit is the manager's own object, which also carries the unit's load state.
    ASSERT_TRUE(mock(QStringLiteral("AddMethod"), {QString(), QStringLiteral("LoadUnit"), QStringLiteral("s"), QStringLiteral("o"),
                                                   QStringLiteral("ret = '/org/freedesktop/systemd1'")}));
    ASSERT_TRUE(mock(QStringLiteral("AddProperty"), {QStringLiteral("org.freedesktop.systemd1.Unit"), QStringLiteral("LoadState"),
                                                     QVariant::fromValue(QDBusVariant(QStringLiteral("loaded")))}));

    // The helper of the test's own, on a laptop's power supplies whose battery has thresholds (60 and 90).
    const QString root = testing::temporaryFolder();
    ::chmod(QFile::encodeName(root).constData(), 0755);
    for (const QString& folder : {QStringLiteral("/run/talvorn"), QStringLiteral("/var/lib/talvorn"), QStringLiteral("/fixture")})
        ASSERT_TRUE(QDir().mkpath(root + folder));
    ::chmod(QFile::encodeName(root + QStringLiteral("/var/lib/talvorn")).constData(), 0755);
    const QString tree = root + QStringLiteral("/fixture");
    // Named from the source tree, not from __FILE__, which a compiler cache may leave relative.
    const QString laptop = QStringLiteral(TALVORN_TEST_FIXTURES "/power_supply/laptop-discharging-energy-units");
    ASSERT_EQ(QProcess::execute(QStringLiteral("/bin/cp"), {QStringLiteral("-r"), laptop + QStringLiteral("/sys"), tree}), 0);
    for (const auto& [which, value] : {std::pair{"start", "60"}, std::pair{"end", "90"}}) {
        QFile threshold(tree + QStringLiteral("/sys/class/power_supply/BAT0/charge_control_%1_threshold").arg(QLatin1String(which)));
        ASSERT_TRUE(threshold.open(QIODevice::WriteOnly));
        threshold.write(QByteArray(value) + "\n");
    }
    QProcess host;
    host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    host.start(QStringLiteral(QUORVEL_TEST_HOST),
               {QStringLiteral("--socket"), root + QStringLiteral("/run/talvorn/quorvel.sock"), QStringLiteral("--state"),
                root + QStringLiteral("/var/lib/talvorn"), QStringLiteral("--allowed-client"), QStringLiteral(TALVORN_PROGRAM),
                QStringLiteral("--sysfs"), tree});
    const std::shared_ptr<void> stopHost(nullptr, [&host](void*) { testing::stop(host); });
    ASSERT_TRUE(testing::waitFor<bool>([&] { return QFileInfo::exists(root + QStringLiteral("/run/talvorn/quorvel.sock")); }));

    testing::AccessibilityLauncher launcher(session.address);
    ASSERT_FALSE(launcher.accessibilityAddress.isEmpty()) << "at-spi-bus-launcher gave no accessibility bus";
    // Three launches, each in a home of its own: every one finds the helper enabled and is served.
    for (const int limit : {80, 75, 70}) {
        SCOPED_TRACE(limit);
        QProcessEnvironment environment = testing::programEnvironment(session.address);
        ASSERT_FALSE(environment.isEmpty());
        environment.insert(QString::fromLatin1(platform::Power::sysRootVariable), tree);
        environment.insert(QString::fromLatin1(QuorvelServices::testRootVariable), root);
        QProcess program;
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.setStandardOutputFile(QProcess::nullDevice());
        program.start(QStringLiteral(TALVORN_PROGRAM), {});
        ASSERT_TRUE(program.waitForStarted(10'000));
        const std::shared_ptr<void> stopProgram(nullptr, [&program](void*) { testing::stop(program); });

        testing::AccessibilityBus accessibility(launcher.accessibilityAddress);
        ASSERT_TRUE(accessibility.isConnected());
        const auto find = [&accessibility](const QString& title, const QString& role) {
            return accessibility.find([&](const QString& name, const QString& itsRole) { return name == title && itsRole.contains(role); });
        };
        using Found = std::optional<testing::Node>;
        // The sidebar's rows are the page tabs of its list.
        const Found batteryRow = testing::waitFor<Found>([&] { return find(QStringLiteral("Battery"), QStringLiteral("page tab")); }, 60'000);
        ASSERT_TRUE(batteryRow.has_value()) << "the main window's sidebar lists Battery";
        ASSERT_TRUE(accessibility.press(*batteryRow));
        const Found turnOn = testing::waitFor<Found>([&] { return find(QStringLiteral("Turn On"), QStringLiteral("button")); });
        ASSERT_TRUE(turnOn.has_value()) << "the Battery page offers to switch monitoring on";
        ASSERT_TRUE(accessibility.press(*turnOn));

        // Custom limits are offered at once, with nothing set up: the slider over every percentage comes only
        // with the helper's answer, in place of the driver's steps.
        const Found slider = testing::waitFor<Found>([&] { return find(QStringLiteral("Charge limit"), QStringLiteral("slider")); });
        ASSERT_TRUE(slider.has_value()) << "the charge-limit card offers custom limits from the enabled helper";
        ASSERT_TRUE(accessibility.setValue(*slider, limit));
        const Found apply = testing::waitFor<Found>([&] { return find(QStringLiteral("Apply Limit"), QStringLiteral("button")); });
        ASSERT_TRUE(apply.has_value());
        ASSERT_TRUE(accessibility.press(*apply));
        EXPECT_TRUE(testing::waitFor<bool>([&] { return readThreshold(tree, "end") == QByteArray::number(limit); }))
            << "the helper wrote the battery's end threshold; it reads " << readThreshold(tree, "end").toStdString();
        EXPECT_EQ(readThreshold(tree, "start"), "60");
        EXPECT_TRUE(testing::waitFor<bool>([&] {
            return find(QStringLiteral("Charge limit saved at %1 %.").arg(limit), QString()).has_value();
        })) << "the card tells the helper's answer";
        testing::stop(program);
    }
}

} // namespace
} // namespace talvorn
