/*
 * Connects window hot keys to the installed handler and runs one arrangement at a time. A press
 * puts a new number in m_task, arms a deadline and queues runArrangement(), which calls the
 * handler and watches its future. The future's end or the deadline leads to endArrangement(),
 * which sets m_task back to 0 and lets the next press in. The delayed callbacks carry their task
 * number and do nothing once m_task differs, so a late one cannot end a newer arrangement.
 */
#include "TALVORN/windows/hotkeys/GlobalHotKeyService.h"

#include <QFutureWatcher>
#include <QMetaObject>
#include <QTimer>
#include <utility>

namespace talvorn {

GlobalHotKeyService::GlobalHotKeyService(platform::HotKeys& hotKeys, DeadlineScheduler scheduleDeadline,
                                         QObject* parent)
    : QObject(parent)
    , m_registry(hotKeys, signature)
    , m_scheduleDeadline(std::move(scheduleDeadline)) {
    if (!m_scheduleDeadline) {
        m_scheduleDeadline = [this](std::chrono::milliseconds delay, std::function<void()> expired) {
            // With the service as context, the timer's callback is dropped when the service is
            // destroyed.
            QTimer::singleShot(delay, this, std::move(expired));
        };
    }
}

GlobalHotKeyService::~GlobalHotKeyService() {
    if (m_task != 0)
        m_running.cancel();
}

void GlobalHotKeyService::setActionHandler(ActionHandler handler) {
    m_actionHandler = std::move(handler);
    // The registry holds keys only while their presses lead somewhere; without a handler it gives
    // them up at once, and with one it takes them on the next apply.
    if (!m_actionHandler) {
        m_registry.setOnShortcut({});
        return;
    }
    m_registry.setOnShortcut([self = QPointer<GlobalHotKeyService>(this)](const QString& action) {
        if (self)
            self->handleShortcut(action);
    });
}

QMap<WindowArrangement, GlobalHotKeyRegistrationState>
GlobalHotKeyService::apply(const QMap<WindowArrangement, KeyboardShortcut>& shortcuts) {
    // The registry works with strings: the raw name given here comes back as `action` in
    // handleShortcut(), which turns it into an arrangement again.
    QMap<QString, KeyboardShortcut> byIdentifier;
    for (auto it = shortcuts.cbegin(); it != shortcuts.cend(); ++it)
        byIdentifier.insert(rawValue(it.key()), it.value());

    const QMap<QString, GlobalHotKeyRegistrationState> registered = m_registry.applyAssignments(byIdentifier);

    QMap<WindowArrangement, GlobalHotKeyRegistrationState> states;
    for (const WindowArrangement arrangement : allWindowArrangements())
        states.insert(arrangement,
                      registered.value(rawValue(arrangement), GlobalHotKeyRegistrationState::inactive));
    return states;
}

void GlobalHotKeyService::unregisterAll() {
    m_registry.unregisterAll();
    if (m_task != 0) {
        // Until the handler has returned, m_running is an empty future and cancelling it reaches
        // nothing; the flag makes runArrangement() pass the request on. m_task stays set, so
        // presses are ignored until the arrangement ends.
        m_cancelRequested = true;
        m_running.cancel();
    }
}

void GlobalHotKeyService::handleShortcut(const QString& action) {
    // A press during a running arrangement is dropped, not queued.
    if (m_task != 0)
        return;
    const std::optional<WindowArrangement> arrangement = windowArrangementFromRaw(action);
    if (!arrangement)
        return;

    const quint64 task = ++m_lastTask;
    m_task = task;
    m_cancelRequested = false;
    // Armed before the handler starts, so the deadline also covers the time spent in the queue.
    m_scheduleDeadline(arrangementDeadline, [self = QPointer<GlobalHotKeyService>(this), task] {
        if (self)
            self->expireArrangement(task);
    });
    // The handler starts after the press has been answered, never inside the hot-key delivery, so it
    // may re-register shortcuts or open windows freely.
    QMetaObject::invokeMethod(
        this, [this, task, arrangement = *arrangement] { runArrangement(task, arrangement); },
        Qt::QueuedConnection);
}

void GlobalHotKeyService::runArrangement(quint64 task, WindowArrangement arrangement) {
    if (m_task != task)
        return;
    // The handler may have been removed between the press and this call; the task still has to be
    // ended, or m_task would block later presses.
    if (!m_actionHandler) {
        endArrangement(task);
        return;
    }

    // A copy, because the handler may call setActionHandler() and so replace the function that is
    // still running.
    const ActionHandler handler = m_actionHandler;
    QFuture<void> future = handler(arrangement);
    if (m_task != task) {
        // The handler spun the event loop and the deadline passed meanwhile.
        future.cancel();
        return;
    }
    m_running = future;
    if (m_cancelRequested)
        m_running.cancel();

    auto* watcher = new QFutureWatcher<void>(this);
    m_watcher = watcher;
    // Connected before setFuture(), so a future that is already finished is noticed too.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, task] { endArrangement(task); });
    watcher->setFuture(future);
}

void GlobalHotKeyService::expireArrangement(quint64 task) {
    if (m_task != task)
        return;
    // Cancelling is only a request that the handler may ignore, so the task is ended at once
    // rather than when the future finishes.
    m_running.cancel();
    endArrangement(task);
}

void GlobalHotKeyService::endArrangement(quint64 task) {
    if (m_task != task)
        return;
    m_task = 0;
    m_cancelRequested = false;
    m_running = QFuture<void>();
    if (m_watcher) {
        m_watcher->disconnect(this);
        // This may run inside the watcher's own finished signal, so the watcher must not be
        // deleted directly.
        m_watcher->deleteLater();
        m_watcher = nullptr;
    }
}

} // namespace talvorn
