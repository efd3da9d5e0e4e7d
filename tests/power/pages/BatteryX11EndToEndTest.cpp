// The real program on a fixture power-supply tree, driven and read as an assistive technology does it:
// over AT-SPI on an accessibility bus of the test's own. Battery is switched on from its page, and the
// sidebar's battery badge shows the fixture's charge.

#include "platform/power/Power.h"
#include "tests/power/battery/BatteryTestSupport.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestSupport.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <memory>
#include <QRegularExpression>
#include <QThread>
#include <QUuid>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

const QString launcherPath = QStringLiteral("/usr/libexec/at-spi-bus-launcher");
const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
const QString rootPath = QStringLiteral("/org/a11y/atspi/accessible/root");

// One accessible object: the bus name of its application and its object path.
struct Node {
    QString service;
    QString path;
};

// The accessibility bus as a screen reader sees it: every application's tree, names and roles, and the
// press action.
class AccessibilityBus final {
public:
    explicit AccessibilityBus(const QString& address)
        : m_name(QStringLiteral("atspi-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {
        m_bus = QDBusConnection::connectToBus(address, m_name);
    }
    ~AccessibilityBus() { QDBusConnection::disconnectFromBus(m_name); }

    bool isConnected() const { return m_bus.isConnected(); }

    QList<Node> children(const Node& node) const {
        const QDBusMessage reply = call(node, accessibleInterface, QStringLiteral("GetChildren"));
        QList<Node> result;
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return result;
        const QDBusArgument list = reply.arguments().first().value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            QString service;
            QDBusObjectPath path;
            list.beginStructure();
            list >> service >> path;
            list.endStructure();
            result.append({service, path.path()});
        }
        list.endArray();
        return result;
    }

    QString name(const Node& node) const {
        QDBusMessage get = QDBusMessage::createMethodCall(node.service, node.path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get.setArguments({accessibleInterface, QStringLiteral("Name")});
        const QDBusMessage reply = m_bus.call(get, QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return reply.arguments().first().value<QDBusVariant>().variant().toString();
    }

    QString role(const Node& node) const {
        const QDBusMessage reply = call(node, accessibleInterface, QStringLiteral("GetRoleName"));
        return reply.arguments().isEmpty() ? QString() : reply.arguments().first().toString();
    }

    bool press(const Node& node) const {
        const QDBusMessage reply = call(node, QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("DoAction"), {0});
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() && reply.arguments().first().toBool();
    }

    // The first object, in any application on the bus (or under `within`), whose name and role satisfy
    // `wanted`; shown objects only, as Qt lists them.
    std::optional<Node> find(const std::function<bool(const QString& name, const QString& role)>& wanted,
                             const std::optional<Node>& within = std::nullopt) const {
        QList<Node> queue;
        if (within)
            queue = children(*within);
        else
            for (const QString& service : m_bus.interface()->registeredServiceNames().value())
                if (service.startsWith(QLatin1Char(':')))
                    queue.append({service, rootPath});
        for (qsizetype index = 0; index < queue.size() && index < 20'000; ++index) {
            const Node node = queue[index];
            if (wanted(name(node), role(node)))
                return node;
            queue.append(children(node));
        }
        return std::nullopt;
    }

private:
    QDBusMessage call(const Node& node, const QString& interface, const QString& method, const QVariantList& arguments = {}) const {
        QDBusMessage message = QDBusMessage::createMethodCall(node.service, node.path, interface, method);
        message.setArguments(arguments);
        return m_bus.call(message, QDBus::Block, 5000);
    }

    QString m_name;
    QDBusConnection m_bus{QString()};
};

// Waits, with the program running on its own, until `found` gives a value or the time is up.
template <typename T> T waitFor(const std::function<T()>& found, int milliseconds = 30'000) {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        if (T value = found(); value || timer.elapsed() > milliseconds)
            return value;
        QThread::msleep(200);
    }
}

void stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(15'000)) {
        process.kill();
        process.waitForFinished(5'000);
    }
}

TEST(BatteryX11EndToEnd, theSidebarShowsTheFixturesChargeOnceBatteryIsSwitchedOnFromItsPage) {
    TALVORN_REQUIRE_X_SERVER();
    if (!QFileInfo(launcherPath).isExecutable())
        TALVORN_SKIP_UNLESS_REQUIRED("at-spi-bus-launcher is not installed; scripts/install-deps installs at-spi2-core.");
    testing::PrivateSessionBus session;
    if (session.address.isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("dbus-daemon is not installed or did not start; scripts/install-deps installs it.");

    // The accessibility bus, registered on the test's session bus as a desktop session does it.
    QProcessEnvironment base = QProcessEnvironment::systemEnvironment();
    base.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), session.address);
    QProcess launcher;
    QProcessEnvironment launcherEnvironment = base;
    // Its bus socket goes under the runtime folder: one of the test's own.
    launcherEnvironment.insert(QStringLiteral("XDG_RUNTIME_DIR"), testing::temporaryFolder());
    launcher.setProcessEnvironment(launcherEnvironment);
    // The bus daemon it starts outlives a launcher that is killed: it must not hold the test's output
    // open, or the test's runner waits for it long after the test has ended.
    launcher.setStandardOutputFile(QProcess::nullDevice());
    launcher.setStandardErrorFile(QProcess::nullDevice());
    launcher.start(launcherPath, {QStringLiteral("--launch-immediately"), QStringLiteral("--a11y=1")});
    // Stopped on every way out of the test, a failed assertion included, so it takes its bus down.
    const std::shared_ptr<void> stopLauncher(nullptr, [&launcher](void*) { stop(launcher); });
    const QString driverName = QStringLiteral("e2e-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString accessibilityAddress;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(session.address, driverName);
        accessibilityAddress = waitFor<std::optional<QString>>([&bus]() -> std::optional<QString> {
                                   QDBusMessage get = QDBusMessage::createMethodCall(
                                       QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus"),
                                       QStringLiteral("GetAddress"));
                                   const QDBusMessage reply = bus.call(get, QDBus::Block, 2000);
                                   if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
                                       return std::nullopt;
                                   return reply.arguments().first().toString();
                               }).value_or(QString());
    }
    QDBusConnection::disconnectFromBus(driverName);
    ASSERT_FALSE(accessibilityAddress.isEmpty()) << "at-spi-bus-launcher gave no accessibility bus";

