/*
 * Turns a region given as fractions of a display into a window rectangle in whole points, and
 * carries it to and from JSON. Reading JSON checks only that the four numbers are there; whether
 * they make a usable region is decided later, when the rectangle is asked for. That step checks
 * region and frame, limits the gap, then works out each axis separately with the same arithmetic,
 * so neighbouring regions meet the same way across and down.
 */
#include "TALVORN/vocabulary/NormalizedWindowRegion.h"

#include "TALVORN/vocabulary/RecordJson.h"

#include <algorithm>
#include <cmath>

namespace talvorn {

namespace {

constexpr double smallestExtent = 0.05;
constexpr double unitSlack = 1.000001;
// A start and extent that add up to just under 1 through rounding still count as touching the far
// edge and get the full gap.
constexpr double farEdge = 0.999999;
constexpr double roundingNudge = 0.000000001;

struct Span {
    double start;
    double end;
};

// One axis of the frame: `position` and `extent` are the region's fractions, `origin` and `size`
// the visible frame's, `gap` the full edge gap.
Span axisSpan(double position, double extent, double origin, double size, double gap) {
    const double half = gap / 2;
    const double leading = position == 0 ? gap : half;
    const double trailing = position + extent >= farEdge ? gap : half;
    // The shared edge is made whole before the gap is applied, so both neighbours start from the
    // same number. With size 1000 and gap 10, the left half runs from 10 to 495 and the right half
    // from 505 to 990, which leaves 10 between them.
    const double start = std::floor(std::floor(origin + size * position + roundingNudge) + leading + 0.5);
    const double end = std::floor(
        std::floor(origin + size * std::min(1.0, position + extent) + roundingNudge) - trailing + 0.5);
    return {start, end};
}

} // namespace

bool NormalizedWindowRegion::isWithinUnitSquare() const {
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(width) || !std::isfinite(height))
        return false;
    return x >= 0 && y >= 0 && width >= smallestExtent && height >= smallestExtent &&
           x + width <= unitSlack && y + height <= unitSlack;
}

std::optional<QRectF> NormalizedWindowRegion::frame(const QRectF& visibleFrame, double gap) const {
    if (!isWithinUnitSquare() || !std::isfinite(gap))
        return std::nullopt;
    const double left = visibleFrame.left();
    const double top = visibleFrame.top();
    const double frameWidth = visibleFrame.width();
    const double frameHeight = visibleFrame.height();
    // The right and bottom edges are sums, which can overflow to infinity even when each part is
    // finite.
    for (const double value :
         {left, top, visibleFrame.right(), visibleFrame.bottom(), frameWidth, frameHeight}) {
        if (!std::isfinite(value))
            return std::nullopt;
    }
    if (!(frameWidth > 0) || !(frameHeight > 0))
        return std::nullopt;

    double effectiveGap = gap > 0 ? gap : 0;
    // The gap is at most an eighth of the shorter side: on a frame 100 points high, a gap of 40
    // becomes 12.5. A negative gap has already become 0.
    effectiveGap = std::min(effectiveGap, 0.125 * std::min(frameWidth, frameHeight));

    const Span horizontal = axisSpan(x, width, left, frameWidth, effectiveGap);
    const Span vertical = axisSpan(y, height, top, frameHeight, effectiveGap);
    // A small region can still be used up by its gaps: 0.05 of 1000 starting at 0.5 with gap 60
    // would run from 530 to 520.
    if (!(horizontal.start < horizontal.end) || !(vertical.start < vertical.end))
        return std::nullopt;
    return QRectF(horizontal.start, vertical.start, horizontal.end - horizontal.start,
                  vertical.end - vertical.start);
}

QJsonObject NormalizedWindowRegion::toJson() const {
    return QJsonObject{
        {QStringLiteral("x"), x},
        {QStringLiteral("y"), y},
        {QStringLiteral("width"), width},
        {QStringLiteral("height"), height},
    };
}

std::expected<NormalizedWindowRegion, WindowRecordError>
NormalizedWindowRegion::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::unexpected(WindowRecordError{QStringLiteral("The window region is not a JSON object.")});
    const QJsonObject object = value.toObject();
    const QString record = QStringLiteral("window region");
    NormalizedWindowRegion region;
    // The keys must match those toJson writes. The first one that fails ends the read with its own
    // error, and the partly filled region is dropped.
    for (const auto& [key, field] :
         {std::pair{QStringLiteral("x"), &region.x}, std::pair{QStringLiteral("y"), &region.y},
          std::pair{QStringLiteral("width"), &region.width},
          std::pair{QStringLiteral("height"), &region.height}}) {
        const auto number = recordjson::number(object, key, record);
        if (!number)
            return std::unexpected(number.error());
        *field = *number;
    }
    return region;
}

} // namespace talvorn
