#pragma once

#include <QRectF>

namespace talvorn {

// Global rectangles between Qt's top-left, y-down coordinates and the bottom-left, y-up ones that
// anchored panels are specified in, for a primary screen `primaryHeight` high. The conversion is its
// own inverse.
struct ScreenCoordinates {
    static QRectF flipped(const QRectF& rect, double primaryHeight) {
        return QRectF(rect.x(), primaryHeight - rect.y() - rect.height(), rect.width(), rect.height());
    }
};

} // namespace talvorn
