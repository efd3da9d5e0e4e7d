#pragma once

#include "platform/processes/ProcessHandles.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace talvorn {

namespace platform {
class AccessibilityTrust;
class WindowSystem;
} // namespace platform

// Quits the applications the user chose once their last window has closed. Every 1.2 seconds it counts
// each watched application's windows (normal windows and dialogs, on every desktop, minimised ones
// too); an application seen with a window and then with none on two readings 0.7 seconds apart is
// asked to quit. One that starts without windows, or whose windows cannot be read, is never quit.
//
// A process is asked only through a handle opened while one of its windows was known to be its own, as
// the X server reports the owner: never by a pid alone, which a later process may have taken.
//
// Main thread only. Waits go through the scheduler, so tests run them on a virtual clock.
class QuitOnCloseWatch final : public QObject {
    Q_OBJECT

public:
    // Calls `work` once, on the main thread, after `delay`. The default is a single-shot QTimer: it
    // pauses during suspend, which only delays a poll that has nothing to see while the machine sleeps.
    using Scheduler = std::function<void(std::chrono::milliseconds delay, std::function<void()> work)>;

    static constexpr std::chrono::milliseconds pollInterval{1200};
    static constexpr std::chrono::milliseconds confirmDelay{700};

    // `windows`, `processes` and `trust` must outlive the watch.
    QuitOnCloseWatch(platform::WindowSystem& windows, platform::ProcessHandles& processes,
                     platform::AccessibilityTrust& trust, Scheduler scheduler = {}, QObject* parent = nullptr);
    ~QuitOnCloseWatch() override;

    // Watches the applications with these desktop-file ids. A non-empty set while windows can be read
    // starts polling (the first poll at once), or, when polling already runs, is used from the next poll
    // on; an empty set, or no access to windows, stops polling and forgets the counts.
    void update(const QSet<QString>& apps);

    const QSet<QString>& apps() const { return m_apps; }
    // Each watched process's number of windows at the last poll.
    const QHash<qint64, int>& counts() const { return m_counts; }
    bool isPolling() const { return m_polling; }

private:
    struct Tracked {
        QString applicationId;
        std::unique_ptr<platform::ProcessHandles::Handle> handle;
    };
    struct Pass;

    void schedule(std::chrono::milliseconds delay, std::function<void()> work);
    void startPass(quint64 generation);
    void continuePass(const std::shared_ptr<Pass>& pass);
    void finishPass(const std::shared_ptr<Pass>& pass);
    // Opens a handle for `pid` and keeps it only when the window is still that process's afterwards,
    // which proves the handle is the window's owner and not a process that took over a freed pid.
    void track(qint64 pid, const QString& applicationId, quint32 windowId);

    platform::WindowSystem& m_windows;
    platform::ProcessHandles& m_processes;
    platform::AccessibilityTrust& m_trust;
    Scheduler m_scheduler;
    QSet<QString> m_apps;
    QHash<qint64, int> m_counts;
    std::map<qint64, Tracked> m_tracked;
    bool m_polling = false;
    // Changes when polling stops, so that waits of an earlier run end without effect.
    quint64 m_generation = 0;
};

} // namespace talvorn
