#pragma once

#include "TALVORN/kit/PressableSurface.h"

#include <optional>

namespace talvorn {

class KitText;
class SymbolTile;

// A full-width row card that leads somewhere: an icon tile in `tint`, the title (up to two lines) with an
// optional subtitle, an optional badge in a capsule and a chevron, on the surface colour (radius 16) with
// V2Shadow. At least 64 points high; offered more height it fills it, content centred. Emits clicked().
class V2Card final : public PressableSurface {
public:
    static constexpr qreal cornerRadius = 16;
    static constexpr int padding = 12;
    static constexpr int minimumHeight = 64;
    static constexpr qreal tileSide = 36;

    V2Card(const QString& title, const QString& symbol, const std::optional<QString>& subtitle,
           const AdaptiveColor& tint, const std::optional<QString>& badge, QWidget* parent = nullptr);

    SymbolTile* tile() const { return m_tile; }
    KitText* titleView() const { return m_title; }
    // Null without a subtitle or badge.
    KitText* subtitleView() const { return m_subtitle; }
    QWidget* badgeView() const { return m_badge; }
    SymbolTile* chevron() const { return m_chevron; }

private:
    SymbolTile* m_tile;
    KitText* m_title;
    KitText* m_subtitle = nullptr;
    QWidget* m_badge = nullptr;
    SymbolTile* m_chevron;
};

} // namespace talvorn
