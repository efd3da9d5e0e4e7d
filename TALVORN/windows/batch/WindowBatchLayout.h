#pragma once

#include "TALVORN/vocabulary/DisplayGeometry.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <optional>

namespace talvorn {

// How several windows are placed together on one display: side by side in rows (tile), or
// overlapping, each a step further from the top-left corner (cascade).
enum class WindowBatchLayout {
    tile,
    cascade,
};

// "Tile" or "Cascade": the stored form and the picker's text.
QString rawValue(WindowBatchLayout layout);

// Frames for `count` windows (1 to 32) on the display's visible frame with `gap` points (0 to 64)
// between them and the edges, in placement order; none when an input is out of range or a piece
// would be too small. Pure; any thread.
std::optional<QList<QRectF>> batchFrames(WindowBatchLayout layout, int count, const DisplayGeometry& display,
                                         double gap);

} // namespace talvorn
