#pragma once

#include <QList>
#include <QRectF>
#include <QString>
#include <QtGlobal>

namespace talvorn {

namespace platform {
class WindowSystem;
} // namespace platform

// One display in global points (origin at the top left of the first screen, y down): its whole frame
// and the part windows may use, less the desktop's panels. The window tools arrange windows on it and
// the Displays module places its overlays by it, so both read the displays the same way.
struct DisplayGeometry {
    quint32 displayID = 0;
    QRectF frame;
    QRectF visibleFrame;
    // The monitor's name (its connector, "DP-1"); empty when it has none. Not part of its identity.
    QString name = {};

    // The displays now, the primary first; empty when there is no screen.
    static QList<DisplayGeometry> currentDisplays(const platform::WindowSystem& windows);

    // Exact: Qt's own rectangle comparison forgives small differences.
    friend bool operator==(const DisplayGeometry& a, const DisplayGeometry& b) {
        auto same = [](const QRectF& p, const QRectF& q) {
            return p.x() == q.x() && p.y() == q.y() && p.width() == q.width() && p.height() == q.height();
        };
        return a.displayID == b.displayID && same(a.frame, b.frame) && same(a.visibleFrame, b.visibleFrame);
    }
};

} // namespace talvorn
