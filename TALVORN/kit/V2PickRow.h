#pragma once

#include "TALVORN/kit/PressableSurface.h"

#include <optional>

namespace talvorn {

class KitText;
class SymbolTile;

// A selectable row of a list of options: an icon tile, a one-line title and subtitle, the caller's
// trailing content and, when selected, a check mark and a 2-point outline in `tint` (and a solid tile with
// a white symbol). The caller owns the selection: a click emits clicked() and changes nothing by itself.
// Selected rows read as checked to assistive technologies. Radius 16 with V2Shadow.
class V2PickRow final : public PressableSurface {
public:
    static constexpr qreal cornerRadius = 16;
    static constexpr int padding = 12;
    static constexpr qreal tileSide = 38;
    static constexpr qreal selectedOutlineWidth = 2;

    // Takes over `trailing`, which may be null; it stays a live control.
    V2PickRow(const QString& title, const QString& symbol, const std::optional<QString>& subtitle,
              bool selected, const AdaptiveColor& tint, QWidget* trailing = nullptr,
              QWidget* parent = nullptr);

    bool isSelected() const { return isChecked(); }
    void setSelected(bool selected);

    SymbolTile* tile() const { return m_tile; }
    KitText* titleView() const { return m_title; }
    KitText* subtitleView() const { return m_subtitle; }
    QWidget* trailing() const { return m_trailing; }
    // Shown only while selected.
    SymbolTile* checkMark() const { return m_check; }

protected:
    void nextCheckState() override;

private:
    void applySelection();

    AdaptiveColor m_tint;
    SymbolTile* m_tile;
    KitText* m_title;
    KitText* m_subtitle = nullptr;
    QWidget* m_trailing;
    SymbolTile* m_check;
};

} // namespace talvorn
