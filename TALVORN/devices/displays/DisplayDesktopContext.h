#pragma once

#include <QRectF>
#include <QString>

namespace talvorn {

// What the desktop knows of one screen, gathered on the main thread before a read.
struct DisplayDesktopContext {
    // The screen's model name from its EDID, else its connector; at most 256 characters.
    QString name;
    QRectF frame;
    QRectF visibleFrame;
    double backingScale = 1;
    // The first screen of the desktop's list: the main display when the server names no primary.
    bool first = false;
};

} // namespace talvorn
