/*
 * Converts a tuck edge to its stored text and back; matching is exact and case-sensitive, and
 * other text gives none.
 */
#include "TALVORN/windows/extras/TuckEdge.h"

namespace talvorn {

QString rawValue(TuckEdge edge) {
    return edge == TuckEdge::left ? QStringLiteral("left") : QStringLiteral("right");
}

std::optional<TuckEdge> tuckEdgeFromRaw(const QString& rawValue) {
    if (rawValue == QLatin1String("left"))
        return TuckEdge::left;
    if (rawValue == QLatin1String("right"))
        return TuckEdge::right;
    return std::nullopt;
}

} // namespace talvorn
