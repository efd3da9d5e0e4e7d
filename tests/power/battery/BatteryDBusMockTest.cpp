// The battery's bus backends against python3-dbusmock's UPower, BlueZ and notification daemon, each on
// a private bus of the test's own: services that behave like the real daemons, not like our own idea
// of them.

#include "TALVORN/statistics/core/StatisticsNotificationService.h"
#include "platform/notifications/NotificationsDBus.h"
#include "TALVORN/power/battery/AsyncBatteryReader.h"
#include "TALVORN/power/pages/BatteryPageV2.h"
#include "TALVORN/vocabulary/ModuleDirectory.h"
#include "TALVORN/vocabulary/Navigation.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/power/BatteryUPowerClient.h"
#include "platform/power/BluetoothBatteriesBlueZ.h"
#include "platform/power/PowerHub.h"
#include "platform/power/PowerHubFeedLinux.h"
#include "platform/power/PowerSourceLinux.h"
#include "tests/power/keepawake/PowerTestFixture.h"
#include "shared/BatteryReadCoordinator.h"
#include "shared/BatterySysfsReader.h"
#include "tests/power/battery/BatteryTestSupport.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QCoreApplication>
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
#include <QStandardPaths>
#include <QThread>
#include <QUuid>
#include <csignal>
#include <gtest/gtest.h>
#include <optional>

namespace talvorn {
namespace {

const QString mockInterface = QStringLiteral("org.freedesktop.DBus.Mock");

// The first Python 3 that can import dbusmock: the system's own comes first, since a user's
// interpreter (pyenv, a virtualenv) usually lacks the Debian package.
QString pythonWithDBusMock() {
    QStringList candidates{QStringLiteral("/usr/bin/python3")};
    if (const QString onPath = QStandardPaths::findExecutable(QStringLiteral("python3")); !onPath.isEmpty())
        candidates.append(onPath);
    for (const QString& python : candidates) {
        if (!QFileInfo(python).isExecutable())
            continue;
        QProcess probe;
        probe.start(python, {QStringLiteral("-c"), QStringLiteral("import dbusmock")});
        if (probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
            return python;
    }
    return {};
}

// Turns the event loop until `done` holds or `milliseconds` passed; the mock is a Python process that
// a loaded machine may start slowly.
bool waitFor(const std::function<bool()>& done, int milliseconds = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return done();
}

// The D-Bus value inside `value`, unwrapped from a QDBusVariant.
QVariant unwrapped(const QVariant& value) {
    return value.canConvert<QDBusVariant>() ? value.value<QDBusVariant>().variant() : value;
}

// A private bus with one dbusmock template on it, claimed under the template's own name; the system
// templates are put on the private bus with --session.
class BatteryDBusMockTest : public ::testing::Test {
protected:
    void TearDown() override {
        stopMock();
        if (m_connected)
            QDBusConnection::disconnectFromBus(m_connectionName);
    }

    // Starts `templateName` with its JSON `parameters` and waits until `service` is on the bus.
    // Answers false (with the test skipped or failed) when that cannot happen.
    bool startMock(const QString& templateName, const QString& service, const QString& parameters = {}) {
        m_python = pythonWithDBusMock();
        if (m_python.isEmpty()) {
            skipOrFail("python3-dbusmock is not installed; scripts/install-deps installs it.");
            return false;
        }
        if (m_bus.address.isEmpty()) {
            skipOrFail("dbus-daemon is not installed or did not start; scripts/install-deps installs it.");
            return false;
        }
        m_connectionName = QStringLiteral("dbusmock-driver-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        m_connected = true;
        m_service = service;
        QStringList arguments{QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--session"),
                              QStringLiteral("--template"), templateName};
        if (!parameters.isEmpty())
            arguments << QStringLiteral("--parameters") << parameters;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.address);
        m_mock.setProcessEnvironment(environment);
        // The mock logs every call on standard output; an unread pipe would stall it once full.
        m_mock.setStandardOutputFile(QProcess::nullDevice());
        m_mock.start(m_python, arguments);
        const bool registered = waitFor([this] { return serviceRegistered() || m_mock.state() == QProcess::NotRunning; }) &&
                                serviceRegistered();
        EXPECT_TRUE(registered) << "dbusmock's " << templateName.toStdString() << " template did not claim "
                                << service.toStdString() << ": " << m_mock.readAllStandardError().toStdString();
        return registered;
    }

    void stopMock() {
        if (m_mock.state() == QProcess::NotRunning)
            return;
        m_mock.terminate();
        if (!m_mock.waitForFinished(10000)) {
            m_mock.kill();
            m_mock.waitForFinished(10000);
        }
    }

    bool serviceRegistered() const {
        const QDBusConnection bus = connection();
        return bus.isConnected() && bus.interface()->isServiceRegistered(m_service).value();
    }

    QDBusConnection connection() const { return QDBusConnection::connectToBus(m_bus.address, m_connectionName); }

    // Calls the mock, failing the test with the mock's error when it refuses.
    QList<QVariant> call(const QString& path, const QString& interface, const QString& method,
                         const QVariantList& arguments = {}) const {
        QDBusMessage message = QDBusMessage::createMethodCall(m_service, path, interface, method);
        message.setArguments(arguments);
        const QDBusMessage reply = connection().call(message, QDBus::Block, 20000);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage)
            << method.toStdString() << " on " << path.toStdString() << ": " << reply.errorMessage().toStdString();
        return reply.arguments();
    }

    testing::PrivateSessionBus m_bus;
    QProcess m_mock;

private:
    void skipOrFail(const char* reason) { TALVORN_SKIP_UNLESS_REQUIRED(reason); }

    QString m_python;
    QString m_service;
    QString m_connectionName;
    bool m_connected = false;
};

// A sysfs root whose power-supply class is there but lists nothing, as in a sandbox.
QString emptyPowerSupplyRoot() {
    const QString root = testing::temporaryFolder();
    EXPECT_TRUE(QDir(root).mkpath(QStringLiteral("sys/class/power_supply")));
    return root;
}

const QString upowerPath = QStringLiteral("/org/freedesktop/UPower");

// Keep-awake on a power hub fed from the bus at `bus` (UPower and logind as the test runs them), the
// supply folder read under `sysRoot`, switched on and set to end its sessions on battery.
struct AwakeOnUPower {
    AwakeOnUPower(const QString& bus, const QString& sysRoot)
        : hub(std::make_shared<platform::PowerHub>(
              std::make_unique<platform::PowerHubFeedLinux>(platform::PowerBuses{bus, bus}, sysRoot),
              &platform::PowerHubFeedLinux::wallOffset)) {
        fakes.power.subscribe(hub);
        fakes.power.source = std::make_unique<platform::PowerSourceLinux>(hub, sysRoot);
        controller = std::make_unique<KeepAwakeController>(KeepAwakeController::Dependencies{
            KeepAwakeSettings(fakes.defaults), fakes.power, std::make_unique<testing::RecordingShortcutRegistry>(),
            nullptr, nullptr, [] { return std::make_unique<testing::ScriptedWatcher>(); }, {}});
        controller->setEnabled(true);
        controller->setPreferenceFlag(KeepAwakeController::PreferenceFlag::stopOnBattery, true);
    }

