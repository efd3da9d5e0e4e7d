#pragma once

#include "platform/instances/ActivationChannel.h"
#include "platform/instances/ProcProcessTable.h"
#include "platform/instances/RootPropertyWatcher.h"
#include "platform/instances/RunningApplications.h"

#include <QSet>
#include <QString>
#include <memory>
#include <mutex>
#include <span>
#include <vector>
#include <xcb/xproto.h>

namespace talvorn::platform {

class ApplicationIdentity;

class XcbEventDispatcher;

// The running applications as /proc shows them.
//
// A copy of TALVORN is a live process of this user (real uid) whose executable is the same file path
// as this process's executable, as the kernel reports it in <pid>/exe (symbolic links already resolved;
// the " (deleted)" mark of a file replaced by an update is ignored, so a copy started before an update
// still counts), or the process that holds the session's single-instance lock (ActivationChannel),
// wherever its executable lies. A zombie or dead process is not running. Launch dates are the kernel's start time of
// the process (starttime of <pid>/stat after the boot time of /proc/stat), to a hundredth of a second.
//
// The applications of this session are the processes of this user that own a window of this session's
// X display (by X-Resource, else _NET_WM_PID, of the windows in _NET_CLIENT_LIST), and those with a
// desktop entry (a desktop application id from their launch unit, or one the identity facility knows)
// started for this display (DISPLAY in <pid>/environ as this process's) or, naming no display, in this
// login session (<pid>/sessionid as this process's, and set); copies of TALVORN always count. A shell,
// a bus daemon, the window manager (the maker of _NET_SUPPORTING_WM_CHECK's window), another display's
// or another login's program is none.
//
// The identifier of another application is the desktop application id of the systemd application unit
// the process runs in ("app-…-<id>-….scope" in <pid>/cgroup), as desktop sessions place what they
// launch; else the base name of its executable. Processes whose executable cannot be read (kernel
// threads) are not applications.
class RunningApplicationsProc final : public RunningApplications {
public:
    // `runtimeFolder`: the user's private runtime folder (Paths::runtime), where the single-instance
    // lock and the activation socket live. `procRoot`: the proc file system to read. `x`: the shared X
    // connection asked for the active window and watched for changes; null where the session has none
    // TALVORN may watch.
    // `identity`, when given, names the other applications (by desktop-file id and the name its
    // entry shows); it must outlive this object.
    explicit RunningApplicationsProc(QString runtimeFolder, QString procRoot = QStringLiteral("/proc"),
                                     std::shared_ptr<XcbEventDispatcher> x = {},
                                     const ApplicationIdentity* identity = nullptr);
    ~RunningApplicationsProc() override;

    RunningApplication current() const override;
    QList<RunningApplication> copiesOfThisApplication() const override;
    // The applications of this session (above). Any thread: the windows' processes are gathered on the
    // main thread whenever the client list changes.
    QList<RunningApplication> all() const override;
    // The process that made the window in _NET_ACTIVE_WINDOW, as X-Resource names it (else the
    // window's _NET_WM_PID, which many programs never set), asked on the shared X connection; nothing
    // without a (live) X connection, an active window or a process. Main thread.
    std::optional<RunningApplication> frontmost() const override;

    std::expected<InstanceClaim, PlatformError> claimSingleInstance(const ActivationRequest& request) override;
    std::expected<void, PlatformError>
    listenForActivation(std::function<void(const ActivationRequest& request)> onActivated) override;
    void setOnCommand(std::function<void(const ActivationRequest& request, CommandReply reply)> onCommand) override;
    std::optional<ActivationReply> commandReply() const override { return m_channel.commandReply(); }
    // Follows _NET_ACTIVE_WINDOW and _NET_CLIENT_LIST on the root window; without an X connection no
    // change is ever reported.
    void setOnApplicationsChanged(std::function<void()> handler) override;
    // _NET_CLIENT_LIST changes are launches and quits, _NET_ACTIVE_WINDOW changes are focus changes.
    void setOnApplicationChanges(std::function<void(ApplicationChanges changes)> handler) override;

    struct XConnection;

private:
    struct Self {
        qint64 pid = 0;
        uint uid = 0;
        QString executable;
    };
    std::optional<Self> self() const;
    // Main thread.
    void gatherWindowProcesses();
    // The process that made each window: X-Resource's answer, else the window's own _NET_WM_PID.
    std::vector<std::optional<qint64>> windowProcesses(std::span<const xcb_window_t> windows) const;
    std::optional<qint64> windowProcess(xcb_window_t window) const;
    // None where the process is in no audit session.
    std::optional<QByteArray> loginSession(qint64 pid) const;
    // The X display the process was started for, as normalDisplay writes it.
    std::optional<QString> displayOf(qint64 pid) const;
    static QString normalDisplay(const QString& display);
    RunningApplication describe(const ProcProcessTable::Process& process,
                                const std::optional<Self>& self) const;

    ProcProcessTable m_table;
    ActivationChannel m_channel;
    const ApplicationIdentity* m_identity = nullptr;
    // Null without an X connection.
    std::unique_ptr<XConnection> m_x;
    std::unique_ptr<RootPropertyWatcher> m_watcher;
    std::unique_ptr<RootPropertyWatcher> m_clientListWatcher;
    // Keeps the processes with windows current, whoever else listens.
    std::unique_ptr<RootPropertyWatcher> m_windowsWatcher;
    mutable std::mutex m_windowMutex;
    QSet<qint64> m_windowProcesses;
    std::optional<qint64> m_windowManager;
};

} // namespace talvorn::platform
