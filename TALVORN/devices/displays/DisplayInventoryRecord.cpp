/*
 * Turns a display's optional desktop frame into a readable size, dropping any fraction of a pixel.
 */
#include "TALVORN/devices/displays/DisplayInventoryRecord.h"

namespace talvorn {

QString DisplayInventoryRecord::desktopSizeLabel() const {
    if (!desktopFrame)
        return QStringLiteral("Not Available");
    return QStringLiteral("%1 × %2 px")
        .arg(qint64(desktopFrame->width()))
        .arg(qint64(desktopFrame->height()));
}

} // namespace talvorn
