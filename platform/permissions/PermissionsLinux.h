#pragma once

#include "platform/permissions/Permissions.h"

#include <functional>
#include <memory>

class QObject;

namespace talvorn::platform {

class AccessibilityTrust;

// Linux has no per-application privacy permissions, so each one means what the session allows:
// accessibility is the X11 trust test (an EWMH window manager); screen recording is allowed in an X11
// session and elsewhere only where the desktop portal offers screen casting (asked once over D-Bus,
// asynchronously); camera and microphone are granted when a device node exists that this user may
// open (/dev/video*, ALSA's /dev/snd/pcmC*D*c).
class PermissionsLinux final : public Permissions {
public:
    struct Session {
        // Not owned; must outlive the backend. Null counts as not trusted.
        const AccessibilityTrust* accessibility = nullptr;
        // An X11 session whose X server answered.
        bool x11 = false;
        QString devRoot = QStringLiteral("/dev");
        // The entries of XDG_CURRENT_DESKTOP ("ubuntu", "GNOME").
        QStringList desktops;
        // The portal's bus name; empty asks no portal (screen recording is then denied outside X11).
        QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
        // The absolute path of an installed program, empty when none; unset: looked up in PATH.
        std::function<QString(const QString& name)> findProgram;
        // Whether this user may open a device node; unset: access(2) for reading and writing.
        std::function<bool(const QString& path)> canOpen;

        // The desktops from the environment; everything else as above.
        static Session fromEnvironment(const AccessibilityTrust* accessibility, bool x11);
    };

    // What a device check found.
    enum class Devices {
        none,
        blocked,
        usable,
    };

    explicit PermissionsLinux(Session session);
    ~PermissionsLinux() override;

    PermissionStatus status(SystemPermission permission) const override;
    PermissionSettings settings(SystemPermission permission) const override;

    // Device nodes in `folder` (under the root) whose names match `pattern`.
    static Devices devices(const QString& root, const QString& folder, const QString& pattern,
                           const std::function<bool(const QString&)>& canOpen);
    // The desktop's sound settings where it has them and they are installed; empty program otherwise.
    static PermissionSettings soundSettings(const QStringList& desktops,
                                            const std::function<QString(const QString&)>& findProgram);

private:
    Devices cameras() const;
    Devices microphones() const;
    void askPortal();

    Session m_session;
    PermissionStatus m_portal = PermissionStatus::denied;
    // Context of the pending portal answer; dropping it drops the answer.
    std::unique_ptr<QObject> m_context;
};

} // namespace talvorn::platform
