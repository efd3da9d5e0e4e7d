#pragma once

#include "TALVORN/vocabulary/WindowArrangement.h"

#include <QRectF>

namespace talvorn {

// Where a window's cycle of repeated presses stands: the arrangement asked for, the position in its
// cycle members, and the frame the window was given.
struct CycleState {
    WindowArrangement action = WindowArrangement::leftHalf;
    int index = 0;
    QRectF frame;
};

} // namespace talvorn
