/*
 * Works out what a Linux session allows for each privacy permission, and what the user can do to
 * change it. Accessibility comes from the supplied trust test and the devices from a fresh scan of
 * their nodes, while screen recording outside X11 rests on one portal query that the constructor
 * starts. The reply to that query is stored in m_portal, and then listeners are told to read
 * status() again. settings() runs the same device checks as status(), but keeps "nothing found"
 * and "found but refused" apart so that its guidance fits the cause.
 */
#include "platform/permissions/PermissionsLinux.h"
#include "platform/dbus/SessionBus.h"

#include "platform/accessibility/AccessibilityTrust.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QStandardPaths>
#include <unistd.h>

namespace talvorn::platform {

namespace {

const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString screenCastInterface = QStringLiteral("org.freedesktop.portal.ScreenCast");

// True when an entry of the session's list equals one of the names, ignoring case. One session can
// list several entries: "ubuntu:GNOME" becomes two, and the second one matches "GNOME".
bool desktopIs(const QStringList& desktops, std::initializer_list<const char*> names) {
    for (const QString& desktop : desktops) {
        for (const char* name : names) {
            if (desktop.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    return false;
}

// Both values go into one arg() call, which fills them in a single pass, so text put in for %1 is
// not searched for %2.
QString groupGuidance(const QString& device, const QString& group) {
    return QStringLiteral("TALVORN may not open the %1. Ask the administrator to add your account to the "
                          "“%2” group, then log out and back in.")
        .arg(device, group);
}

} // namespace

PermissionsLinux::Session PermissionsLinux::Session::fromEnvironment(const AccessibilityTrust* accessibility,
                                                                     bool x11) {
    Session session;
    session.accessibility = accessibility;
    session.x11 = x11;
    // An unset variable gives an empty list, with which soundSettings() finds no panel.
    session.desktops =
        qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return session;
}

// The missing hooks are filled in first, because the device checks and soundSettings() call them
// without testing; calling an empty std::function throws.
PermissionsLinux::PermissionsLinux(Session session)
    : m_session(std::move(session)) {
    if (!m_session.findProgram)
        m_session.findProgram = [](const QString& name) {
            return QStandardPaths::findExecutable(name);
        };
    if (!m_session.canOpen)
        m_session.canOpen = [](const QString& path) {
            // access() only checks the permission bits for the real user, so a status query does
            // not open the camera or microphone. Reading and writing must both be allowed.
            return ::access(QFile::encodeName(path).constData(), R_OK | W_OK) == 0;
        };
    // In an X11 session status() answers from the x11 flag alone, so no query is sent and m_portal
    // is not consulted.
    if (!m_session.x11)
        askPortal();
}

// m_context is the last member declared and so the first destroyed. The watcher and its connection
// go with it, so the reply handler, which holds `this`, cannot run on a half-destroyed object.
PermissionsLinux::~PermissionsLinux() = default;

// Starts the query and returns without waiting. Both early returns leave m_portal at its initial
// denied and notify nobody, since status() has not changed.
void PermissionsLinux::askPortal() {
    if (m_session.portalService.isEmpty())
        return;
    const QDBusConnection bus = SessionBus::of()->connection();
    if (!bus.isConnected())
        return;
    // Any readable version means the portal implements screen casting and will ask the user per use.
    QDBusMessage get = QDBusMessage::createMethodCall(m_session.portalService, portalPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << screenCastInterface << QStringLiteral("version");
    // Set only once a call is certain to go out: notDetermined promises a later notification,
    // which the finished handler sends.
    m_portal = PermissionStatus::notDetermined;
    // This object is both the parent of the watcher and the context of the connection, so
    // destroying it ends the two together.
    m_context = std::make_unique<QObject>();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(get), m_context.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, m_context.get(),
                     [this](QDBusPendingCallWatcher* call) {
                         // The watcher is still emitting its signal here, so it is deleted later
                         // from the event loop, not at once.
                         call->deleteLater();
                         // The version number itself is not read; a reply without an error is
                         // enough. The new value must be stored before notifyChanged(), because
                         // handlers may call status() straight away.
                         m_portal = call->isError() ? PermissionStatus::denied : PermissionStatus::authorized;
                         notifyChanged(SystemPermission::screenRecording);
                     });
}

// Gives none when no name matches, usable when at least one match can be opened, and blocked when
// there are matches but each is refused. With video0 refused and video1 allowed, the result is
// usable.
PermissionsLinux::Devices PermissionsLinux::devices(const QString& root, const QString& folder,
                                                    const QString& pattern,
                                                    const std::function<bool(const QString&)>& canOpen) {
    const QDir dir(QDir(root).filePath(folder));
    // Device nodes are neither regular files nor folders, so QDir lists them only with the System
    // filter. A folder that does not exist gives an empty list and so counts as none.
    const QStringList names =
        dir.entryList({pattern}, QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    if (names.isEmpty())
        return Devices::none;
    for (const QString& name : names) {
        if (canOpen(dir.filePath(name)))
            return Devices::usable;
    }
    return Devices::blocked;
}

// The empty folder name makes devices() scan the device root itself.
PermissionsLinux::Devices PermissionsLinux::cameras() const {
    return devices(m_session.devRoot, QString(), QStringLiteral("video*"), m_session.canOpen);
}

PermissionsLinux::Devices PermissionsLinux::microphones() const {
    // ALSA names capture streams pcmC<card>D<device>c; playback ones end in p.
    return devices(m_session.devRoot, QStringLiteral("snd"), QStringLiteral("pcmC*D*c"), m_session.canOpen);
}

// Camera and microphone fold none and blocked into denied; settings() is where the two differ. The
// nodes are scanned on each call, so a device plugged in later shows up without a notification.
PermissionStatus PermissionsLinux::status(SystemPermission permission) const {
    switch (permission) {
    case SystemPermission::accessibility:
        return m_session.accessibility && m_session.accessibility->isTrusted() ? PermissionStatus::authorized
                                                                               : PermissionStatus::denied;
    case SystemPermission::screenRecording:
        // Outside X11 this is notDetermined while the portal's reply is pending, then authorized
        // or denied.
        return m_session.x11 ? PermissionStatus::authorized : m_portal;
    case SystemPermission::camera:
        return cameras() == Devices::usable ? PermissionStatus::authorized : PermissionStatus::denied;
    case SystemPermission::microphone:
        return microphones() == Devices::usable ? PermissionStatus::authorized : PermissionStatus::denied;
    }
    // Reached only for a value outside the enum, which is refused.
    return PermissionStatus::denied;
}

// Takes the first row that fits the desktop and whose program is installed. A row whose program is
// missing is passed over and the search goes on. The guidance stays empty here, so the caller has
// to write it.
PermissionSettings
PermissionsLinux::soundSettings(const QStringList& desktops,
                                const std::function<QString(const QString&)>& findProgram) {
    struct Panel {
        std::initializer_list<const char*> desktops;
        const char* program;
        QStringList arguments;
    };
    const Panel panels[] = {
        {{"GNOME", "Unity", "Budgie"}, "gnome-control-center", {QStringLiteral("sound")}},
        {{"KDE"}, "systemsettings", {QStringLiteral("kcm_pulseaudio")}},
        // Xfce has no sound page of its own; its desktops ship the PulseAudio mixer, whose fourth tab
        // lists the input devices.
        {{"XFCE"}, "pavucontrol", {QStringLiteral("--tab=4")}},
    };
    for (const Panel& panel : panels) {
        if (!desktopIs(desktops, panel.desktops))
            continue;
        const QString program = findProgram(QString::fromLatin1(panel.program));
        if (!program.isEmpty())
            return {program, panel.arguments, {}};
    }
    return {};
}

PermissionSettings PermissionsLinux::settings(SystemPermission permission) const {
    PermissionSettings settings;
    switch (permission) {
    case SystemPermission::accessibility: {
        // Trust comes with the kind of session, which is chosen when logging in: no panel changes it.
        const QString reason =
            m_session.accessibility ? m_session.accessibility->unsupportedReason() : QString();
        // An empty reason is taken to mean that window control works. With a reason, the text
        // becomes that reason, a space and the login advice; without a trust object, only the
        // advice remains.
        if (m_session.accessibility && reason.isEmpty())
            settings.guidance = QStringLiteral("TALVORN can already arrange other applications' windows.");
        else
            settings.guidance = (reason.isEmpty() ? QString() : reason + QLatin1Char(' ')) +
                                QStringLiteral("To let TALVORN arrange windows, log in to an X11 session "
                                               "whose window manager follows the EWMH standard.");
        break;
    }
    case SystemPermission::screenRecording:
        // An authorized answer has two sources with different texts: X11 allows capture outright,
        // while the portal asks at each use. A pending answer gets the same text as a denied one.
        if (status(permission) == PermissionStatus::authorized)
            settings.guidance = m_session.x11
                                    ? QStringLiteral("TALVORN may capture the screen in this X11 session.")
                                    : QStringLiteral("The desktop portal asks you each time TALVORN captures "
                                                     "the screen.");
        else
            settings.guidance =
                QStringLiteral("To let TALVORN capture the screen, log in to an X11 session, or install "
                               "xdg-desktop-portal with the portal for your desktop so that it can ask you "
                               "at each capture.");
        break;
    case SystemPermission::camera:
        // Each camera case sets only the guidance, so `program` stays empty and no panel is
        // offered.
        switch (cameras()) {
        case Devices::none:
            settings.guidance = QStringLiteral("No camera was found. Connect a camera, then try again.");
            break;
        case Devices::blocked:
            settings.guidance = groupGuidance(QStringLiteral("camera"), QStringLiteral("video"));
            break;
        case Devices::usable:
            settings.guidance = QStringLiteral("TALVORN can already use the camera.");
            break;
        }
        break;
    case SystemPermission::microphone:
        switch (microphones()) {
        case Devices::none:
            // This assignment replaces the whole struct, so the guidance must be written after it.
            settings = soundSettings(m_session.desktops, m_session.findProgram);
            settings.guidance = QStringLiteral("No microphone was found. Connect a microphone, or turn on an "
                                               "input device in the desktop's sound settings.");
            break;
        case Devices::blocked:
            // The sound settings cannot give access to the device nodes.
            settings.guidance = groupGuidance(QStringLiteral("microphone"), QStringLiteral("audio"));
            break;
        case Devices::usable:
            // The panel is offered even though access works, because the user may still want
            // another input device.
            settings = soundSettings(m_session.desktops, m_session.findProgram);
            settings.guidance = QStringLiteral("TALVORN can already use the microphone. Choose the input "
                                               "device in the desktop's sound settings.");
            break;
        }
        break;
    }
    return settings;
}

} // namespace talvorn::platform