    testing::PowerFakes fakes;
    std::shared_ptr<platform::PowerHub> hub;
    std::unique_ptr<KeepAwakeController> controller;
};

TEST_F(BatteryDBusMockTest, UPowerDischargingBatteryGivesTimeToEmptyAndStandsInForAnEmptyClass) {
    if (!startMock(QStringLiteral("upower"), QStringLiteral("org.freedesktop.UPower"), QStringLiteral(R"({"OnBattery": true})")))
        return;
    // The aggregate display device says something else: the reading must come from the battery itself.
    call(upowerPath, mockInterface, QStringLiteral("SetupDisplayDevice"),
         {2u, 1u, 99.0, 99.0, 100.0, 5.0, qlonglong(0), qlonglong(60), true, QStringLiteral("battery-full"), 1u});
    const QList<QVariant> added = call(upowerPath, mockInterface, QStringLiteral("AddDischargingBattery"),
                                       {QStringLiteral("mock_BAT"), QStringLiteral("Mock Battery"), 30.0, qlonglong(1200)});
    ASSERT_EQ(added.size(), 1);
    const QString batteryPath = added.first().toString();

    const platform::BatteryUPowerClient client(m_bus.address);
    const auto facts = client.read();
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->onBattery, true);
    EXPECT_TRUE(facts->hasBattery);
    EXPECT_EQ(facts->state, 2);
    EXPECT_EQ(facts->percentage, 30.0);
    EXPECT_EQ(facts->timeToEmptySeconds, 1200);
    EXPECT_FALSE(facts->timeToFullSeconds) << "UPower's 0 means unknown";

