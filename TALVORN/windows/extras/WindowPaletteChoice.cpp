/*
 * Turns a palette choice into its title and its identifier, taking the arrangement if there is one
 * and the tuck edge otherwise.
 */
#include "TALVORN/windows/extras/WindowPaletteChoice.h"

namespace talvorn {

QString WindowPaletteChoice::title() const {
    if (const auto* arrangement = std::get_if<WindowArrangement>(&value))
        return arrangementTitle(*arrangement);
    // With two alternatives in the variant, a failed arrangement test leaves the edge.
    return std::get<TuckEdge>(value) == TuckEdge::left ? QStringLiteral("Tuck Away Left")
                                                       : QStringLiteral("Tuck Away Right");
}

QString WindowPaletteChoice::id() const {
    if (const auto* arrangement = std::get_if<WindowArrangement>(&value))
        return rawValue(*arrangement);
    return QStringLiteral("tuck-") + rawValue(std::get<TuckEdge>(value));
}

} // namespace talvorn