    // The program in a home of its own, reading the fixture's power supplies.
    const QString home = testing::temporaryFolder();
    QProcessEnvironment environment = base;
    for (const auto& [variable, folder] : {std::pair{"HOME", "home"}, std::pair{"XDG_CONFIG_HOME", "config"},
                                          std::pair{"XDG_DATA_HOME", "data"}, std::pair{"XDG_CACHE_HOME", "cache"},
                                          std::pair{"XDG_STATE_HOME", "state"}, std::pair{"XDG_RUNTIME_DIR", "runtime"}}) {
        const QString path = home + QLatin1Char('/') + QLatin1String(folder);
        ASSERT_TRUE(QDir().mkpath(path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment.insert(QString::fromLatin1(variable), path);
    }
    environment.insert(QString::fromLatin1(platform::Power::sysRootVariable),
                       testing::powerSupplyFixtures() + QStringLiteral("/laptop-discharging-energy-units"));
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("TALVORN_SHOTS_DIR"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.setStandardOutputFile(QProcess::nullDevice());
    program.start(QStringLiteral(TALVORN_PROGRAM), {});
    ASSERT_TRUE(program.waitForStarted(10'000));
    const std::shared_ptr<void> stopProgram(nullptr, [&program](void*) { stop(program); });

    AccessibilityBus accessibility(accessibilityAddress);
    ASSERT_TRUE(accessibility.isConnected());
    const auto button = [&accessibility](const QString& title) {
        return accessibility.find([&title](const QString& name, const QString& role) {
            return name == title && role.contains(QStringLiteral("button"));
        });
    };
    const std::optional<Node> batteryRow = waitFor<std::optional<Node>>([&] { return button(QStringLiteral("Battery")); }, 60'000);
    ASSERT_TRUE(batteryRow.has_value()) << "the main window's sidebar lists Battery";
    ASSERT_TRUE(accessibility.press(*batteryRow));
    const std::optional<Node> turnOn = waitFor<std::optional<Node>>([&] { return button(QStringLiteral("Turn On")); });
    ASSERT_TRUE(turnOn.has_value()) << "the Battery page offers to switch monitoring on";
    ASSERT_TRUE(accessibility.press(*turnOn));

    // The badge is part of the sidebar's Battery row.
    const QRegularExpression charge(QStringLiteral("^\\d+%$"));
    const std::optional<Node> badge = waitFor<std::optional<Node>>([&] {
        const std::optional<Node> row = button(QStringLiteral("Battery"));
        return row ? accessibility.find([&charge](const QString& name, const QString&) { return charge.match(name).hasMatch(); }, row)
                   : std::nullopt;
    });
    ASSERT_TRUE(badge.has_value()) << "the sidebar's Battery row shows a charge";
    EXPECT_EQ(accessibility.name(*badge), QStringLiteral("82%")) << "the fixture's battery is at 82 %";
    EXPECT_TRUE(waitFor<bool>([&] { return button(QStringLiteral("Refresh")).has_value(); }))
        << "the page shows the reading's hero";

    stop(program);
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "the program quits on SIGTERM through its quit routine";
}

} // namespace
} // namespace talvorn
