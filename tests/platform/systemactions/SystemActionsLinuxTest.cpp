#include "platform/systemactions/SystemActionsLinux.h"

#include "platform/testing/FakeAppearance.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestSupport.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace {

using DBusInterfaces = QMap<QString, QVariantMap>;
using DBusObjects = QMap<QDBusObjectPath, DBusInterfaces>;

} // namespace

Q_DECLARE_METATYPE(DBusInterfaces)
Q_DECLARE_METATYPE(DBusObjects)

namespace talvorn::platform {
namespace {

class Login1SessionStandIn final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Session")
public:
    int locks = 0;
public Q_SLOTS:
    void Lock() { ++locks; }
};

class Login1ManagerStandIn final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    QStringList calls;
public Q_SLOTS:
    void Suspend(bool interactive) { calls.append(QStringLiteral("Suspend %1").arg(interactive)); }
    void Reboot(bool interactive) { calls.append(QStringLiteral("Reboot %1").arg(interactive)); }
    void PowerOff(bool interactive) { calls.append(QStringLiteral("PowerOff %1").arg(interactive)); }
};

class Login1TerminatingSessionStandIn final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Session")
public:
    int terminations = 0;
public Q_SLOTS:
    void Terminate() { ++terminations; }
};

class ScreenSaverStandIn final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    int locks = 0;
    QList<bool> activations;
public Q_SLOTS:
    void Lock() { ++locks; }
    bool SetActive(bool active) {
        activations.append(active);
        return true;
    }
};

class UDisksManagerStandIn final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.DBus.ObjectManager")
public:
    DBusObjects objects;
public Q_SLOTS:
    DBusObjects GetManagedObjects() { return objects; }
};

class UDisksFilesystemStandIn final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.UDisks2.Filesystem")
public:
    bool busy = false;
    int unmounts = 0;
    QVariantMap lastOptions;
public Q_SLOTS:
    void Unmount(const QVariantMap& options) {
        ++unmounts;
        lastOptions = options;
        if (busy)
            sendErrorReply(QStringLiteral("org.freedesktop.UDisks2.Error.DeviceBusy"), QStringLiteral("target is busy"));
    }
};

class UDisksDriveStandIn final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.UDisks2.Drive")
public:
    int ejects = 0;
    int powerOffs = 0;
public Q_SLOTS:
    void Eject(const QVariantMap&) { ++ejects; }
    void PowerOff(const QVariantMap&) { ++powerOffs; }
};

struct Outcome {
    std::optional<std::expected<void, PlatformError>> value;
    SystemActions::Done done() {
        return [this](std::expected<void, PlatformError> outcome) { value = std::move(outcome); };
    }
};

class SystemActionsLinuxTest : public ::testing::Test {
protected:
    void SetUp() override {
        qDBusRegisterMetaType<DBusInterfaces>();
        qDBusRegisterMetaType<DBusObjects>();
        // The stand-in sends mount points as the disk service does: arrays of byte strings.
        qDBusRegisterMetaType<QByteArrayList>();
        if (bus.address.isEmpty())
            TALVORN_SKIP_UNLESS_REQUIRED("dbus-daemon is not installed or did not start; scripts/install-deps installs it.");
        server = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(bus.address, QStringLiteral("system-stand-ins")));
        ASSERT_TRUE(server->isConnected());
    }
    void TearDown() override {
        actions.reset();
        server.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("system-stand-ins"));
    }

    SystemActionsLinux& make(SystemActionsLinux::Dependencies dependencies = {}) {
        // Both of the session's buses are the test's own.
        dependencies.systemBus = bus.address;
        dependencies.sessionBus = bus.address;
        if (!dependencies.later)
            dependencies.later = [](std::chrono::milliseconds, std::function<void()> task) { task(); };
        actions = std::make_unique<SystemActionsLinux>(std::move(dependencies));
        return *actions;
    }

    void registerAt(const QString& path, QObject* object) {
        ASSERT_TRUE(server->registerObject(path, object, QDBusConnection::ExportAllSlots));
    }

    static void wait(const Outcome& outcome) { ASSERT_TRUE(testing::waitUntil([&] { return outcome.value.has_value(); })); }

    testing::PrivateSessionBus bus;
    std::unique_ptr<QDBusConnection> server;
    std::unique_ptr<SystemActionsLinux> actions;
};

