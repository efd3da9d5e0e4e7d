#pragma once

#include "TALVORN/kit/PressableSurface.h"

namespace talvorn {

class KitText;
class SymbolTile;

// One card of the Camera page's "More with the camera": a 36-point tile with the symbol, the title and
// a wrapping line of text on a card that is clickable as a whole. The tile is white on the accent fill
// while the card's feature is active, else the accent mark on its own tint.
class CameraActionCard final : public PressableSurface {
public:
    static constexpr qreal cornerRadius = 18;
    static constexpr int padding = 16;
    static constexpr qreal tileSide = 36;

    CameraActionCard(const QString& symbol, const QString& title, const QString& text, bool active,
                     QWidget* parent = nullptr);

    void setContent(const QString& symbol, const QString& title, bool active);
    bool active() const { return m_active; }
    QString title() const;
    SymbolTile* tile() const { return m_tile; }

private:
    SymbolTile* m_tile;
    KitText* m_title;
    KitText* m_text;
    bool m_active = false;
};

} // namespace talvorn
