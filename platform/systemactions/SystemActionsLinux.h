#pragma once

#include "platform/systemactions/SystemActions.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <chrono>
#include <memory>

namespace talvorn::platform {

class Appearance;
class XcbEventDispatcher;

// The session's actions on Linux: locking, sleep, restart, shut down and log out through logind
// (locking else through the desktop's screen saver service),
// the screen saver through org.freedesktop.ScreenSaver, dark mode and the file chooser's hidden files
// through the desktop's own settings (GNOME's gsettings, KDE Plasma's colour schemes), the displays'
// power through the X server's DPMS extension and removable drives through UDisks2.
class SystemActionsLinux final : public QObject, public SystemActions {
    Q_OBJECT

public:
    // A child process's end: its exit code (none when it could not start or crashed) and its output.
    using CommandDone = std::function<void(std::optional<int> exitCode, const QByteArray& output)>;
    using RunCommand = std::function<void(const QString& program, const QStringList& arguments, CommandDone done)>;
    using Later = std::function<void(std::chrono::milliseconds delay, std::function<void()> task)>;

    struct Dependencies {
        // Bus addresses; empty for the session's own system and session buses.
        QString systemBus;
        QString sessionBus;
        QString login1Service = QStringLiteral("org.freedesktop.login1");
        QString screenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
        QString udisksService = QStringLiteral("org.freedesktop.UDisks2");
        // XDG_CURRENT_DESKTOP, which decides whose dark-mode setting is written.
        QString desktop;
        // A program's path on PATH, empty when it is not installed.
        std::function<QString(const QString& program)> findProgram;
        RunCommand runCommand;
        // The portal's colour scheme, which dark mode flips; null reads light.
        const Appearance* appearance = nullptr;
        // Null (no X server) leaves Displays Off unavailable.
        std::shared_ptr<XcbEventDispatcher> x11;
        Later later;

        // The session's buses, programs, child processes and timers.
        static Dependencies standard(const Appearance* appearance, std::shared_ptr<XcbEventDispatcher> x11);
    };

    // The wait before the displays go dark, so that the click that asked does not wake them.
    static constexpr std::chrono::milliseconds displaysOffDelay{600};

    explicit SystemActionsLinux(Dependencies dependencies, QObject* parent = nullptr);
    ~SystemActionsLinux() override;

    std::optional<QString> unavailableReason(SystemAction action) const override;
    void run(SystemAction action, Done done) override;

    // The sentence Eject All ends with when volumes in use stayed mounted, naming each.
    static QString busyVolumesMessage(const QStringList& names);

private:
    struct Buses;
    class EjectRun;
    enum class DarkModeDesktop { none, gnome, kde };

    DarkModeDesktop darkModeDesktop() const;
    QDBusConnection session() const;
    void flipDarkMode(const Done& done);
    void flipHiddenFiles(const Done& done);
    void lockScreen(const Done& done);
    void startScreenSaver(const Done& done);
    void turnDisplaysOff(const Done& done);
    void ejectAll(const Done& done);
    // One call to logind on the system bus; `failure` opens the sentence `done` hears when it fails.
    void askLogin1(const QString& path, const QString& interface, const QString& method, const QString& failure,
                   const Done& done);

    Dependencies m_dependencies;
    std::unique_ptr<Buses> m_buses;
    bool m_hasDpms = false;
};

} // namespace talvorn::platform