    const BatterySysfsReader reader(emptyPowerSupplyRoot());
    const BatterySnapshot snapshot = reader.read(facts);
    EXPECT_EQ(snapshot.sourceName, QStringLiteral("UPower")) << "the mock gives no native path";
    EXPECT_EQ(snapshot.percentage, 30);
    EXPECT_EQ(snapshot.isPresent, true);
    EXPECT_EQ(snapshot.isCharging, false);
    EXPECT_EQ(snapshot.isExternalPower, false);
    EXPECT_EQ(snapshot.minutesRemaining, 20);

    // A later reading asks the daemon again rather than keeping the first answer.
    call(upowerPath, mockInterface, QStringLiteral("SetDeviceProperties"),
         {QVariant::fromValue(QDBusObjectPath(batteryPath)),
          QVariantMap{{QStringLiteral("Percentage"), 14.0}, {QStringLiteral("TimeToEmpty"), qlonglong(540)}}});
    const auto later = client.read();
    ASSERT_TRUE(later);
    EXPECT_EQ(later->percentage, 14.0);
    EXPECT_EQ(reader.read(later).minutesRemaining, 9);

    stopMock();
    EXPECT_EQ(client.read(), std::nullopt) << "no UPower on the bus any more";
}

TEST_F(BatteryDBusMockTest, UPowerChargingBatteryGivesTimeToFull) {
    if (!startMock(QStringLiteral("upower"), QStringLiteral("org.freedesktop.UPower"), QStringLiteral(R"({"OnBattery": false})")))
        return;
    const platform::BatteryUPowerClient client(m_bus.address);
    const BatterySysfsReader reader(emptyPowerSupplyRoot());

    // Before any battery: an empty class and a daemon on AC power are a desktop.
    const auto none = client.read();
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->hasBattery);
    const BatterySnapshot desktop = reader.read(none);
    EXPECT_EQ(desktop.isPresent, false);
    EXPECT_EQ(desktop.isExternalPower, true);
    EXPECT_EQ(desktop.statusText(), QStringLiteral("No battery detected"));

    call(upowerPath, mockInterface, QStringLiteral("AddAC"), {QStringLiteral("mock_AC"), QStringLiteral("Mock AC")});
    call(upowerPath, mockInterface, QStringLiteral("AddChargingBattery"),
         {QStringLiteral("mock_BAT"), QStringLiteral("Mock Battery"), 60.0, qlonglong(3000)});
    const auto facts = client.read();
    ASSERT_TRUE(facts);
    EXPECT_TRUE(facts->hasBattery) << "the adapter, listed first, is not the battery";
    EXPECT_EQ(facts->state, 1);
    EXPECT_EQ(facts->timeToFullSeconds, 3000);
    EXPECT_FALSE(facts->timeToEmptySeconds);

    const BatterySnapshot snapshot = reader.read(facts);
    EXPECT_EQ(snapshot.percentage, 60);
    EXPECT_EQ(snapshot.isCharging, true);
    EXPECT_EQ(snapshot.isExternalPower, true);
    EXPECT_EQ(snapshot.minutesRemaining, 50);
}

