#pragma once

#include "TALVORN/power/keepawake/AwakeFileInactivityRule.h"
#include "TALVORN/power/keepawake/AwakeProcessReader.h"
#include "TALVORN/power/keepawake/KeepAwakeConditionWatching.h"

#include <QObject>
#include <memory>
#include <optional>

namespace talvorn {

class AwakeFileProbe;

namespace platform {
struct Power;
class RunningApplications;
class ContinuousClock;
} // namespace platform

// Follows one condition of one session: an application launch or a process through its exit (a pidfd,
// nothing polls), a file by reading its signature every 2 seconds on the continuous clock. It only
// reports; the controller ends the session. Main thread; the blocking reads (the running applications,
// the process table, the file's status) run on the thread pool, one at a time per watcher.
class KeepAwakeConditionWatcher final : public KeepAwakeConditionWatching {
public:
    static constexpr std::chrono::seconds fileTick{2};

    // `power` and `applications` (may be null) must outlive the watcher.
    KeepAwakeConditionWatcher(platform::Power& power, platform::RunningApplications* applications);
    ~KeepAwakeConditionWatcher() override;

    void start(const KeepAwakeCondition& condition, Started started) override;
    void waitForEnd(Ended ended) override;
    void cancel() override;

private:
    void startApplication(const AwakeApplication& application, Started started);
    void startFile(const KeepAwakeCondition::File& file, Started started);
    void startProcess(const AwakeProcess& process, Started started);
    // Arms the exit watch of `pid`; false when the process is already gone.
    bool armExit(qint64 pid);
    void exited();
    void fileTickFired();
    void answerLater(std::function<void()> answer);

    platform::Power& m_power;
    platform::RunningApplications* m_applications;
    AwakeProcessReader m_processReader;
    // Receiver of every queued answer and finished read: gone with the watcher, so nothing late
    // reaches it.
    std::unique_ptr<QObject> m_context;

    bool m_isCancelled = false;
    std::optional<QString> m_appName;
    std::optional<QString> m_processName;
    // The exit watch of the application or process; dropping it stops the watching.
    std::shared_ptr<void> m_exitWatch;
    bool m_hasExited = false;
    std::shared_ptr<AwakeFileProbe> m_fileProbe;
    std::optional<AwakeFileInactivityRule> m_fileRule;
    std::optional<AwakeFileInactivityRule> m_workingRule;
    std::shared_ptr<void> m_tick;
    Ended m_ended;
};

} // namespace talvorn
