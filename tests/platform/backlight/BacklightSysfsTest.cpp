/*
 * Checks how backlights are found, read, watched and set, against a sysfs-like tree in a temporary
 * folder instead of the machine's own. BacklightTree writes the files that BacklightSysfs reads
 * under the root it is given. For setting a level, LoginSession plays the login manager on a
 * private bus and records the calls, so the test can tell a level sent over D-Bus from one written
 * to the brightness file. The change events are plain byte strings handed to a static parser, with
 * no tree or bus behind them.
 */
#include "platform/backlight/BacklightSysfs.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestSupport.h"

#include <QDBusConnection>
#include <QMutex>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace talvorn::platform {
namespace {

// A sysfs-like tree: each backlight with its type, levels and (for raw ones) its connector.
class BacklightTree {
public:
    // Values end in a line break, as sysfs gives them. The one level goes into both
    // actual_brightness and brightness, so a test that needs to see a write must set a different
    // level from the one added here.
    void add(const QString& name, const QByteArray& type, qint64 actual, qint64 max, const QString& connector = {}) {
        const QString path = m_root.filePath(QStringLiteral("sys/class/backlight/") + name);
        QDir().mkpath(path);
        write(path + QStringLiteral("/type"), type + '\n');
        write(path + QStringLiteral("/actual_brightness"), QByteArray::number(actual) + '\n');
        write(path + QStringLiteral("/brightness"), QByteArray::number(actual) + '\n');
        write(path + QStringLiteral("/max_brightness"), QByteArray::number(max) + '\n');
        // The connector is known by where the device link leads: for card0-eDP-1 it points to
        // sys/devices/drm/card0/card0-eDP-1 inside the tree. Without a connector there is no link
        // at all, as for the firmware and platform entries below.
        if (!connector.isEmpty()) {
            const QString device = m_root.filePath(QStringLiteral("sys/devices/drm/card0/") + connector);
            QDir().mkpath(device);
            QFile::link(device, path + QStringLiteral("/device"));
        }
    }
    QString root() const { return m_root.path(); }

private:
    static void write(const QString& path, const QByteArray& text) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // Deletes the tree when it goes out of scope, so it has to outlive the BacklightSysfs that
    // reads from it.
    QTemporaryDir m_root;
};

// logind's session object as far as brightness goes: records each SetBrightness.
class LoginSession final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Session")
public:
    // The slot runs on the session's thread while the test reads from its own, so both take the
    // mutex, and the list is returned as a copy.
    QStringList calls() const {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }
public Q_SLOTS:
    // The parameter types make up the D-Bus signature (string, string, unsigned 32-bit integer)
    // that a caller's arguments must match. A call is kept as one line, such as "backlight
    // intel_backlight 563".
    void SetBrightness(const QString& subsystem, const QString& name, uint value) {
        QMutexLocker lock(&m_mutex);
        m_calls.append(QStringLiteral("%1 %2 %3").arg(subsystem, name).arg(value));
    }

private:
    mutable QMutex m_mutex;
    QStringList m_calls;
};

TEST(BacklightSysfs, TheBuiltInPanelIsTheFirmwaresElseARawOneOnABuiltInConnector) {
    struct Case {
        const char* what;
        std::function<void(BacklightTree&)> build;
        // Empty where no built-in panel may be reported.
        std::optional<QString> builtIn;
    };
    // In the case with three types the raw one is added first and the firmware one second, so the
    // expected answer follows from the type and not from the order of creation.
    const QList<Case> cases{
        {"no backlight at all (a desktop)", [](BacklightTree&) {}, std::nullopt},
        {"a raw one on an external connector (a monitor's own)",
         [](BacklightTree& t) { t.add("ddcci4", "raw", 10, 100, "card0-HDMI-A-1"); }, std::nullopt},
        {"a raw one on the laptop's panel",
         [](BacklightTree& t) {
             t.add("ddcci4", "raw", 10, 100, "card0-HDMI-A-1");
             t.add("intel_backlight", "raw", 500, 1000, "card0-eDP-1");
         },
         "intel_backlight"},
        {"firmware before platform before raw",
         [](BacklightTree& t) {
             t.add("intel_backlight", "raw", 500, 1000, "card0-eDP-1");
             t.add("acpi_video0", "firmware", 5, 10);
             t.add("thinkpad_screen", "platform", 5, 10);
         },
         "acpi_video0"},
        {"one whose maximum is 0 can't be stepped",
         [](BacklightTree& t) { t.add("acpi_video0", "firmware", 0, 0); }, std::nullopt},
    };
    for (const Case& c : cases) {
        // A fresh tree for each case, so that no backlight is left over from the one before.
        BacklightTree tree;
        c.build(tree);
        EXPECT_EQ(BacklightSysfs(tree.root()).builtIn(), c.builtIn) << c.what;
    }
}