TEST_F(SystemActionsLinuxTest, LockAsksLogindAndFallsBackToTheScreenSaverService) {
    ScreenSaverStandIn screenSaver;
    registerAt(QStringLiteral("/org/freedesktop/ScreenSaver"), &screenSaver);
    ASSERT_TRUE(server->registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
    SystemActionsLinux& backend = make();

    // No login manager on this bus: the screen saver service locks.
    Outcome first;
    backend.run(SystemAction::lockScreen, first.done());
    wait(first);
    EXPECT_OK(*first.value);
    EXPECT_EQ(screenSaver.locks, 1);

    Login1SessionStandIn session;
    registerAt(QStringLiteral("/org/freedesktop/login1/session/auto"), &session);
    ASSERT_TRUE(server->registerService(QStringLiteral("org.freedesktop.login1")));
    Outcome second;
    backend.run(SystemAction::lockScreen, second.done());
    wait(second);
    EXPECT_OK(*second.value);
    EXPECT_EQ(session.locks, 1);
    EXPECT_EQ(screenSaver.locks, 1) << "logind answered, so the screen saver is not asked";

    Outcome activated;
    backend.run(SystemAction::screenSaver, activated.done());
    wait(activated);
    EXPECT_OK(*activated.value);
    EXPECT_EQ(screenSaver.activations, QList<bool>{true});
}

TEST_F(SystemActionsLinuxTest, WithNobodyToAskLockAndScreenSaverSaySo) {
    SystemActionsLinux& backend = make();
    for (const SystemAction action : {SystemAction::lockScreen, SystemAction::screenSaver}) {
        Outcome outcome;
        backend.run(action, outcome.done());
        wait(outcome);
        ASSERT_FALSE(*outcome.value);
        EXPECT_FALSE(outcome.value->error().message.isEmpty());
    }
}

TEST_F(SystemActionsLinuxTest, SessionPowerActionsAskLogindOnceEachAndSayWhenNobodyAnswers) {
    SystemActionsLinux& backend = make();
    Outcome unanswered;
    backend.run(SystemAction::sleep, unanswered.done());
    wait(unanswered);
    ASSERT_FALSE(*unanswered.value);
    EXPECT_TRUE(unanswered.value->error().message.startsWith(QStringLiteral("The computer could not be put to sleep.")));

    Login1ManagerStandIn manager;
    Login1TerminatingSessionStandIn session;
    registerAt(QStringLiteral("/org/freedesktop/login1"), &manager);
    registerAt(QStringLiteral("/org/freedesktop/login1/session/auto"), &session);
    ASSERT_TRUE(server->registerService(QStringLiteral("org.freedesktop.login1")));
    for (const SystemAction action : {SystemAction::sleep, SystemAction::restart, SystemAction::shutDown, SystemAction::logOut}) {
        Outcome outcome;
        backend.run(action, outcome.done());
        wait(outcome);
        EXPECT_OK(*outcome.value);
    }
    EXPECT_EQ(manager.calls, (QStringList{QStringLiteral("Suspend 1"), QStringLiteral("Reboot 1"), QStringLiteral("PowerOff 1")}));
    EXPECT_EQ(session.terminations, 1);
}

QVariantMap block(const QString& drive, const QString& label, bool system = false) {
    return {{QStringLiteral("Drive"), QVariant::fromValue(QDBusObjectPath(drive))},
            {QStringLiteral("IdLabel"), label},
            {QStringLiteral("HintSystem"), system},
            {QStringLiteral("HintIgnore"), false},
            {QStringLiteral("PreferredDevice"), QByteArray("/dev/sdx1\0", 10)}};
}

QVariantMap mounted(const char* point) {
    return {{QStringLiteral("MountPoints"), QVariant::fromValue(QByteArrayList{QByteArray(point) + '\0'})}};
}

QVariantMap drive(bool removable, bool ejectable, bool canPowerOff) {
    return {{QStringLiteral("Removable"), removable},
            {QStringLiteral("Ejectable"), ejectable},
            {QStringLiteral("CanPowerOff"), canPowerOff}};
}

TEST_F(SystemActionsLinuxTest, EjectAllEjectsTheIdleDriveAndNamesTheBusyVolume) {
    const QString prefix = QStringLiteral("org.freedesktop.UDisks2.");
    const QString idleDrive = QStringLiteral("/org/freedesktop/UDisks2/drives/Idle_Stick");
    const QString busyDrive = QStringLiteral("/org/freedesktop/UDisks2/drives/Busy_Card");
    const QString internalDrive = QStringLiteral("/org/freedesktop/UDisks2/drives/Internal_SSD");
    const QString idleVolume = QStringLiteral("/org/freedesktop/UDisks2/block_devices/sdb1");
    const QString busyVolume = QStringLiteral("/org/freedesktop/UDisks2/block_devices/sdc1");
    const QString internalVolume = QStringLiteral("/org/freedesktop/UDisks2/block_devices/nvme0n1p2");

    UDisksManagerStandIn manager;
    manager.objects = {
        {QDBusObjectPath(idleDrive), {{prefix + "Drive", drive(true, true, true)}}},
        {QDBusObjectPath(busyDrive), {{prefix + "Drive", drive(true, false, true)}}},
        // A removable drive the system runs from is never taken.
        {QDBusObjectPath(internalDrive), {{prefix + "Drive", drive(true, false, true)}}},
        {QDBusObjectPath(idleVolume), {{prefix + "Block", block(idleDrive, "Holiday")}, {prefix + "Filesystem", mounted("/run/media/ann/Holiday")}}},
        {QDBusObjectPath(busyVolume), {{prefix + "Block", block(busyDrive, "Camera")}, {prefix + "Filesystem", mounted("/run/media/ann/Camera")}}},
        {QDBusObjectPath(internalVolume), {{prefix + "Block", block(internalDrive, "Home", true)}, {prefix + "Filesystem", mounted("/home")}}},
    };
    UDisksFilesystemStandIn idle, busy, internal;
    busy.busy = true;
    UDisksDriveStandIn idleStick, busyCard, internalSsd;
    registerAt(QStringLiteral("/org/freedesktop/UDisks2"), &manager);
    registerAt(idleVolume, &idle);
    registerAt(busyVolume, &busy);
    registerAt(internalVolume, &internal);
    registerAt(idleDrive, &idleStick);
    registerAt(busyDrive, &busyCard);
    registerAt(internalDrive, &internalSsd);
    ASSERT_TRUE(server->registerService(QStringLiteral("org.freedesktop.UDisks2")));

    SystemActionsLinux& backend = make();
    Outcome outcome;
    backend.run(SystemAction::ejectAll, outcome.done());
    wait(outcome);

    EXPECT_EQ(idle.unmounts, 1);
    EXPECT_TRUE(idle.lastOptions.isEmpty()) << "never forced";
    EXPECT_EQ(idleStick.ejects, 1);
    EXPECT_EQ(busy.unmounts, 1);
    EXPECT_EQ(busyCard.ejects + busyCard.powerOffs, 0) << "a drive with a volume still mounted stays powered";
    EXPECT_EQ(internal.unmounts, 0);
    EXPECT_EQ(internalSsd.ejects + internalSsd.powerOffs, 0);
    ASSERT_FALSE(*outcome.value);
    EXPECT_EQ(outcome.value->error().message, SystemActionsLinux::busyVolumesMessage({QStringLiteral("Camera")}));
    EXPECT_TRUE(outcome.value->error().message.startsWith(QStringLiteral("“Camera” is still in use")));
}

TEST_F(SystemActionsLinuxTest, EjectAllWithoutTheDiskServiceSaysSo) {
    SystemActionsLinux& backend = make();
    Outcome outcome;
    backend.run(SystemAction::ejectAll, outcome.done());
    wait(outcome);
    ASSERT_FALSE(*outcome.value);
    EXPECT_TRUE(outcome.value->error().message.contains(QStringLiteral("UDisks2")));
}

TEST(SystemActionsLinuxMessages, BusyVolumesAreNamedEachOne) {
    EXPECT_EQ(SystemActionsLinux::busyVolumesMessage({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}),
              QStringLiteral("“A”, “B” and “C” are still in use, so they stay mounted: close the files and windows "
                             "that use them, then eject again before you unplug anything."));
}

// The desktop's settings through a recorded gsettings.
struct Commands {
    QList<QStringList> runs;
    QMap<QString, QByteArray> values; // "schema key" → value
    SystemActionsLinux::RunCommand runner() {
        return [this](const QString& program, const QStringList& arguments, SystemActionsLinux::CommandDone done) {
            runs.append(QStringList{program} + arguments);
            if (program == QStringLiteral("gsettings") && arguments.value(0) == QStringLiteral("get")) {
                const QString key = arguments.value(1) + QLatin1Char(' ') + arguments.value(2);
                if (!values.contains(key)) {
                    done(1, {});
                    return;
                }
                done(0, values.value(key) + '\n');
                return;
            }
            if (program == QStringLiteral("gsettings") && arguments.value(0) == QStringLiteral("set"))
                values.insert(arguments.value(1) + QLatin1Char(' ') + arguments.value(2), arguments.value(3).toUtf8());
            done(0, {});
        };
    }
};

TEST_F(SystemActionsLinuxTest, DarkModeWritesTheDesktopsOwnSettingOrSaysWhyNot) {
    FakeAppearance appearance;
    Commands commands;
    SystemActionsLinux::Dependencies dependencies;
    dependencies.desktop = QStringLiteral("ubuntu:GNOME");
    dependencies.findProgram = [](const QString& program) { return QStringLiteral("/usr/bin/") + program; };
    dependencies.runCommand = commands.runner();
    dependencies.appearance = &appearance;
    SystemActionsLinux& backend = make(dependencies);
    EXPECT_EQ(backend.unavailableReason(SystemAction::darkMode), std::nullopt);

    Outcome toDark;
    backend.run(SystemAction::darkMode, toDark.done());
    EXPECT_OK(*toDark.value);
    EXPECT_EQ(commands.values.value(QStringLiteral("org.gnome.desktop.interface color-scheme")), QByteArray("prefer-dark"));
    appearance.setColorScheme(ColorScheme::dark);
    Outcome toLight;
    backend.run(SystemAction::darkMode, toLight.done());
    EXPECT_OK(*toLight.value);
    EXPECT_EQ(commands.values.value(QStringLiteral("org.gnome.desktop.interface color-scheme")), QByteArray("default"));

    dependencies.desktop = QStringLiteral("openbox");
    SystemActionsLinux& elsewhere = make(dependencies);
    ASSERT_TRUE(elsewhere.unavailableReason(SystemAction::darkMode));
    Outcome refused;
    elsewhere.run(SystemAction::darkMode, refused.done());
    ASSERT_FALSE(*refused.value);
    EXPECT_EQ(refused.value->error().message, *elsewhere.unavailableReason(SystemAction::darkMode));
    EXPECT_EQ(commands.runs.size(), 2) << "nothing is written on a desktop without a known setting";
}

TEST_F(SystemActionsLinuxTest, HiddenFilesFlipsTheFileChoosersSettingAndEndsNothing) {
    Commands commands;
    SystemActionsLinux::Dependencies dependencies;
    dependencies.findProgram = [](const QString& program) { return QStringLiteral("/usr/bin/") + program; };
    dependencies.runCommand = commands.runner();
    const QString key = QStringLiteral("org.gtk.Settings.FileChooser show-hidden");
    commands.values.insert(key, "'weird'");
    SystemActionsLinux& backend = make(dependencies);

    Outcome first;
    backend.run(SystemAction::hiddenFiles, first.done());
    EXPECT_OK(*first.value);
    EXPECT_EQ(commands.values.value(key), QByteArray("true")) << "a value that is not a Boolean counts as off";
    Outcome second;
    backend.run(SystemAction::hiddenFiles, second.done());
    EXPECT_EQ(commands.values.value(key), QByteArray("false"));
    for (const QStringList& run : std::as_const(commands.runs))
        EXPECT_EQ(run.first(), QStringLiteral("gsettings")) << run.join(' ').toStdString();

    commands.values.clear();
    Outcome missing;
    backend.run(SystemAction::hiddenFiles, missing.done());
    ASSERT_FALSE(*missing.value);

    dependencies.findProgram = [](const QString&) { return QString(); };
    EXPECT_TRUE(make(dependencies).unavailableReason(SystemAction::hiddenFiles));
}

TEST_F(SystemActionsLinuxTest, DisplaysOffNeedsAnXServerWithDpms) {
    SystemActionsLinux& backend = make();
    const std::optional<QString> reason = backend.unavailableReason(SystemAction::displaysOff);
    ASSERT_TRUE(reason);
    EXPECT_TRUE(reason->contains(QStringLiteral("DPMS")));
}

} // namespace
} // namespace talvorn::platform

#include "SystemActionsLinuxTest.moc"
