#pragma once

#include "TALVORN/island/controller/IslandValues.h"

#include <QColor>
#include <QRectF>
#include <QString>
#include <array>
#include <optional>

class QPainter;

namespace talvorn {

// The small marks the island draws beside the notch and in its bubble.

// The symbol of an ear control's button; `paused` is whether the activity it acts on is paused (a
// paused timer or song offers to play on).
QString islandEarControlSymbol(IslandEarControl control, bool paused);

// The four music bars' heights, in points, at `seconds` since 1 January 2001: at rest (5) while nothing
// plays or motion is reduced; otherwise a sine pattern between 3 and 14 points, scaled by the loudness
// where one is known (a loudness of 0.625 or more fills them).
struct MusicBars {
    static constexpr double rowHeight = 14;
    static constexpr double barWidth = 2.5;
    static constexpr double spacing = 2;
    static constexpr double restHeight = 5;
    // At most 15 redraws a second, and none while at rest.
    static constexpr int frameMilliseconds = 1000 / 15;

    static std::array<double, 4> heights(double seconds, bool playing, bool reduceMotion,
                                         std::optional<float> loudness = std::nullopt);
    static double width() { return 4 * barWidth + 3 * spacing; }
    // The bars as capsules, centred in `rect`.
    static void paint(QPainter& painter, const QRectF& rect, const QColor& tint, const std::array<double, 4>& heights);
};

// Seconds since 1 January 2001 UTC now, the clock the bars' pattern runs on.
double secondsSinceReferenceDate();

} // namespace talvorn
