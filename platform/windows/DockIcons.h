#pragma once

#include "platform/PlatformError.h"

#include <QList>
#include <QRect>
#include <QtGlobal>
#include <expected>

namespace talvorn::platform {

// A dock or panel window of the desktop, and the screen edge it is docked at (from its strut).
struct DockPanel {
    enum class Edge { bottom, top, left, right };

    quint32 window = 0;
    QRect frame;
    Edge edge = Edge::bottom;

    friend bool operator==(const DockPanel&, const DockPanel&) = default;
};

// Where a dock or taskbar draws a client window's button, as it tells the window manager for the
// minimise animation (_NET_WM_ICON_GEOMETRY). Root-window pixels.
struct DockIcon {
    quint32 window = 0;
    QRect icon;

    friend bool operator==(const DockIcon&, const DockIcon&) = default;
};

// The desktop's docks and the icons they publish. Docks drawn inside the compositor (a shell's dash)
// publish nothing: there is then no icon to find. Main thread.
class DockIcons {
public:
    virtual ~DockIcons() = default;

    virtual std::expected<QList<DockPanel>, PlatformError> docks() const = 0;
    // Every client window's published icon; windows without one are left out.
    virtual std::expected<QList<DockIcon>, PlatformError> icons() const = 0;
};

} // namespace talvorn::platform
