#pragma once

#include "TALVORN/vocabulary/WindowArrangement.h"

#include <QHashFunctions>
#include <QString>
#include <optional>
#include <span>

namespace talvorn {

// The places of a display where a dragged window snaps. The bottom edge has no zone of its own: it
// snaps only through its three thirds, and only when the preferences ask for them. The raw value is
// the case name.
enum class EdgeSnapZone {
    left,
    right,
    top,
    topLeft,
    topRight,
    bottomLeft,
    bottomRight,
    bottomLeft3,
    bottomCenter3,
    bottomRight3,
};

QString rawValue(EdgeSnapZone zone);
std::optional<EdgeSnapZone> edgeSnapZoneFromRaw(const QString& rawValue);
// All ten zones in declaration order.
std::span<const EdgeSnapZone> allEdgeSnapZones();

// The sizes a zone offers, in the order that holding still walks through them; never empty. The
// first is the one shown when the zone is entered.
std::span<const WindowArrangement> edgeSnapZoneArrangements(EdgeSnapZone zone);

inline size_t qHash(EdgeSnapZone zone, size_t seed = 0) noexcept {
    return ::qHash(static_cast<int>(zone), seed);
}

} // namespace talvorn
