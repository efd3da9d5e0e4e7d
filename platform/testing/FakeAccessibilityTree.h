#pragma once

#include "platform/accessibility/AccessibilityTree.h"

#include <QHash>
#include <atomic>
#include <mutex>

namespace talvorn::platform {

// Scripted programs and windows. Read from a worker while a test scripts it, so every member is
// guarded; `performed` logs each action asked for.
class FakeAccessibilityTree final : public AccessibilityTree {
public:
    struct Performed {
        qint64 pid = 0;
        quint64 element = 0;
        QString action;
        friend bool operator==(const Performed&, const Performed&) = default;
    };

    bool isTrusted() const override { return trusted; }
    QList<qint64> instances(const QString& program) const override {
        std::lock_guard guard(m_mutex);
        return m_instances.value(program);
    }
    std::vector<AccessibleElement> windows(qint64 pid) const override {
        std::lock_guard guard(m_mutex);
        ++reads;
        return m_windows.value(pid);
    }
    bool perform(qint64 pid, quint64 element, const QString& action) override {
        std::lock_guard guard(m_mutex);
        m_performed.push_back({pid, element, action});
        return performSucceeds;
    }

    void setProgram(const QString& program, QList<qint64> pids) {
        std::lock_guard guard(m_mutex);
        m_instances.insert(program, std::move(pids));
    }
    void setWindows(qint64 pid, std::vector<AccessibleElement> windows) {
        std::lock_guard guard(m_mutex);
        m_windows.insert(pid, std::move(windows));
    }
    QList<Performed> performed() const {
        std::lock_guard guard(m_mutex);
        return m_performed;
    }

    std::atomic<bool> trusted = true;
    std::atomic<bool> performSucceeds = true;
    mutable std::atomic<int> reads = 0;

private:
    mutable std::mutex m_mutex;
    QHash<QString, QList<qint64>> m_instances;
    QHash<qint64, std::vector<AccessibleElement>> m_windows;
    QList<Performed> m_performed;
};

} // namespace talvorn::platform
