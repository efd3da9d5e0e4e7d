#pragma once

#include <QRectF>
#include <QSize>
#include <QSizeF>

namespace talvorn {

// Whether a window stands at a frame it was given: the one rule behind confirming an arrangement,
// continuing a cycle of halves, undoing a batch, following a drag and finding a tucked window again.
// Positions compare within a few points. A client that resizes in whole steps (a terminal's character
// cell) lands up to one step away from any size asked of it, so its size compares within one step.
struct FrameMatch {
    static constexpr double tolerance = 3;

    // The window's resize steps; 1 × 1 (none) unless the client asks for steps.
    QSize resizeIncrement{1, 1};
    double limit = tolerance;

    QSizeF sizeSlack() const;
    bool positionHolds(const QRectF& frame, const QRectF& wanted) const;
    bool sizeHolds(const QSizeF& size, const QSizeF& wanted) const;
    bool holds(const QRectF& frame, const QRectF& wanted) const;
};

} // namespace talvorn
