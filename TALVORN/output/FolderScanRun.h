#pragma once

#include "TALVORN/vocabulary/ModuleEnums.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <stop_token>
#include <utility>

namespace talvorn {

// The one scan of a chosen folder that a tool's controller runs at a time: whether it runs, its
// generation, by which a late report of a scan that was replaced, cancelled or cleared is dropped, and
// its stop, which the scan's work checks. The controller owns one as a member and keeps its result,
// progress and sentences; this keeps the rules the folder scans share. Main thread only, like its
// owner; only the stop token crosses to the work.
class FolderScanRun final {
public:
    // What the work of one scan carries: its generation, to report with, and its stop.
    struct Ticket {
        QUuid generation;
        std::stop_token stop;
    };

    bool isRunning() const { return m_running; }
    QUuid generation() const { return m_generation; }
    bool isCurrent(const QUuid& generation) const { return generation == m_generation; }
    // Whether a report of `generation` is of the scan still running.
    bool isRunning(const QUuid& generation) const { return m_running && isCurrent(generation); }

    // The state a tool publishes from its scan and its own failure: a tool that is off shows off, whatever
    // its last scan left.
    ModuleRuntimeState runtimeState(bool enabled, bool failed) const
    {
        if (!enabled)
            return ModuleRuntimeState::disabled;
        if (m_running)
            return ModuleRuntimeState::active;
        return failed ? ModuleRuntimeState::failed : ModuleRuntimeState::ready;
    }

    // A new scan runs: a new generation and a fresh stop.
    Ticket start()
    {
        m_generation = QUuid::createUuid();
        m_running = true;
        m_stop = std::stop_source();
        return {m_generation, m_stop.get_token()};
    }

    // The scan ended with a result or a failure that was applied.
    void finish() { m_running = false; }

    // Stops the running scan's work and drops its late reports. Answers whether a scan was running.
    bool cancel()
    {
        forget();
        m_stop.request_stop();
        return std::exchange(m_running, false);
    }

    // Drops every late report of the scans so far; nothing else changes.
    void forget() { m_generation = QUuid::createUuid(); }

    // Asks the work to stop without changing the state, as an owner going away does before it waits.
    void requestStop() { m_stop.request_stop(); }

    // The progress callback for the work of the scan of `generation`, callable from any thread with the
    // scanner's `Reports`: each report crosses, copied, to the main thread, where `apply` gets it while
    // `owner`, which holds this run, lives and that scan is still the one running; a late report is
    // dropped.
    template <typename... Reports, typename Apply>
    auto reporter(QObject* owner, const QUuid& generation, Apply apply) const
    {
        const QPointer<QObject> guard(owner);
        const FolderScanRun* const run = this;
        return [guard, run, generation, apply](const Reports&... reports) {
            if (!guard)
                return;
            QMetaObject::invokeMethod(
                guard.data(),
                [guard, run, generation, apply, ... reports = reports] {
                    if (guard && run->isRunning(generation))
                        apply(reports...);
                },
                Qt::QueuedConnection);
        };
    }

private:
    bool m_running = false;
    QUuid m_generation = QUuid::createUuid();
    std::stop_source m_stop;
};

} // namespace talvorn
