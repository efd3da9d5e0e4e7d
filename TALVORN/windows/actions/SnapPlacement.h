#pragma once

#include <QRectF>

namespace talvorn {

// What edge snapping hands the window action service with a drop: the frame the window goes to, and
// the frame it had before the drag, which a later restore gives back.
struct SnapPlacement {
    QRectF frame;
    QRectF originalFrame;
};

} // namespace talvorn
