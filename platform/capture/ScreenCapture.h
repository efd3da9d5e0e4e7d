#pragma once

#include "platform/PlatformError.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <chrono>
#include <expected>
#include <memory>
#include <optional>

namespace talvorn::platform {

// Windows of ours that are leaving the screen, watched from before they were hidden.
class OffScreenWatch {
public:
    virtual ~OffScreenWatch() = default;
    // Returns once the display server has taken the watched windows off the screen and what lay beneath
    // has been drawn over their places, so that a shot taken next cannot hold them; at the latest after
    // `limit`. True when the server confirmed they are gone. Called again, it answers the same at once.
    // Any thread.
    virtual bool wait(std::chrono::milliseconds limit) = 0;
};

using OffScreenWatches = QList<std::shared_ptr<OffScreenWatch>>;

// Waits on each watch in turn, all within one `limit`. True when every one heard its windows go.
inline bool waitUntilOffScreen(const OffScreenWatches& watches, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool gone = true;
    for (const std::shared_ptr<OffScreenWatch>& watch : watches) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        gone = watch && watch->wait(std::max(left, std::chrono::milliseconds(0))) && gone;
    }
    return gone;
}

// The pixels of the screen for still captures. Every operation blocks on the display server and may be
// called from any thread (the capture runs on the thread pool, never on the main thread); a backend
// answers each call on a connection of its own. Rectangles are in root pixels (origin at the top left
// of the first screen, y down).
class ScreenCapture {
public:
    // One monitor; `id` is the capture's display number (the monitor's first output).
    struct Display {
        quint32 id = 0;
        QRect frame;
        // Pixels per point; 1 wherever the root's pixels are the captured pixels.
        double scale = 1.0;
        QString name;
        // The display's identity, the same at every start: from the EDID its first output sent (else its
        // connector), upper case with hyphens, as the Displays page names it. Empty where the session
        // cannot tell (the portal).
        QString uuid{};
        bool operator==(const Display&) const = default;
    };
    // A window the user may pick: a normal or dialog application window that is on the current desktop,
    // shown, and big enough to aim at; `frame` includes its decorations, but not the shadow a window
    // that draws its own decorations keeps around them.
    struct Window {
        quint32 id = 0;
        QRect frame;
        QString title;
        // The owning process as the client declares it (_NET_WM_PID), else as the display server knows it;
        // 0 when neither tells.
        qint64 pid = 0;
        bool operator==(const Window&) const = default;
    };

    virtual ~ScreenCapture() = default;

    // Whether this session lets TALVORN read the screen at all.
    virtual bool canCapture() const = 0;
    // The monitors, the first monitor first; never empty when it succeeds.
    virtual std::expected<QList<Display>, PlatformError> displays() const = 0;
    // The windows offered for picking, front to back. Without a window manager, the applications' own
    // top-level windows.
    virtual std::expected<QList<Window>, PlatformError> windows() const = 0;
    // The screen's pixels inside `rect` (cut to the screen), the pointer drawn in when asked.
    virtual std::expected<QImage, PlatformError> grabArea(const QRect& rect, bool showsCursor) const = 0;
    // One window with its decorations, without the windows in front of it where the session keeps
    // windows' pictures apart (a compositing manager runs); otherwise the screen under its frame. A
    // window that draws its own decorations comes without the shadow around them.
    virtual std::expected<QImage, PlatformError> grabWindow(quint32 window, bool showsCursor) const = 0;
    // The desktop's background picture inside `rect` (the wallpaper the desktop set on the root), without
    // the icons or windows drawn over it; nothing when the desktop set none.
    virtual std::optional<QImage> desktopPicture(const QRect& rect) const = 0;
    // The pointer's position now; nothing when the session cannot tell.
    virtual std::optional<QPoint> pointer() const = 0;
    // Begins watching `windows` (X window numbers of ours, on the screen now and about to be hidden)
    // for their leaving the screen. Called while they still show, before they are hidden: once one is gone from the
    // server, nothing tells whether what lay beneath it was drawn over already. Cheap (a few requests
    // to the display server), so it may be called on the main thread just before the hide. Nothing
    // when the session cannot tell.
    virtual std::shared_ptr<OffScreenWatch> watchOffScreen(const QList<quint32>& windows) const {
        (void)windows;
        return nullptr;
    }
    // A backend that keeps the last picture of the whole screen for the grab that follows (the portal,
    // which asks the user once per capture) lets go of it: the shot was cut from that picture already, or
    // none is taken. Others keep nothing.
    virtual void releaseHeldPicture() const {}
    // Turns the wheel `notches` times downwards (the content moves up) with the pointer at `at`, so
    // that whatever window lies there scrolls, as if the user did it; the pointer is put back after.
    virtual std::expected<void, PlatformError> scrollDown(const QPoint& at, int notches) const = 0;
};

} // namespace talvorn::platform
