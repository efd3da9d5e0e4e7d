#pragma once

#include "TALVORN/vocabulary/DisplayGeometry.h"
#include "TALVORN/vocabulary/WindowArrangement.h"
#include "TALVORN/windows/snapping/EdgeSnapZone.h"

#include <QRectF>
#include <QString>
#include <optional>

namespace talvorn {

// Where a dragged window would snap: an arrangement of a zone on one display, or a saved region.
struct EdgeSnapDestination {
    // `customRegion` for a saved region.
    WindowArrangement arrangement = WindowArrangement::leftHalf;
    DisplayGeometry display;
    QRectF frame;
    // The saved region's name; none for a zone.
    std::optional<QString> regionName;
    // None for a saved region.
    std::optional<EdgeSnapZone> zone;
    // Index into the zone's sizes; 0 for a saved region.
    int step = 0;

    // Rectangles compared exactly.
    friend bool operator==(const EdgeSnapDestination& a, const EdgeSnapDestination& b) {
        auto same = [](const QRectF& p, const QRectF& q) {
            return p.x() == q.x() && p.y() == q.y() && p.width() == q.width() && p.height() == q.height();
        };
        return a.arrangement == b.arrangement && a.display == b.display && same(a.frame, b.frame) &&
               a.regionName == b.regionName && a.zone == b.zone && a.step == b.step;
    }
};

} // namespace talvorn
