/*
 * Compares a window's frame with a wanted one, giving position and size separate allowances.
 */
#include "TALVORN/windows/core/FrameMatch.h"

#include <algorithm>
#include <cmath>

namespace talvorn {

QSizeF FrameMatch::sizeSlack() const {
    // The larger value wins on each axis: with a limit of 3, a 10 × 20 step allows 10 across and
    // 20 down, while a 1 × 1 step leaves 3.
    return QSizeF(std::max(limit, double(resizeIncrement.width())), std::max(limit, double(resizeIncrement.height())));
}

bool FrameMatch::positionHolds(const QRectF& frame, const QRectF& wanted) const {
    return std::abs(frame.x() - wanted.x()) <= limit && std::abs(frame.y() - wanted.y()) <= limit;
}

bool FrameMatch::sizeHolds(const QSizeF& size, const QSizeF& wanted) const {
    const QSizeF slack = sizeSlack();
    return std::abs(size.width() - wanted.width()) <= slack.width() &&
           std::abs(size.height() - wanted.height()) <= slack.height();
}

bool FrameMatch::holds(const QRectF& frame, const QRectF& wanted) const {
    return positionHolds(frame, wanted) && sizeHolds(frame.size(), wanted.size());
}

} // namespace talvorn
