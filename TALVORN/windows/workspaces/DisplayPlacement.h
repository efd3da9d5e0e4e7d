#pragma once

#include "TALVORN/vocabulary/DisplayGeometry.h"

#include <QList>
#include <QRectF>
#include <optional>

namespace talvorn {

// Which display a window is on, and where it lands on another one. Pure; any thread.
struct DisplayPlacement final {
    // The display whose frame overlaps the window's frame most, the first on equal areas. With no
    // overlap: the only display, else the one whose centre is nearest the window's, the first on
    // ties. None for no displays.
    static std::optional<qsizetype> bestDisplayIndex(const QList<DisplayGeometry>& displays, const QRectF& frame);
    // The window's frame moved from the source visible frame onto the target one: its centre keeps
    // its relative place, its size scales with the two frames (at least 1, at most the target), it
    // stays inside the target, and every value is rounded to whole points. A source without area
    // gives the target itself.
    static QRectF frameOnDisplay(const QRectF& frame, const QRectF& source, const QRectF& target);
};

} // namespace talvorn
