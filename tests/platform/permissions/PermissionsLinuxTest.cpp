/*
 * Checks how the Linux permission answers and the advice that goes with them follow from a
 * PermissionsLinux::Session, which carries the facts about the desktop as plain data and
 * callbacks. DeviceTree builds a temporary device folder and a Session pointing at it; a test
 * changes the fields it cares about, constructs PermissionsLinux from the result, then asks for
 * status and settings. The screen casting test is the exception that needs a real session bus,
 * where it exports its own portal object and waits for the answer through the event loop.
 */
#include "platform/permissions/PermissionsLinux.h"

#include "platform/testing/FakeAccessibilityTrust.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using talvorn::platform::FakeAccessibilityTrust;
using talvorn::platform::PermissionSettings;
using talvorn::platform::PermissionsLinux;
using talvorn::platform::PermissionStatus;
using talvorn::platform::SystemPermission;

namespace {

// A /dev of device nodes stood in for by plain files; which of them this user may open is the test's
// choice, since the tests may run as root, for whom access(2) always allows.
class DeviceTree {
public:
    // Opening a file for writing does not create its parent folder, so snd has to exist before add
    // is given a path such as snd/pcmC0D0c.
    DeviceTree() { QDir(m_dir.path()).mkpath(QStringLiteral("snd")); }

    // Creates an empty file for the node. A blocked node is remembered by its full path, and
    // canOpen compares that text exactly, so the code under test must spell the path the same way:
    // the root, a slash, then the relative name.
    void add(const QString& relative, bool openable = true) {
        QFile file(QDir(m_dir.path()).filePath(relative));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        if (!openable)
            m_blocked.insert(file.fileName());
    }
    QString root() const { return m_dir.path(); }
    // The callback holds its own copy of the blocked set. It stays valid apart from the tree, but
    // a node blocked after this call is not known to it, so add the nodes first and take the
    // session afterwards.
    std::function<bool(const QString&)> canOpen() const {
        return [blocked = m_blocked](const QString& path) {
            return !blocked.contains(path);
        };
    }
    // The starting point for the tests: an X11 session without a portal name and without a trust
    // test, in which every program looked for is found. The session holds only the path of the
    // temporary folder, so the tree has to live as long as the permissions object that reads it.
    PermissionsLinux::Session session() const {
        PermissionsLinux::Session session;
        session.x11 = true;
        session.devRoot = root();
        session.portalService.clear();
        session.canOpen = canOpen();
        // Finding any name means that an empty program in the settings comes from a decision of
        // PermissionsLinux and not from a program that is not installed.
        session.findProgram = [](const QString& name) {
            return QStringLiteral("/usr/bin/") + name;
        };
        return session;
    }

private:
    // Deletes the folder and its nodes when the tree goes.
    QTemporaryDir m_dir;
    QSet<QString> m_blocked;
};

} // namespace

TEST(SystemPermissionTest, RawValuesTitlesAndConstructionFromRawValues) {
    const struct {
        SystemPermission permission;
        const char* raw;
        const char* title;
    } rows[] = {
        {SystemPermission::accessibility, "accessibility", "Input control"},
        {SystemPermission::screenRecording, "screenRecording", "Screen Recording"},
        {SystemPermission::camera, "camera", "Camera"},
        {SystemPermission::microphone, "microphone", "Microphone"},
    };
    // The loop indexes both lists with the same i, so a differing length has to stop the test
    // here. The row order is also the order expected of allSystemPermissions.
    ASSERT_EQ(std::size(rows), talvorn::platform::allSystemPermissions.size());
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].raw);
        EXPECT_EQ(talvorn::platform::allSystemPermissions[i], rows[i].permission);
        EXPECT_EQ(talvorn::platform::rawValue(rows[i].permission), QLatin1String(rows[i].raw));
        EXPECT_EQ(talvorn::platform::title(rows[i].permission), QLatin1String(rows[i].title));
        EXPECT_EQ(talvorn::platform::systemPermissionFromRawValue(QString::fromLatin1(rows[i].raw)),
                  rows[i].permission);
    }
    // Near misses: titles in place of raw values, an empty string, wrong case and a trailing
    // space. The match must be exact, with no trimming or case folding.
    for (const char* notOne : {"Screen Recording", "", "Camera", "screenrecording", "microphone "})
        EXPECT_EQ(talvorn::platform::systemPermissionFromRawValue(QString::fromLatin1(notOne)), std::nullopt)
            << notOne;
}

