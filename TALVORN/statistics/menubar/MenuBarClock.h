#pragma once

#include <QHash>
#include <QObject>
#include <chrono>
#include <functional>

class QTimer;

namespace talvorn {

// One-shot waits on the main thread for the icon hiding's rehide and hover. A cancelled wait never
// runs its task.
class MenuBarClock {
public:
    using Handle = quint64;

    virtual ~MenuBarClock() = default;
    virtual Handle after(std::chrono::milliseconds delay, std::function<void()> task) = 0;
    virtual void cancel(Handle handle) = 0;
};

// The event loop's timers.
class MenuBarTimerClock final : public QObject, public MenuBarClock {
public:
    explicit MenuBarTimerClock(QObject* parent = nullptr) : QObject(parent) {}
    Handle after(std::chrono::milliseconds delay, std::function<void()> task) override;
    void cancel(Handle handle) override;

private:
    Handle m_next = 0;
    QHash<Handle, QTimer*> m_timers;
};

} // namespace talvorn
