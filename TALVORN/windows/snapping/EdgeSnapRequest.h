#pragma once

#include "TALVORN/windows/core/WindowSnapshot.h"
#include "TALVORN/windows/snapping/EdgeSnapDestination.h"

#include <QRectF>

namespace talvorn {

// A confirmed snap: the dragged window (its bounds as read at the release), the destination the user
// saw and released on, and the window's frame when the drag began (after a size restore, that one).
struct EdgeSnapRequest {
    WindowSnapshot window;
    EdgeSnapDestination destination;
    QRectF originalFrame;
};

} // namespace talvorn
