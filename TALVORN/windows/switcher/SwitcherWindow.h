#pragma once

#include <QRectF>
#include <QString>
#include <QUuid>
#include <QtGlobal>
#include <limits>
#include <optional>

namespace talvorn {

// One window as the switcher lists it, another application's or one of TALVORN's own. A plain value:
// the inventory and the own-window registry fill it; the controller, the filters and the panel read it.
struct SwitcherWindow {
    static constexpr qint64 unmatchedStackingOrder = std::numeric_limits<qint64>::max();

    // Stable while the window's source keeps tracking it; unique within the process run.
    QUuid id;
    qint32 processID = 0;
    QString appName;
    // The application's desktop-file id; empty when it has none.
    QString bundleID;
    // Trimmed of surrounding white space and line breaks; may be empty.
    QString title;
    // Global coordinates, origin at the top left of the first screen, y down.
    QRectF bounds;
    // The X window id when the window has one.
    std::optional<quint32> windowID;
    bool isMinimized = false;
    // Its application is hidden (never on Linux desktops, kept for the filters' rules).
    bool isHidden = false;
    // Monotonic nanoseconds of the last focus seen; 0 for never. Larger is more recent.
    quint64 recency = 0;
    // Position in the front-to-back list, smaller nearer the front.
    qint64 stackingOrder = unmatchedStackingOrder;
    bool isOnScreen = false;
    bool isFullScreen = false;
    bool isDialog = false;
    bool canClose = false;
    bool canMinimize = false;
    bool canFullScreen = false;

    // The title, or the application's name when the title is empty.
    QString displayTitle() const { return title.isEmpty() ? appName : title; }

    friend bool operator==(const SwitcherWindow& a, const SwitcherWindow& b) {
        // Exact: Qt's own rectangle comparison forgives small differences.
        const bool sameBounds = a.bounds.x() == b.bounds.x() && a.bounds.y() == b.bounds.y() &&
                                a.bounds.width() == b.bounds.width() && a.bounds.height() == b.bounds.height();
        return a.id == b.id && a.processID == b.processID && a.appName == b.appName && a.bundleID == b.bundleID &&
               a.title == b.title && sameBounds && a.windowID == b.windowID && a.isMinimized == b.isMinimized &&
               a.isHidden == b.isHidden && a.recency == b.recency && a.stackingOrder == b.stackingOrder &&
               a.isOnScreen == b.isOnScreen && a.isFullScreen == b.isFullScreen && a.isDialog == b.isDialog &&
               a.canClose == b.canClose && a.canMinimize == b.canMinimize && a.canFullScreen == b.canFullScreen;
    }
};

} // namespace talvorn
