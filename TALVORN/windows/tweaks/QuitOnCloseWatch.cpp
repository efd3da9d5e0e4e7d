#include "TALVORN/windows/tweaks/QuitOnCloseWatch.h"

#include "platform/accessibility/AccessibilityTrust.h"
#include "platform/windows/WindowSystem.h"

#include <QList>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

namespace talvorn {

namespace {

Q_LOGGING_CATEGORY(quitWatchLog, "talvorn.windows.quitOnClose")

// The windows each process has open now; nothing when the list cannot be read.
std::optional<QHash<qint64, int>> windowCounts(const platform::WindowSystem& windows) {
    const auto list = windows.clientWindows();
    if (!list)
        return std::nullopt;
    QHash<qint64, int> counts;
    for (const platform::WindowDescription& window : *list) {
        if (window.pid > 0)
            ++counts[window.pid];
    }
    return counts;
}

} // namespace

// One poll: the candidates in order, the counts found so far, and where the pass stands.
struct QuitOnCloseWatch::Pass {
    quint64 generation = 0;
    QList<qint64> candidates;
    std::optional<QHash<qint64, int>> now;
    QHash<qint64, int> next;
    qsizetype index = 0;
};

QuitOnCloseWatch::QuitOnCloseWatch(platform::WindowSystem& windows, platform::ProcessHandles& processes,
                                   platform::AccessibilityTrust& trust, Scheduler scheduler, QObject* parent)
    : QObject(parent)
    , m_windows(windows)
    , m_processes(processes)
    , m_trust(trust)
    , m_scheduler(std::move(scheduler)) {}

QuitOnCloseWatch::~QuitOnCloseWatch() = default;

void QuitOnCloseWatch::update(const QSet<QString>& apps) {
    m_apps = apps;
    if (!apps.isEmpty() && m_trust.isTrusted()) {
        if (m_polling)
            return;
        m_polling = true;
        startPass(m_generation);
        return;
    }
    m_polling = false;
    ++m_generation;
    m_counts.clear();
    m_tracked.clear();
}

void QuitOnCloseWatch::schedule(std::chrono::milliseconds delay, std::function<void()> work) {
    QPointer<QuitOnCloseWatch> self(this);
    auto guarded = [self, work = std::move(work)] {
        if (self)
            work();
    };
    if (m_scheduler)
        m_scheduler(delay, std::move(guarded));
    else
        QTimer::singleShot(delay, this, std::move(guarded));
}

void QuitOnCloseWatch::track(qint64 pid, const QString& applicationId, quint32 windowId) {
    auto handle = m_processes.open(pid);
    if (!handle) {
        qCInfo(quitWatchLog) << "Not watching process" << pid << ":" << handle.error().message;
        return;
    }
    const std::optional<platform::WindowDescription> still = m_windows.window(windowId);
    if (!still || still->pid != pid)
        return;
    m_tracked[pid] = Tracked{applicationId, std::move(*handle)};
}

void QuitOnCloseWatch::startPass(quint64 generation) {
    auto pass = std::make_shared<Pass>();
    pass->generation = generation;

    // Processes that ended, or whose application is no longer watched, are no candidates.
    for (auto it = m_tracked.begin(); it != m_tracked.end();) {
        if (it->second.handle->hasExited() || !m_apps.contains(it->second.applicationId))
            it = m_tracked.erase(it);
        else
            ++it;
    }

    if (const auto list = m_windows.clientWindows()) {
        QHash<qint64, int> counts;
        for (const platform::WindowDescription& window : *list) {
            // A client of another machine (no pid) has no process here to quit.
            if (window.pid <= 0 || !m_apps.contains(window.applicationId))
                continue;
            if (!m_tracked.contains(window.pid))
                track(window.pid, window.applicationId, window.id);
            if (m_tracked.contains(window.pid) && !pass->candidates.contains(window.pid))
                pass->candidates.append(window.pid);
            ++counts[window.pid];
        }
        for (const auto& [pid, tracked] : m_tracked) {
            if (!pass->candidates.contains(pid))
                pass->candidates.append(pid);
        }
        // Every window of a candidate counts, whichever application it names.
        for (const platform::WindowDescription& window : *list) {
            if (pass->candidates.contains(window.pid) && !m_apps.contains(window.applicationId))
                ++counts[window.pid];
        }
        pass->now = counts;
    } else {
        // An unreadable list is no count at all: every candidate is skipped and nothing is quit.
        qCInfo(quitWatchLog) << "Window list unreadable:" << list.error().message;
    }
    continuePass(pass);
}

void QuitOnCloseWatch::continuePass(const std::shared_ptr<Pass>& pass) {
    if (pass->generation != m_generation)
        return;
    if (!pass->now) {
        finishPass(pass);
        return;
    }
    while (pass->index < pass->candidates.size()) {
        const qint64 pid = pass->candidates[pass->index++];
        const int n = pass->now->value(pid);
        pass->next.insert(pid, n);
        if (m_counts.value(pid) < 1 || n != 0)
            continue;
        schedule(confirmDelay, [this, pass, pid] {
            if (pass->generation != m_generation)
                return;
            const std::optional<QHash<qint64, int>> again = windowCounts(m_windows);
            const auto tracked = m_tracked.find(pid);
            if (again && again->value(pid) == 0 && tracked != m_tracked.end() &&
                !tracked->second.handle->hasExited()) {
                if (const auto asked = tracked->second.handle->requestQuit(); !asked)
                    qCInfo(quitWatchLog) << "Quit of" << pid << "not delivered:" << asked.error().message;
            }
            continuePass(pass);
        });
        return;
    }
    finishPass(pass);
}

void QuitOnCloseWatch::finishPass(const std::shared_ptr<Pass>& pass) {
    m_counts = pass->next;
    schedule(pollInterval, [this, generation = pass->generation] {
        if (generation == m_generation)
            startPass(generation);
    });
}

} // namespace talvorn
