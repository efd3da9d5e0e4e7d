#pragma once

#include "platform/PlatformError.h"
#include "platform/windows/DisplayArea.h"
#include "platform/windows/ProcessState.h"
#include "platform/windows/WindowDescription.h"

#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn::platform {

// Other applications' windows: listing them, reading and changing their frames, bringing one
// forward, and the monitors' usable areas. Requests go to the window manager, which may carry them
// out later or not at all: a caller confirms by reading the frame again.
//
// Main thread. Reads go to the display server, never to the window's client, and give up after a
// short deadline, so an unresponsive application cannot stall the caller.
class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // False where other windows cannot be reached (no X11 session, no EWMH window manager); every
    // request then fails with unsupportedReason().
    virtual bool canManageWindows() const = 0;
    virtual QString unsupportedReason() const = 0;

    // The normal windows and dialogs shown now on the current desktop, front to back; minimised
    // windows, panels, docks, menus and the desktop are left out. A sentence when the list cannot
    // be read.
    virtual std::expected<QList<WindowDescription>, PlatformError> visibleWindows() const = 0;
    // Every normal window and dialog the window manager manages, on any desktop, minimised ones
    // included, front to back: what a window switcher lists. A sentence when the list cannot be read.
    virtual std::expected<QList<WindowDescription>, PlatformError> clientWindows() const = 0;
    // One client window by id, wherever it is (any desktop, minimised); nothing once it is gone.
    virtual std::optional<WindowDescription> window(quint32 id) const = 0;
    // The window that has the focus, when the window manager names one.
    virtual std::optional<quint32> activeWindow() const = 0;
    // visibleWindows() and activeWindow() read together, where the session can answer both at once: a
    // hot key waits on every read. The focus is read even when the list cannot be.
    struct FocusAndWindows {
        std::optional<quint32> active;
        std::expected<QList<WindowDescription>, PlatformError> windows;
    };
    virtual FocusAndWindows focusAndVisibleWindows() const { return {activeWindow(), visibleWindows()}; }
    // Whether the keys typed now go to `window` (one of this process's top-level windows) or a window
    // inside it: the server's own answer, which can run ahead of activeWindow() and of what the
    // toolkit has told the window. Nothing where the session cannot say.
    virtual std::optional<bool> holdsKeyboard(quint32 window) const {
        (void)window;
        return std::nullopt;
    }

    // Following the window that has the focus: the watch calls its function on the main thread each
    // time the window manager names another one (none: nothing has the focus). Destroying it stops it; it never
    // outlives the window system.
    class ActiveWindowWatch {
    public:
        virtual ~ActiveWindowWatch() = default;
    };
    // Null where the session cannot say when the focus moves; a caller then reads activeWindow() when
    // it needs it.
    virtual std::unique_ptr<ActiveWindowWatch> watchActiveWindow(std::function<void(std::optional<quint32>)> changed) {
        (void)changed;
        return nullptr;
    }
    // The monitors, the primary first, then left to right; never empty while a screen exists.
    virtual QList<DisplayArea> displays() const = 0;
    // The running window manager's name as it gives it ("Openbox"); empty when none says.
    virtual QString windowManagerName() const = 0;
    // Whether the process still runs; nothing when no such process exists.
    virtual std::optional<ProcessState> process(qint64 pid) const = 0;

    // Asks the window manager to place the window's outer frame at `position` and/or give it `size`
    // (at least one of them), taking it out of the maximised state first.
    virtual std::expected<void, PlatformError>
    moveResize(quint32 id, std::optional<QPoint> position, std::optional<QSize> size) = 0;
    // Asks the window manager to maximise the window along the axes given, as its own maximise command
    // would; it remembers the frame the window had, for when it is taken out of that state. Nothing is
    // asked when both are false.
    virtual std::expected<void, PlatformError> maximize(quint32 id, bool vertically, bool horizontally) = 0;
    // Brings the window forward with the focus, restoring it when minimised.
    virtual std::expected<void, PlatformError> activate(quint32 id) = 0;
    virtual std::expected<void, PlatformError> minimize(quint32 id) = 0;
    // Takes a minimised window back to the screen without activating it.
    virtual std::expected<void, PlatformError> restore(quint32 id) = 0;
    // Asks the window to close as its close button would: the application may ask the user first.
    virtual std::expected<void, PlatformError> close(quint32 id) = 0;
    virtual std::expected<void, PlatformError> setFullScreen(quint32 id, bool fullScreen) = 0;

    // States a window of ours asks the window manager for (_NET_WM_STATE); sticky also puts the window
    // on every desktop.
    enum class State { above, sticky, skipTaskbar, skipPager };
    // Adds `states` to the window's state before it is mapped, where window managers read it (a request
    // to a mapped window's manager would come too late for the first placement): `id` is a window of
    // this process, created but not shown. States it has already are kept. Returns once the server
    // holds them.
    virtual std::expected<void, PlatformError> setStatesBeforeMapping(quint32 id,
                                                                      const QList<State>& states) = 0;
};

} // namespace talvorn::platform