TEST(BacklightSysfs, TheLevelIsTheActualBrightnessOverTheMaximum) {
    BacklightTree tree;
    // 4800 / 19200 is exactly 0.25, while "broken" has a maximum of 0, by which its level of 3
    // can't be divided.
    tree.add("intel_backlight", "raw", 4800, 19200, "card0-eDP-1");
    tree.add("broken", "firmware", 3, 0);
    const BacklightSysfs backlight(tree.root());
    const auto level = backlight.level("intel_backlight");
    ASSERT_TRUE(testing::isOk(level));
    EXPECT_DOUBLE_EQ(*level, 0.25);
    EXPECT_FALSE(backlight.level("broken")) << "no maximum";
    EXPECT_FALSE(backlight.level("missing"));
    EXPECT_FALSE(backlight.level("../../../etc")) << "a name is never a path";
}

TEST(BacklightSysfs, OnlyABacklightsChangeEventNamesIt) {
    // Builds an event as the kernel sends it: a header of the form action@path, then KEY=value
    // fields, with a NUL after each. The NUL is appended by itself because a C string's own
    // terminator is not copied into the QByteArray.
    const auto event = [](std::initializer_list<const char*> fields) {
        QByteArray text;
        for (const char* field : fields)
            text += QByteArray(field) + '\0';
        return text;
    };
    // The backlight's name is the last part of the device path, here intel_backlight.
    const QByteArray path = "/devices/pci0000:00/0000:00:02.0/drm/card0/card0-eDP-1/intel_backlight";
    EXPECT_EQ(BacklightSysfs::changedBacklight(event({"change@" + path, "ACTION=change", "DEVPATH=" + path,
                                                      "SUBSYSTEM=backlight", "SOURCE=sysfs"})),
              QStringLiteral("intel_backlight"));
    EXPECT_EQ(BacklightSysfs::changedBacklight(event({"add@" + path, "ACTION=add", "DEVPATH=" + path,
                                                      "SUBSYSTEM=backlight"})),
              std::nullopt)
        << "a new device is no new brightness";
    EXPECT_EQ(BacklightSysfs::changedBacklight(event({"change@/devices/platform/power", "ACTION=change",
                                                      "DEVPATH=/devices/platform/power", "SUBSYSTEM=power_supply"})),
              std::nullopt);
    EXPECT_EQ(BacklightSysfs::changedBacklight(event({"change@x", "SUBSYSTEM=backlight"})), std::nullopt)
        << "no device path";
    EXPECT_EQ(BacklightSysfs::changedBacklight(QByteArray()), std::nullopt);
}

TEST(BacklightSysfs, ALevelIsSetThroughTheLoginManagerElseByTheFileWhereThatIsAllowed) {
    testing::PrivateSessionBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "dbus-daemon is not installed.";
    BacklightTree tree;
    tree.add("intel_backlight", "raw", 500, 1000, "card0-eDP-1");
    // The login manager answers on a thread of its own, as its own process would.
    QThread thread;
    thread.start();
    LoginSession session;
    session.moveToThread(&thread);
    // Declared after the session, so it is destroyed first: the thread has stopped before the
    // session it serves goes away, also when an ASSERT leaves the test early.
    const std::unique_ptr<QThread, void (*)(QThread*)> stop(&thread, [](QThread* running) {
        running->quit();
        running->wait();
    });
    QDBusConnection login = QDBusConnection::connectToBus(bus.address, QStringLiteral("fake-logind"));
    // The object is registered before the service name, so whoever sees the name on the bus also
    // finds the session behind it.
    ASSERT_TRUE(login.registerObject(QStringLiteral("/org/freedesktop/login1/session/auto"), &session,
                                     QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(login.registerService(QStringLiteral("org.freedesktop.login1")));

    BacklightSysfs backlight(tree.root(), bus.address);
    // As the indicator keys set it: on their worker.
    const auto set = [&](const QString& name, double level) {
        // Waiting for result() blocks the test's thread. A session living on that thread could not
        // answer the D-Bus call meanwhile, which is why it was moved to another. The lambda
        // returns just whether setting succeeded.
        return QtConcurrent::run([&, name, level] { return backlight.setLevel(name, level).has_value(); }).result();
    };
    // With a maximum of 1000, 0.5625 gives 562.5, which is rounded to 563; 1.7 is held to 1.0 and
    // gives 1000.
    EXPECT_TRUE(set("intel_backlight", 0.5625));
    EXPECT_TRUE(set("intel_backlight", 1.7)) << "clamped";
    EXPECT_EQ(session.calls(), (QStringList{"backlight intel_backlight 563", "backlight intel_backlight 1000"}));
    // A path, an unknown name and an empty name must fail before anything is sent: the count of
    // recorded calls stays at two.
    for (const char* name : {"../intel_backlight", "missing", ""})
        EXPECT_FALSE(set(name, 0.5)) << name;
    EXPECT_EQ(session.calls().size(), 2);

    // Without the login manager the file is written where this user may.
    login.unregisterService(QStringLiteral("org.freedesktop.login1"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-logind"));
    EXPECT_TRUE(set("intel_backlight", 0.25));
    QFile file(tree.root() + QStringLiteral("/sys/class/backlight/intel_backlight/brightness"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().trimmed(), "250");
}

} // namespace
} // namespace talvorn::platform

#include "BacklightSysfsTest.moc"
