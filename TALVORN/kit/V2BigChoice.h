#pragma once

#include "TALVORN/kit/PressableSurface.h"

#include <optional>

namespace talvorn {

class FittingText;
class KitText;
class SymbolTile;

// A large tile for choosing one of a few actions or modes: an icon disc, an optional accessory at
// the trailing end of the header row (key caps, say; shown only, its clicks fall through to the tile), the title (up to two lines,
// shrinking to 85 % before it is cut) and an optional one-line subtitle. A prominent choice is filled
// with its tint and drawn in white. At least 112 points high, content at the top-leading corner; radius
// 18 with V2Shadow. Emits clicked().
class V2BigChoice final : public PressableSurface {
public:
    static constexpr qreal cornerRadius = 18;
    static constexpr int padding = 16;
    static constexpr int minimumHeight = 112;
    static constexpr qreal discSide = 38;

    V2BigChoice(const QString& title, const QString& symbol, const std::optional<QString>& subtitle,
                bool prominent, const AdaptiveColor& tint, QWidget* accessory,
                QWidget* parent = nullptr);

    bool isProminent() const { return m_prominent; }
    SymbolTile* disc() const { return m_disc; }
    FittingText* titleView() const { return m_title; }
    // Null without a subtitle.
    KitText* subtitleView() const { return m_subtitle; }
    // The accessory it was given, reparented to the tile; null without one.
    QWidget* accessory() const { return m_accessory; }

private:
    bool m_prominent;
    SymbolTile* m_disc;
    FittingText* m_title;
    KitText* m_subtitle = nullptr;
    QWidget* m_accessory = nullptr;
};

} // namespace talvorn
