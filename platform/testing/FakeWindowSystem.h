#pragma once

#include "platform/windows/WindowSystem.h"

#include <QHash>
#include <QSet>
#include <QList>
#include <chrono>
#include <functional>
#include <map>

namespace talvorn::platform {

// An in-memory desktop for tests, on a virtual clock: windows front first, monitors, processes and
// the focus, all set by the test. Each window answers requests as its behaviour says (at once, late,
// never, clamped into an area, refused, or by vanishing), snaps sizes to its resize increments, and
// every request is logged with the virtual time it came at. Work scheduled with scheduler() runs
// only when the test advances the clock.
class FakeWindowSystem final : public WindowSystem {
public:
    using Milliseconds = std::chrono::milliseconds;

    struct Behaviour {
        enum class Mode {
            // The frame changes at once.
            immediate,
            // The frame changes `delay` after the request.
            settlesLate,
            // The request is accepted and nothing happens.
            neverSettles,
            // The frame changes at once but is kept inside `area`.
            clamps,
            // The request fails.
            refuses,
            // The window closes when it is asked to change.
            vanishes,
        };
        Mode mode = Mode::immediate;
        Milliseconds delay{0};
        QRect area;
    };

    struct Request {
        enum class Kind { moveResize, maximize, activate, minimize, restore, close, fullScreen };
        Kind kind;
        quint32 window;
        std::optional<QPoint> position;
        std::optional<QSize> size;
        Milliseconds at;
    };

    enum class Activation {
        // The window comes forward at once.
        immediate,
        // It comes forward `activationDelay` later.
        late,
        // It never does.
        ignored,
        // The request fails.
        refused,
    };

    FakeWindowSystem();
    ~FakeWindowSystem() override;

    bool canManageWindows() const override { return m_unsupportedReason.isEmpty(); }
    QString unsupportedReason() const override { return m_unsupportedReason; }
    std::expected<QList<WindowDescription>, PlatformError> visibleWindows() const override;
    // Every window, minimised ones included, front first.
    std::expected<QList<WindowDescription>, PlatformError> clientWindows() const override;
    std::optional<WindowDescription> window(quint32 id) const override;
    std::optional<quint32> activeWindow() const override { return m_active; }
    // The keyboard is where setKeyboardFocus put it; before any call the session cannot say.
    std::optional<bool> holdsKeyboard(quint32 window) const override {
        if (!m_keyboardFocus)
            return std::nullopt;
        return *m_keyboardFocus == window;
    }
    void setKeyboardFocus(std::optional<quint32> window) { m_keyboardFocus = window; }
    // Told of each setActiveWindow that names another window.
    std::unique_ptr<ActiveWindowWatch> watchActiveWindow(std::function<void(std::optional<quint32>)> changed) override;
    QList<DisplayArea> displays() const override { return m_displays; }
    std::optional<ProcessState> process(qint64 pid) const override;
    QString windowManagerName() const override {
        ++m_managerNameReads;
        return m_windowManagerName;
    }
    std::expected<void, PlatformError>
    moveResize(quint32 id, std::optional<QPoint> position, std::optional<QSize> size) override;
    // Fills the work area of the window's monitor along the axes asked for, at once; a window that
    // never settles stays as it is.
    std::expected<void, PlatformError> maximize(quint32 id, bool vertically, bool horizontally) override;
    std::expected<void, PlatformError> activate(quint32 id) override;
    std::expected<void, PlatformError> minimize(quint32 id) override;
    std::expected<void, PlatformError> restore(quint32 id) override;
    // Closes the window at once unless the test made it refuse (setKeepsOpenOnClose).
    std::expected<void, PlatformError> close(quint32 id) override;
    std::expected<void, PlatformError> setFullScreen(quint32 id, bool fullScreen) override;
    // Records the states for statesBeforeMapping; fails only when unsupported.
    std::expected<void, PlatformError> setStatesBeforeMapping(quint32 id,
                                                              const QList<State>& states) override;
    // What setStatesBeforeMapping gave window `id`, in the order asked, without repeats.
    QList<State> statesBeforeMapping(quint32 id) const { return m_statesBeforeMapping.value(id); }

    // Scripting. A window added goes to the front; its process is made a running one unless the test
    // set that process already.
    void addWindow(const WindowDescription& window);
    void addWindow(const WindowDescription& window, Behaviour behaviour);
    void removeWindow(quint32 id);
    // The user (or the application) changes the window.
    void setFrame(quint32 id, const QRect& frame);
    void setMinimized(quint32 id, bool minimized);
    void setBehaviour(quint32 id, Behaviour behaviour);
    // The window asks the user first and stays open when asked to close.
    void setKeepsOpenOnClose(quint32 id, bool keepsOpen);
    void setActiveWindow(std::optional<quint32> id);
    void setActivation(Activation activation, Milliseconds delay = Milliseconds(0));
    void setDisplays(QList<DisplayArea> displays) { m_displays = std::move(displays); }
    void setProcess(qint64 pid, std::optional<ProcessState> state);
    // The list cannot be read while a sentence is set.
    void setListFailure(QString message) { m_listFailure = std::move(message); }
    void setUnsupportedReason(QString reason) { m_unsupportedReason = std::move(reason); }
    void setWindowManagerName(QString name) { m_windowManagerName = std::move(name); }

    // The virtual clock.
    std::function<void(Milliseconds, std::function<void()>)> scheduler();
    // Runs, in time order, everything due up to now + `duration`, including work scheduled meanwhile.
    void advance(Milliseconds duration);
    Milliseconds now() const { return m_now; }
    bool hasPendingWork() const { return !m_queue.empty(); }

    const QList<Request>& requests() const { return m_requests; }
    QList<Request> moveResizeRequests() const;
    void clearRequests() { m_requests.clear(); }
    int listReads() const { return m_listReads; }
    // How often the window manager's name was asked for: each ask is two round trips to the server.
    int managerNameReads() const { return m_managerNameReads; }

private:
    struct Entry {
        WindowDescription description;
        Behaviour behaviour;
    };
    Entry* find(quint32 id);
    const Entry* find(quint32 id) const;
    void apply(quint32 id, std::optional<QPoint> position, std::optional<QSize> size);
    void at(Milliseconds delay, std::function<void()> work);

    // Front first.
    QList<Entry> m_windows;
    std::shared_ptr<std::map<quint64, std::function<void(std::optional<quint32>)>>> m_activeWatchers =
        std::make_shared<std::map<quint64, std::function<void(std::optional<quint32>)>>>();
    quint64 m_nextWatcher = 1;
    QList<DisplayArea> m_displays;
    QHash<qint64, ProcessState> m_processes;
    QSet<quint32> m_keepsOpen;
    QHash<quint32, QList<State>> m_statesBeforeMapping;
    std::optional<quint32> m_active;
    std::optional<quint32> m_keyboardFocus;
    Activation m_activation = Activation::immediate;
    Milliseconds m_activationDelay{0};
    QString m_listFailure;
    QString m_unsupportedReason;
    QString m_windowManagerName;
    QList<Request> m_requests;
    mutable int m_listReads = 0;
    mutable int m_managerNameReads = 0;

    Milliseconds m_now{0};
    quint64 m_sequence = 0;
    std::multimap<std::pair<Milliseconds, quint64>, std::function<void()>> m_queue;
};

} // namespace talvorn::platform
