#pragma once

#include "TALVORN/vocabulary/DisplayGeometry.h"

#include <QRectF>

namespace talvorn {

// What edge snapping hands over with a drop: the display the destination was worked out on (the
// drop is refused when that display changed meanwhile), the frame the window goes to, and the frame
// it had before the drag, which a later restore gives back.
struct SnapPlacement {
    DisplayGeometry display;
    QRectF frame;
    QRectF originalFrame;
};

} // namespace talvorn
