#pragma once

#include "TALVORN/shortcuts/GlobalShortcutRegistry.h"
#include "TALVORN/windows/hotkeys/GlobalHotKeyManaging.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>

template <typename T> class QFutureWatcher;

namespace talvorn {

namespace platform {
class HotKeys;
} // namespace platform

// The window-arrangement hot keys: one registry with the signature "TALV" whose actions are the
// arrangements' raw values, and at most one arrangement running at a time. A press while one runs is
// dropped, not queued. A running arrangement gets a deadline, after which it is asked to cancel and
// the next press is accepted again, so one stuck window call cannot silence every window shortcut for
// the rest of the session. Main thread only.
class GlobalHotKeyService final : public QObject, public GlobalHotKeyManaging {
    Q_OBJECT

public:
    static constexpr quint32 signature = GlobalShortcutRegistry::signatureFrom("TALV");
    static constexpr std::chrono::milliseconds arrangementDeadline{2000};

    // Calls `expired` once, on the main thread, after `delay`. The default is a single-shot QTimer,
    // which pauses during suspend; that is harmless here, since a window call cannot progress while
    // the machine sleeps either.
    using DeadlineScheduler =
        std::function<void(std::chrono::milliseconds delay, std::function<void()> expired)>;

    // No handler yet, so no key is grabbed: apply() answers every arrangement inactive until a handler
    // is installed. `hotKeys` must outlive the service.
    explicit GlobalHotKeyService(platform::HotKeys& hotKeys, DeadlineScheduler scheduleDeadline = {},
                                 QObject* parent = nullptr);
    // Asks a running arrangement to cancel; the registry then gives up every hot key.
    ~GlobalHotKeyService() override;

    ActionHandler actionHandler() const override { return m_actionHandler; }
    // Removing the handler gives up every key at once; a new one takes effect on the next apply().
    void setActionHandler(ActionHandler handler) override;

    QMap<WindowArrangement, GlobalHotKeyRegistrationState>
    apply(const QMap<WindowArrangement, KeyboardShortcut>& shortcuts) override;
    // Gives up the hot keys and asks a running arrangement to cancel; presses stay dropped until it
    // ends or its deadline passes, also when the keys are registered again meanwhile.
    void unregisterAll() override;

    // A press of one of the registry's hot keys, with its action identifier; identifiers that name no
    // arrangement are ignored. The registry's press callback calls it; nothing else in the application
    // should.
    void handleShortcut(const QString& action);

private:
    void runArrangement(quint64 task, WindowArrangement arrangement);
    void expireArrangement(quint64 task);
    void endArrangement(quint64 task);

    GlobalShortcutRegistry m_registry;
    ActionHandler m_actionHandler;
    DeadlineScheduler m_scheduleDeadline;
    // The running arrangement's number, 0 when none runs. Every press takes a new number, so the late
    // end or deadline of an earlier arrangement never ends a later one.
    quint64 m_task = 0;
    quint64 m_lastTask = 0;
    bool m_cancelRequested = false;
    QFuture<void> m_running;
    QPointer<QFutureWatcher<void>> m_watcher;
};

} // namespace talvorn
