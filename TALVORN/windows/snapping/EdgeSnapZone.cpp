/*
 * Maps each zone to a name and to the list of sizes it offers, all from constant tables. A zone's
 * numeric value indexes the name table, and parsing a name searches that table and takes the zone
 * at the same index. The returned spans view static arrays, so they stay valid for the whole run.
 */
#include "TALVORN/windows/snapping/EdgeSnapZone.h"

#include <array>

namespace talvorn {

namespace {

using A = WindowArrangement;
using Z = EdgeSnapZone;

// Must keep the enum's declaration order, because rawValue uses the zone's value as an index:
// Z::top is 2 and reads the third name.
constexpr std::array zones{Z::left,       Z::right,       Z::top,         Z::topLeft,       Z::topRight,
                           Z::bottomLeft, Z::bottomRight, Z::bottomLeft3, Z::bottomCenter3, Z::bottomRight3};
constexpr std::array<const char*, zones.size()> zoneNames{
    "left",       "right",       "top",         "topLeft",       "topRight",
    "bottomLeft", "bottomRight", "bottomLeft3", "bottomCenter3", "bottomRight3"};

constexpr std::array leftSizes{A::leftHalf, A::leftTwoThirds, A::leftThird};
constexpr std::array rightSizes{A::rightHalf, A::rightTwoThirds, A::rightThird};
constexpr std::array topSizes{A::maximize, A::almostMaximize, A::topHalf};
constexpr std::array topLeftSizes{A::topLeftQuarter, A::gridSixth11};
constexpr std::array topRightSizes{A::topRightQuarter, A::gridSixth13};
constexpr std::array bottomLeftSizes{A::bottomLeftQuarter, A::gridSixth21};
constexpr std::array bottomRightSizes{A::bottomRightQuarter, A::gridSixth23};
// Starts with the third, so entering bottomLeft3 shows leftThird first, where the left zone shows
// leftHalf.
constexpr std::array bottomLeft3Sizes{A::leftThird, A::leftTwoThirds};
constexpr std::array bottomCenter3Sizes{A::centerThird, A::centerHalf};
constexpr std::array bottomRight3Sizes{A::rightThird, A::rightTwoThirds};

} // namespace

QString rawValue(EdgeSnapZone zone) {
    return QString::fromLatin1(zoneNames[static_cast<std::size_t>(zone)]);
}

// The match is exact and case-sensitive, so "Left" gives nullopt.
std::optional<EdgeSnapZone> edgeSnapZoneFromRaw(const QString& rawValue) {
    for (std::size_t i = 0; i < zoneNames.size(); ++i) {
        if (rawValue == QLatin1String(zoneNames[i]))
            return zones[i];
    }
    return std::nullopt;
}

std::span<const EdgeSnapZone> allEdgeSnapZones() {
    return zones;
}

std::span<const WindowArrangement> edgeSnapZoneArrangements(EdgeSnapZone zone) {
    switch (zone) {
    case Z::left:
        return leftSizes;
    case Z::right:
        return rightSizes;
    case Z::top:
        return topSizes;
    case Z::topLeft:
        return topLeftSizes;
    case Z::topRight:
        return topRightSizes;
    case Z::bottomLeft:
        return bottomLeftSizes;
    case Z::bottomRight:
        return bottomRightSizes;
    case Z::bottomLeft3:
        return bottomLeft3Sizes;
    case Z::bottomCenter3:
        return bottomCenter3Sizes;
    case Z::bottomRight3:
        return bottomRight3Sizes;
    }
    // Reached only by a value outside the enum; it keeps the result non-empty.
    return leftSizes;
}

} // namespace talvorn