// The power hub and keep-awake against UPower: the safety check on an unplug reads the unplugged
// state, and plugging back in ends nothing.
TEST_F(BatteryDBusMockTest, UnpluggingEndsAKeepAwakeSessionSetToEndOnBatteryOnThatSignal) {
    if (!startMock(QStringLiteral("upower"), QStringLiteral("org.freedesktop.UPower"), QStringLiteral(R"({"OnBattery": false})")))
        return;
    AwakeOnUPower awake(m_bus.address, QStringLiteral("/nonexistent"));
    const std::shared_ptr<platform::PowerHub>& hub = awake.hub;
    KeepAwakeController& controller = *awake.controller;
    ASSERT_TRUE(waitFor([&] { return hub->upowerReading().has_value(); })) << "UPower's first answer";
    ASSERT_TRUE(controller.startSession(KeepAwakeLength::indefinitely()));

    // What the sessions were right after each event keep-awake handled, and whether the hub had the
    // unplug by then. On a loaded machine an event from before the unplug (the first reading's own
    // change) can still be in the queue; the unplug's event is the first handled on battery.
    QList<qsizetype> sessionsAfterEvents;
    std::optional<qsizetype> sessionsAfterUnplug;
    QObject::connect(&controller, &KeepAwakeController::environmentEventHandled, &controller, [&] {
        sessionsAfterEvents.append(controller.sessions().size());
        const auto reading = hub->upowerReading();
        if (!sessionsAfterUnplug && reading && reading->isExternalPower == false)
            sessionsAfterUnplug = controller.sessions().size();
    });
    const auto setOnBattery = [&](bool onBattery) {
        call(upowerPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
             {QStringLiteral("org.freedesktop.UPower"), QStringLiteral("OnBattery"),
              QVariant::fromValue(QDBusVariant(onBattery))});
    };

    setOnBattery(true);
    ASSERT_TRUE(waitFor([&] { return sessionsAfterUnplug.has_value(); }));
    EXPECT_EQ(*sessionsAfterUnplug, 0) << "the unplug itself ended the session";
    EXPECT_EQ(controller.message(), QStringLiteral("Keep Awake requires external power with your current safety settings."));

    setOnBattery(false);
    ASSERT_TRUE(waitFor([&] { return hub->upowerReading()->isExternalPower == true; }));
    ASSERT_TRUE(controller.startSession(KeepAwakeLength::indefinitely())) << "on mains power again";
    const qsizetype handled = sessionsAfterEvents.size();
    call(upowerPath, mockInterface, QStringLiteral("SetDeviceProperties"),
         {QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/freedesktop/UPower/devices/DisplayDevice"))),
          QVariantMap{{QStringLiteral("Percentage"), 55.0}}});
    ASSERT_TRUE(waitFor([&] { return sessionsAfterEvents.size() > handled; }));
    EXPECT_EQ(controller.sessions().size(), 1) << "a change while plugged in ends nothing";
}

// UPower restarts (an update, a crash) and comes back saying the machine runs on battery: the power
// hub follows the daemon's name, so the session that ends on battery ends within two seconds.
TEST_F(BatteryDBusMockTest, AUPowerThatRestartsOnBatteryEndsASessionSetToEndOnBattery) {
    if (!startMock(QStringLiteral("upower"), QStringLiteral("org.freedesktop.UPower"), QStringLiteral(R"({"OnBattery": false})")))
        return;
    // The supply folder has an adapter plugged in, so while UPower is away nothing reads as on battery.
    const QString root = emptyPowerSupplyRoot();
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("sys/class/power_supply/AC")));
    for (const auto& [name, value] : {std::pair{"type", "Mains\n"}, std::pair{"online", "1\n"}}) {
        QFile file(root + QStringLiteral("/sys/class/power_supply/AC/") + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(value);
    }
    AwakeOnUPower awake(m_bus.address, root);
    const std::shared_ptr<platform::PowerHub>& hub = awake.hub;
    KeepAwakeController& controller = *awake.controller;
    ASSERT_TRUE(waitFor([&] { return hub->upowerReading().has_value(); })) << "UPower's first answer";
    ASSERT_TRUE(controller.startSession(KeepAwakeLength::indefinitely()));

    stopMock();
    ASSERT_TRUE(waitFor([&] { return !hub->upowerReading().has_value(); }))
        << "the values of a UPower that left the bus are dropped";
    testing::pumpEvents();
    EXPECT_EQ(controller.sessions().size(), 1) << "the adapter in the supply folder stands in for UPower";

    ASSERT_TRUE(startMock(QStringLiteral("upower"), QStringLiteral("org.freedesktop.UPower"),
                          QStringLiteral(R"({"OnBattery": true})")));
    QElapsedTimer sinceBack;
    sinceBack.start();
    ASSERT_TRUE(waitFor([&] { return controller.sessions().isEmpty(); }, 10000))
        << "the session outlived UPower's restart on battery";
    EXPECT_LT(sinceBack.elapsed(), 2000) << "the session ended only after " << sinceBack.elapsed() << " ms";
    EXPECT_EQ(controller.message(), QStringLiteral("Keep Awake requires external power with your current safety settings."));
}