TEST(PermissionsLinuxTest, CameraAndMicrophoneFollowTheDeviceNodesThisUserMayOpen) {
    // In ALSA's node names a final c marks capture and a final p playback, so pcmC0D0p and the
    // control node leave the microphone denied even though both can be opened. One usable node is
    // enough: in the last row video0 is blocked but video2 opens, and the camera is authorized.
    const struct {
        const char* name;
        std::vector<std::pair<const char*, bool>> nodes; // path under /dev, openable
        PermissionStatus camera;
        PermissionStatus microphone;
    } rows[] = {
        {"nothing", {}, PermissionStatus::denied, PermissionStatus::denied},
        {"playback only",
         {{"snd/pcmC0D0p", true}, {"snd/controlC0", true}},
         PermissionStatus::denied,
         PermissionStatus::denied},
        {"usable",
         {{"video0", true}, {"snd/pcmC0D0c", true}},
         PermissionStatus::authorized,
         PermissionStatus::authorized},
        {"blocked",
         {{"video0", false}, {"snd/pcmC1D0c", false}},
         PermissionStatus::denied,
         PermissionStatus::denied},
        {"one of several usable",
         {{"video0", false}, {"video2", true}, {"snd/pcmC0D0c", false}, {"snd/pcmC1D2c", true}},
         PermissionStatus::authorized,
         PermissionStatus::authorized},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new tree for each row, so that no node of an earlier row is still there.
        DeviceTree tree;
        for (const auto& [path, openable] : row.nodes)
            tree.add(QLatin1String(path), openable);
        const PermissionsLinux permissions(tree.session());
        EXPECT_EQ(permissions.status(SystemPermission::camera), row.camera);
        EXPECT_EQ(permissions.status(SystemPermission::microphone), row.microphone);
    }
}

TEST(PermissionsLinuxTest, AMissingDeviceAndABlockedOneAreExplainedDifferently) {
    DeviceTree none;
    const PermissionsLinux noDevices(none.session());
    EXPECT_EQ(noDevices.settings(SystemPermission::camera).guidance,
              QStringLiteral("No camera was found. Connect a camera, then try again."));
    // No program is offered for a camera, although the session's finder would find any.
    EXPECT_TRUE(noDevices.settings(SystemPermission::camera).program.isEmpty());

    DeviceTree blocked;
    blocked.add(QStringLiteral("video0"), false);
    blocked.add(QStringLiteral("snd/pcmC0D0c"), false);
    PermissionsLinux::Session session = blocked.session();
    // With GNOME running and every program found, the sound panel would be available. The empty
    // program expected for the microphone below therefore comes from the blocked node alone.
    session.desktops = {QStringLiteral("GNOME")};
    const PermissionsLinux blockedDevices(session);
    EXPECT_EQ(blockedDevices.settings(SystemPermission::camera).guidance,
              QStringLiteral("TALVORN may not open the camera. Ask the administrator to add your account to "
                             "the “video” group, then log out and back in."));
    // No sound settings can give access to the device nodes, so none are offered.
    const PermissionSettings microphone = blockedDevices.settings(SystemPermission::microphone);
    EXPECT_TRUE(microphone.program.isEmpty());
    EXPECT_TRUE(microphone.guidance.contains(QStringLiteral("“audio” group")));
}

