#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <QtGlobal>

namespace talvorn::platform {

// One top-level window of a client as the window system sees it now. Frames are in root-window pixels
// (origin at the top left of the first screen, y down) and are the outer frame the user sees: the
// window manager's decorations included, a client-side shadow margin left out.
struct WindowDescription {
    // The client window's X id; the identity of the window for as long as it exists.
    quint32 id = 0;
    // The process that owns the window as the X server reports it; 0 when it cannot tell (a client on
    // another machine).
    qint64 pid = 0;
    // May be empty.
    QString title;
    // The application's name as the desktop shows it; never empty.
    QString ownerName;
    // The application's desktop-file id; empty when none matches.
    QString applicationId;
    QRect frame;
    bool minimized = false;
    // Maximised by the window manager along each axis (_NET_WM_STATE_MAXIMIZED_VERT and _HORZ).
    bool maximizedVertically = false;
    bool maximizedHorizontally = false;
    // Whether the window manager lets the window be moved, and resized.
    bool canMove = true;
    bool canResize = true;
    // The steps the client resizes in (a terminal's character cell); 1 × 1 when it has none.
    QSize resizeIncrement{1, 1};
    // A dialog (its type, or transient for another window) rather than a normal window.
    bool dialog = false;
    bool fullScreen = false;
    // Mapped on the current desktop (or on all of them) and not minimised.
    bool onScreen = true;
    // Whether the window manager offers closing, minimising and full screen for it.
    bool canClose = true;
    bool canMinimize = true;
    bool canFullScreen = true;

    friend bool operator==(const WindowDescription&, const WindowDescription&) = default;
};

} // namespace talvorn::platform
