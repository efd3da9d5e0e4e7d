#pragma once

#include "TALVORN/kit/KitSurface.h"

namespace talvorn {

class KitText;
class SymbolTile;

// The panel shown where a list or section has nothing to show yet: a symbol on a 48-point well tile,
// the explanation (wrapping, never cut) and the caller's action at the trailing end. Surface colour,
// radius 18, 16 points of padding, V2Shadow.
class V2Empty final : public KitSurface {
public:
    static constexpr qreal cornerRadius = 18;
    static constexpr int padding = 16;
    static constexpr qreal tileSide = 48;

    // Takes over `action`, which may be null.
    V2Empty(const QString& symbol, const QString& text, QWidget* action = nullptr, QWidget* parent = nullptr);

    SymbolTile* tile() const { return m_tile; }
    KitText* textView() const { return m_text; }
    QWidget* action() const { return m_action; }

private:
    SymbolTile* m_tile;
    KitText* m_text;
    QWidget* m_action;
};

} // namespace talvorn