// UPower stops answering (the daemon hangs): asking for a reading returns at once and the event loop
// keeps turning while the read waits out its bounded calls.
TEST_F(BatteryDBusMockTest, AStalledUPowerNeverHoldsUpTheMainThread) {
    if (!startMock(QStringLiteral("upower"), QStringLiteral("org.freedesktop.UPower"), QStringLiteral(R"({"OnBattery": true})")))
        return;
    call(upowerPath, mockInterface, QStringLiteral("AddDischargingBattery"),
         {QStringLiteral("mock_BAT"), QStringLiteral("Mock Battery"), 42.0, qlonglong(1200)});
    auto client = std::make_shared<platform::BatteryUPowerClient>(m_bus.address);
    const auto reader = std::make_shared<BatterySysfsReader>(emptyPowerSupplyRoot());
    const auto coordinator = std::make_shared<BatteryReadCoordinator>(
        [client, reader] { return reader->read(client->read()); }, [] { return 0.0; });
    AsyncBatteryReader pageReader(coordinator);
    QList<BatterySnapshot> arrived;
    QObject::connect(&pageReader, &AsyncBatteryReader::readingArrived, &pageReader,
                     [&arrived](const BatterySnapshot& snapshot) { arrived.append(snapshot); });

    ASSERT_EQ(::kill(pid_t(m_mock.processId()), SIGSTOP), 0);
    QElapsedTimer asked;
    asked.start();
    pageReader.request(0);
    pageReader.request(0);
    pageReader.request(0);
    EXPECT_LT(asked.elapsed(), 100) << "asking never waits for the daemon";
    EXPECT_TRUE(pageReader.isReading());
    // The loop turns in small steps the whole time the read is stalled.
    qint64 longestTurn = 0;
    QElapsedTimer turn;
    turn.start();
    const bool answered = waitFor([&] {
        longestTurn = std::max(longestTurn, turn.restart());
        return arrived.size() >= 2;
    }, 30000);
    ::kill(pid_t(m_mock.processId()), SIGCONT);
    ASSERT_TRUE(answered) << "a stalled read ends when its calls time out, then the queued one runs";
    EXPECT_LT(longestTurn, 500) << "the event loop was never held up";
    EXPECT_EQ(arrived.size(), 2) << "three requests during one read are one more read";
}

// The modules as the Battery page sees them: battery monitoring on, nothing else.
class BatteryOnlyModules final : public ModuleDirectory {
public:
    BatteryOnlyModules() {
        ModuleState battery;
        battery.module = TalvornModule::battery;
        battery.isEnabled = true;
        m_states.append(battery);
    }
    const QList<ModuleState>& moduleStates() const override { return m_states; }
    std::optional<ModuleState> moduleState(TalvornModule module) const override {
        for (const ModuleState& state : m_states)
            if (state.module == module)
                return state;
        return std::nullopt;
    }
    void setModuleEnabled(TalvornModule, bool) override {}
    void restartModule(TalvornModule) override {}

private:
    QList<ModuleState> m_states;
};

// A main window that stays on the Battery page.
class StillNavigation final : public Navigation {
public:
    TalvornDestination destination() const override { return TalvornDestination::battery; }
    std::optional<TalvornModule> module() const override { return TalvornModule::battery; }
    std::optional<PageSection> section() const override { return std::nullopt; }
    const std::optional<QString>& requestedSheet() const override { return m_sheet; }
    void setDestination(TalvornDestination) override {}
    void setModule(std::optional<TalvornModule>) override {}
    void setSection(std::optional<PageSection>) override {}
    void setRequestedSheet(std::optional<QString>) override {}
    void showDestination(TalvornDestination, std::optional<TalvornModule>) override {}
    void showSection(PageSection) override {}

private:
    std::optional<QString> m_sheet;
};

