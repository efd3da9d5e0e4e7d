#pragma once

#include "platform/instances/ActivationChannel.h"
#include "platform/instances/ProcProcessTable.h"
#include "platform/instances/RootPropertyWatcher.h"
#include "platform/instances/RunningApplications.h"

#include <QString>
#include <memory>
#include <mutex>

namespace talvorn::platform {

// The running applications as /proc shows them.
//
// A copy of TALVORN is a live process of this user (real uid) whose executable is the same file path
// as this process's executable, as the kernel reports it in <pid>/exe (symbolic links already resolved;
// the " (deleted)" mark of a file replaced by an update is ignored, so a copy started before an update
// still counts), or the process that holds the session's single-instance lock (ActivationChannel),
// wherever its executable lies. A zombie or dead process is not running. Launch dates are the kernel's start time of
// the process (starttime of <pid>/stat after the boot time of /proc/stat), to a hundredth of a second.
//
// The identifier of another application is the desktop application id of the systemd application unit
// the process runs in ("app-…-<id>-….scope" in <pid>/cgroup), as desktop sessions place what they
// launch; else the base name of its executable. Processes whose executable cannot be read (kernel
// threads) are not applications.
class RunningApplicationsProc final : public RunningApplications {
public:
    // `runtimeFolder`: the user's private runtime folder (Paths::runtime), where the single-instance
    // lock and the activation socket live. `procRoot`: the proc file system to read. `xDisplay`: the X display asked for the active
    // window (empty: $DISPLAY).
    explicit RunningApplicationsProc(QString runtimeFolder, QString procRoot = QStringLiteral("/proc"),
                                     QString xDisplay = {});
    ~RunningApplicationsProc() override;

    RunningApplication current() const override;
    QList<RunningApplication> copiesOfThisApplication() const override;
    QList<RunningApplication> all() const override;
    // The owner (_NET_WM_PID) of the window in _NET_ACTIVE_WINDOW, asked over an X connection of its
    // own; nothing without an X server, an active window or its owner's process id.
    std::optional<RunningApplication> frontmost() const override;

    std::expected<InstanceClaim, PlatformError> claimSingleInstance(const ActivationRequest& request) override;
    std::expected<void, PlatformError>
    listenForActivation(std::function<void(const ActivationRequest& request)> onActivated) override;
    // Follows _NET_ACTIVE_WINDOW and _NET_CLIENT_LIST on the root window; without an X server no
    // change is ever reported.
    void setOnApplicationsChanged(std::function<void()> handler) override;

    struct XConnection;

private:
    struct Self {
        qint64 pid = 0;
        uint uid = 0;
        QString executable;
    };
    std::optional<Self> self() const;
    RunningApplication describe(const ProcProcessTable::Process& process,
                                const std::optional<Self>& self) const;

    ProcProcessTable m_table;
    QString m_xDisplay;
    ActivationChannel m_channel;
    mutable std::mutex m_xMutex;
    mutable std::unique_ptr<XConnection> m_x;
    std::unique_ptr<RootPropertyWatcher> m_watcher;
};

} // namespace talvorn::platform