TEST(PermissionsLinuxTest, SoundSettingsAreTheInstalledPanelOfTheRunningDesktop) {
    // Builds a finder that knows only the given programs and answers an empty string for others.
    // The names are copied into a list the finder owns, because the array behind an
    // initializer_list is gone once this call's full expression ends.
    const auto installed = [](std::initializer_list<const char*> programs) {
        QStringList names;
        for (const char* program : programs)
            names << QLatin1String(program);
        return [names](const QString& name) {
            return names.contains(name) ? QStringLiteral("/usr/bin/") + name : QString();
        };
    };
    // The running desktop decides, not what happens to be installed. KDE takes systemsettings
    // although gnome-control-center is there too, and GNOME with only systemsettings gets nothing.
    // LXQt and an empty desktop get nothing whatever is installed.
    const struct {
        const char* desktops;
        std::function<QString(const QString&)> findProgram;
        const char* program;
        QStringList arguments;
    } rows[] = {
        {"ubuntu:GNOME",
         installed({"gnome-control-center"}),
         "/usr/bin/gnome-control-center",
         {QStringLiteral("sound")}},
        {"KDE",
         installed({"systemsettings", "gnome-control-center"}),
         "/usr/bin/systemsettings",
         {QStringLiteral("kcm_pulseaudio")}},
        {"XFCE", installed({"pavucontrol"}), "/usr/bin/pavucontrol", {QStringLiteral("--tab=4")}},
        {"XFCE", installed({}), "", {}},
        {"GNOME", installed({"systemsettings"}), "", {}},
        {"LXQt", installed({"gnome-control-center", "systemsettings"}), "", {}},
        {"", installed({"gnome-control-center"}), "", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.desktops);
        // The text is a colon-separated list, so "ubuntu:GNOME" becomes two names and the second
        // one matches. Skipping empty parts turns "" into an empty list instead of a list with one
        // empty name.
        const PermissionSettings settings = PermissionsLinux::soundSettings(
            QString::fromLatin1(row.desktops).split(QLatin1Char(':'), Qt::SkipEmptyParts), row.findProgram);
        EXPECT_EQ(settings.program, QLatin1String(row.program));
        EXPECT_EQ(settings.arguments, row.arguments);
    }
}

TEST(PermissionsLinuxTest, AMicrophoneWithSoundSettingsOpensThemWithASentenceBeside) {
    // The tree has no sound nodes, so the microphone counts as missing. Unlike a blocked node,
    // that is something the sound panel may help with, so both a program and a sentence are
    // expected.
    DeviceTree tree;
    PermissionsLinux::Session session = tree.session();
    session.desktops = {QStringLiteral("GNOME")};
    const PermissionsLinux permissions(session);
    const PermissionSettings settings = permissions.settings(SystemPermission::microphone);
    EXPECT_EQ(settings.program, QStringLiteral("/usr/bin/gnome-control-center"));
    EXPECT_EQ(settings.arguments, QStringList{QStringLiteral("sound")});
    EXPECT_EQ(settings.guidance,
              QStringLiteral("No microphone was found. Connect a microphone, or turn on an "
                             "input device in the desktop's sound settings."));
}

TEST(PermissionsLinuxTest, AccessibilityIsTheTrustTestAndNoPanelChangesIt) {
    DeviceTree tree;
    // The session is given only the address of this object, so it must be declared before the
    // permissions object and outlive it.
    FakeAccessibilityTrust trust(false);
    trust.setUnsupportedReason(QStringLiteral("No window manager runs."));
    PermissionsLinux::Session session = tree.session();
    session.accessibility = &trust;
    // A desktop whose panel can be found, so the empty program below shows that accessibility has
    // none to offer.
    session.desktops = {QStringLiteral("GNOME")};
    const PermissionsLinux permissions(session);

    EXPECT_EQ(permissions.status(SystemPermission::accessibility), PermissionStatus::denied);
    const PermissionSettings denied = permissions.settings(SystemPermission::accessibility);
    EXPECT_TRUE(denied.program.isEmpty());
    // The reason set on the trust test becomes the opening of the guidance, followed by the fixed
    // advice.
    EXPECT_EQ(denied.guidance,
              QStringLiteral("No window manager runs. To let TALVORN arrange windows, log in "
                             "to an X11 session whose window manager follows the EWMH "
                             "standard."));

    // Changed after construction: status must ask the trust test again instead of keeping its
    // first answer.
    trust.setTrusted(true);
    EXPECT_EQ(permissions.status(SystemPermission::accessibility), PermissionStatus::authorized);

    // Without a trust test at all, nothing is trusted.
    const PermissionsLinux noTrust(tree.session());
    EXPECT_EQ(noTrust.status(SystemPermission::accessibility), PermissionStatus::denied);
}

