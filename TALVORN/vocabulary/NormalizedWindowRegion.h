#pragma once

#include "TALVORN/vocabulary/WindowRecordError.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QRectF>
#include <expected>
#include <optional>

namespace talvorn {

// A part of a display as fractions of its visible frame: x and width of its width, y and height of
// its height, measured from the visible frame's top-left corner with y growing downward.
struct NormalizedWindowRegion {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    // All values finite, x and y at least 0, width and height at least 0.05, and x + width and
    // y + height at most 1.000001 (a little slack for fractions such as thirds).
    bool isWithinUnitSquare() const;

    // The window frame for this region on a display with this visible frame, keeping `gap` points
    // from the display's edges and half a gap from neighbouring regions; whole points. Absent when
    // the region, the frame or the gap is unusable, or no room is left between the gaps.
    std::optional<QRectF> frame(const QRectF& visibleFrame, double gap) const;

    QJsonObject toJson() const;
    // All four keys are required.
    static std::expected<NormalizedWindowRegion, WindowRecordError> fromJson(const QJsonValue& value);

    friend bool operator==(const NormalizedWindowRegion&, const NormalizedWindowRegion&) = default;
};

} // namespace talvorn
