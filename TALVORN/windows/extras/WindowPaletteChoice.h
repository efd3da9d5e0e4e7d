#pragma once

#include "TALVORN/vocabulary/WindowArrangement.h"
#include "TALVORN/windows/extras/TuckEdge.h"

#include <QString>
#include <variant>

namespace talvorn {

// What one button of the layout palette does: arrange the window, or tuck it to an edge.
struct WindowPaletteChoice {
    std::variant<WindowArrangement, TuckEdge> value;

    static WindowPaletteChoice arrange(WindowArrangement arrangement) { return {arrangement}; }
    static WindowPaletteChoice tuck(TuckEdge edge) { return {edge}; }

    bool isArrange() const { return std::holds_alternative<WindowArrangement>(value); }
    // The arrangement's title, or "Tuck Away Left" / "Tuck Away Right".
    QString title() const;
    // The arrangement's raw value, or "tuck-left" / "tuck-right".
    QString id() const;

    friend bool operator==(const WindowPaletteChoice&, const WindowPaletteChoice&) = default;
};

} // namespace talvorn
