/*
 * Converts the displays a window system reports into the shared geometry type, keeping their order
 * and taking a fresh reading on each call.
 */
#include "TALVORN/vocabulary/DisplayGeometry.h"

#include "platform/windows/WindowSystem.h"

namespace talvorn {

QList<DisplayGeometry> DisplayGeometry::currentDisplays(const platform::WindowSystem& windows) {
    QList<DisplayGeometry> displays;
    for (const platform::DisplayArea& area : windows.displays())
        displays.append({area.id, QRectF(area.frame), QRectF(area.workArea), area.name});
    return displays;
}

} // namespace talvorn