// The Battery page over the real UPower client: while the daemon hangs, refreshing, the page's own
// timer and closing the page never wait for it.
TEST_F(BatteryDBusMockTest, TheBatteryPageNeverWaitsOnAStalledUPower) {
    if (!startMock(QStringLiteral("upower"), QStringLiteral("org.freedesktop.UPower"), QStringLiteral(R"({"OnBattery": true})")))
        return;
    call(upowerPath, mockInterface, QStringLiteral("AddDischargingBattery"),
         {QStringLiteral("mock_BAT"), QStringLiteral("Mock Battery"), 42.0, qlonglong(1200)});
    auto client = std::make_shared<platform::BatteryUPowerClient>(m_bus.address);
    const auto reader = std::make_shared<BatterySysfsReader>(emptyPowerSupplyRoot());
    const auto coordinator = std::make_shared<BatteryReadCoordinator>(
        [client, reader] { return reader->read(client->read()); }, [] { return 0.0; });
    BatteryOnlyModules modules;
    StillNavigation navigation;
    platform::FakeDefaults defaults;
    PowerPageDependencies dependencies{modules, navigation, defaults};
    dependencies.batteryReadings = coordinator;
    auto page = std::make_unique<BatteryPageV2>(dependencies);
    page->resize(900, 900);
    page->show();
    ASSERT_TRUE(waitFor([&] { return page->snapshot().has_value(); })) << "the first reading arrives";
    EXPECT_EQ(page->snapshot()->percentage, 42);
    auto* refresh = page->findChild<QAbstractButton*>(QStringLiteral("refreshButton"));
    ASSERT_NE(refresh, nullptr);

    ASSERT_EQ(::kill(pid_t(m_mock.processId()), SIGSTOP), 0);
    QElapsedTimer clicked;
    clicked.start();
    refresh->click();
    EXPECT_LT(clicked.elapsed(), 100) << "Refresh asks and returns";
    EXPECT_TRUE(page->isReading());
    // Long enough for the page's own timer to ask again while the read hangs.
    qint64 longestTurn = 0;
    QElapsedTimer turn;
    turn.start();
    waitFor([&] {
        longestTurn = std::max(longestTurn, turn.restart());
        return false;
    }, (BatteryPageV2::readingSeconds + 1) * 1000);
    EXPECT_LT(longestTurn, 500) << "the event loop was never held up";
    // With a read under way, the page goes.
    page->refresh(0);
    ASSERT_TRUE(page->isReading());
    QElapsedTimer closed;
    closed.start();
    page.reset();
    EXPECT_LT(closed.elapsed(), 200) << "closing the page does not wait for the hung read";
    ::kill(pid_t(m_mock.processId()), SIGCONT);
}

TEST_F(BatteryDBusMockTest, BlueZLevelsAreMatchedToTheirDevicesByAddress) {
    if (!startMock(QStringLiteral("bluez5"), QStringLiteral("org.bluez")))
        return;
    const QString bluezMock = QStringLiteral("org.bluez.Mock");
    call(QStringLiteral("/"), bluezMock, QStringLiteral("AddAdapter"), {QStringLiteral("hci0"), QStringLiteral("talvorn-test")});
    const QString mouse = QStringLiteral("11:22:33:44:55:01");
    const QString keyboard = QStringLiteral("11:22:33:44:55:02");
    call(QStringLiteral("/"), bluezMock, QStringLiteral("AddDevice"), {QStringLiteral("hci0"), mouse, QStringLiteral("Mouse")});
    const QList<QVariant> added =
        call(QStringLiteral("/"), bluezMock, QStringLiteral("AddDevice"), {QStringLiteral("hci0"), keyboard, QStringLiteral("Keyboard")});
    ASSERT_EQ(added.size(), 1);
    const QString keyboardPath = added.first().toString();
    call(QStringLiteral("/"), bluezMock, QStringLiteral("ConnectDevice"), {QStringLiteral("hci0"), mouse});
    call(QStringLiteral("/"), bluezMock, QStringLiteral("ConnectDevice"), {QStringLiteral("hci0"), keyboard});
    // Only the second device reports a level, so a reading that pairs levels by position fails.
    call(keyboardPath, mockInterface, QStringLiteral("AddProperty"),
         {QStringLiteral("org.bluez.Battery1"), QStringLiteral("Percentage"), QVariant::fromValue(QDBusVariant(QVariant::fromValue(uchar(57))))});

    platform::BluetoothBatteriesBlueZ bluetooth(m_bus.address);
    const auto byAddress = [&bluetooth] {
        auto pending = bluetooth.devices();
        EXPECT_TRUE(waitFor([&pending] { return pending.isFinished(); }));
        QMap<QString, platform::BluetoothBatteryDevice> devices;
        for (const platform::BluetoothBatteryDevice& device : pending.result())
            devices.insert(device.address, device);
        return devices;
    };
    const auto devices = byAddress();
    ASSERT_EQ(devices.size(), 2);
    EXPECT_EQ(devices.value(keyboard), (platform::BluetoothBatteryDevice{keyboard, QStringLiteral("Keyboard"), true, 57}));
    EXPECT_EQ(devices.value(mouse), (platform::BluetoothBatteryDevice{mouse, QStringLiteral("Mouse"), true, std::nullopt}));

    call(keyboardPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
         {QStringLiteral("org.bluez.Battery1"), QStringLiteral("Percentage"), QVariant::fromValue(QDBusVariant(QVariant::fromValue(uchar(8))))});
    call(QStringLiteral("/"), bluezMock, QStringLiteral("DisconnectDevice"), {QStringLiteral("hci0"), mouse});
    const auto later = byAddress();
    EXPECT_EQ(later.value(keyboard).percentage, 8);
    EXPECT_FALSE(later.value(mouse).connected);
}