TEST(PermissionsLinuxTest, ScreenRecordingIsAllowedInX11AndDeniedWithoutAPortalElsewhere) {
    DeviceTree tree;
    PermissionsLinux::Session session = tree.session();
    const PermissionsLinux x11(session);
    EXPECT_EQ(x11.status(SystemPermission::screenRecording), PermissionStatus::authorized);

    // With X11 off and the portal name still empty there is nobody to ask, so the answer is denied
    // at once and not notDetermined.
    session.x11 = false;
    const PermissionsLinux noPortal(session);
    EXPECT_EQ(noPortal.status(SystemPermission::screenRecording), PermissionStatus::denied);
    EXPECT_TRUE(noPortal.settings(SystemPermission::screenRecording)
                    .guidance.contains(QStringLiteral("xdg-desktop-portal")));
}

namespace {

// A portal that offers screen casting: the interface's version property, exported on a connection of
// the test's own as the real portal is another process.
class FakeScreenCastPortal final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.ScreenCast")
    Q_PROPERTY(uint version READ version)
public:
    // Any reader gets this over the bus as the version property; the first row of the test below
    // expects it to count as authorized.
    uint version() const { return 4; }
};

} // namespace

TEST(PermissionsLinuxTest, OutsideX11ThePortalsAnswerArrivesLaterAndIsAnnounced) {
    if (!QDBusConnection::sessionBus().isConnected())
        TALVORN_SKIP_UNLESS_REQUIRED(
            "No session bus (DBUS_SESSION_BUS_ADDRESS unset); `make test` starts one.");
    const QString connectionName = QStringLiteral("fake-screencast-portal");
    // The process id keeps the name unique when several test runs share one session bus.
    const QString service =
        QStringLiteral("org.talvorn.test.ScreenCast%1").arg(QCoreApplication::applicationPid());
    FakeScreenCastPortal portal;
    {
        // Only the handle ends with this block. The connection stays open under its name until
        // disconnectFromBus, which is why the cleanup can fetch it again by that name.
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName);
        ASSERT_TRUE(bus.isConnected());
        ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                       QDBusConnection::ExportAllProperties));
        // The name comes after the object, so whoever sees the service on the bus also finds the
        // portal there.
        ASSERT_TRUE(bus.registerService(service));
    }

    DeviceTree tree;
    const struct {
        QString service;
        PermissionStatus answer;
    } rows[] = {
        {service, PermissionStatus::authorized},
        {service + QStringLiteral("Missing"), PermissionStatus::denied},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.service.toStdString());
        PermissionsLinux::Session session = tree.session();
        session.x11 = false;
        session.portalService = row.service;
        PermissionsLinux permissions(session);
        // Asked before the event loop has turned, so the portal's reply cannot have been handled
        // yet.
        EXPECT_EQ(permissions.status(SystemPermission::screenRecording), PermissionStatus::notDetermined);

        QObject context;
        std::vector<SystemPermission> heard;
        permissions.onChanged(&context, [&](SystemPermission permission) { heard.push_back(permission); });
        // Turns the event loop for up to five seconds. A denial has to be announced as well: in
        // the second row nobody owns the service name, and the status still moves from
        // notDetermined to denied with one notice.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !heard.empty(); }, 5000));
        EXPECT_EQ(heard, std::vector<SystemPermission>{SystemPermission::screenRecording});
        EXPECT_EQ(permissions.status(SystemPermission::screenRecording), row.answer);
    }

    QDBusConnection bus(connectionName);
    bus.unregisterService(service);
    QDBusConnection::disconnectFromBus(connectionName);
}

#include "PermissionsLinuxTest.moc"