// The arguments of every Notify call the mock logged, oldest first.
QList<QVariantList> notifyCalls(const QList<QVariant>& reply) {
    QList<QVariantList> calls;
    if (reply.isEmpty() || !reply.first().canConvert<QDBusArgument>())
        return calls;
    const QDBusArgument log = reply.first().value<QDBusArgument>();
    log.beginArray();
    while (!log.atEnd()) {
        quint64 timestamp = 0;
        QVariantList arguments;
        log.beginStructure();
        log >> timestamp >> arguments;
        log.endStructure();
        for (QVariant& argument : arguments)
            argument = unwrapped(argument);
        calls.append(arguments);
    }
    log.endArray();
    return calls;
}

QVariantMap hintsOf(const QVariantList& notify) {
    QVariantMap hints;
    if (notify.size() < 7)
        return hints;
    if (notify[6].canConvert<QDBusArgument>())
        notify[6].value<QDBusArgument>() >> hints;
    else
        hints = notify[6].toMap();
    for (QVariant& value : hints)
        value = unwrapped(value);
    return hints;
}

TEST_F(BatteryDBusMockTest, BatteryAlertsArePostedAtLowUrgencyWhileTheDaemonAnswers) {
    if (!startMock(QStringLiteral("notification_daemon"), QStringLiteral("org.freedesktop.Notifications")))
        return;
    platform::NotificationsDBus notifications(m_bus.address);
    StatisticsNotificationService service(QStringLiteral("battery"), notifications);
    const auto permission = [&service] {
        auto pending = service.requestPermission(false);
        using Result = decltype(pending.result());
        EXPECT_TRUE(waitFor([&pending] { return pending.isFinished(); }));
        return pending.isFinished() ? pending.result()
                                    : Result(std::unexpected(StatisticsNotificationError{QStringLiteral("No answer came.")}));
    };
    EXPECT_EQ(permission(), StatisticsNotificationPermission::allowed);

    const StatisticsAlertEvent event{QUuid::createUuid(), QStringLiteral("battery.low"), QDateTime::currentDateTimeUtc(),
                                     QStringLiteral("Battery Running Low"), QStringLiteral("Battery charge is at or below 20%.")};
    auto delivered = service.deliver(event);
    ASSERT_TRUE(waitFor([&delivered] { return delivered.isFinished(); }));
    EXPECT_TRUE(delivered.result().has_value());
    // A notification that is not passive carries no urgency, so the low one above is the alert's own.
    bool loudPosted = false;
    notifications.post(platform::NotificationRequest{QStringLiteral("Loud"), QStringLiteral("Body"), QStringLiteral("loud"), false},
                       [&loudPosted](platform::Notifications::Outcome) { loudPosted = true; });
    ASSERT_TRUE(waitFor([&loudPosted] { return loudPosted; }));

    const QList<QVariantList> calls = notifyCalls(call(QStringLiteral("/org/freedesktop/Notifications"), mockInterface,
                                                       QStringLiteral("GetMethodCalls"), {QStringLiteral("Notify")}));
    ASSERT_EQ(calls.size(), 2);
    ASSERT_EQ(calls[0].size(), 8);
    EXPECT_EQ(calls[0][3].toString(), event.title);
    EXPECT_EQ(calls[0][4].toString(), event.message);
    const QVariantMap hints = hintsOf(calls[0]);
    ASSERT_TRUE(hints.contains(QStringLiteral("urgency")));
    EXPECT_EQ(hints.value(QStringLiteral("urgency")).typeId(), QMetaType::UChar) << "urgency is a byte";
    EXPECT_EQ(hints.value(QStringLiteral("urgency")).toInt(), 0);
    EXPECT_FALSE(hintsOf(calls[1]).contains(QStringLiteral("urgency")));

    stopMock();
    ASSERT_TRUE(waitFor([this] { return !serviceRegistered(); }));
    EXPECT_EQ(permission(), StatisticsNotificationPermission::unchecked);
}

} // namespace
} // namespace talvorn
