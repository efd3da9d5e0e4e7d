#pragma once

#include "TALVORN/kit/AdaptiveColor.h"

#include <QAbstractButton>
#include <functional>
#include <optional>

namespace talvorn {

class KitText;
class SymbolTile;

// A full-width row for one item of a list in a panel detail (an audio device, a record, a link): a
// 28-point icon square, the title over an optional subtitle, one line each, the caller's trailing
// content and, when selected, a check mark in `tint`. Selection shows only in the icon square (white
// on `tint` instead of the primary colour on the icon-well fill), the check mark and the selected state
// for assistive technologies; the quiet background of radius 12 is the same either way. The whole row
// is the hit area; each click runs `action` once. Main thread only.
class PanelRow final : public QAbstractButton {
public:
    static constexpr int iconSide = 28;
    static constexpr qreal cornerRadius = 12;

    // Takes over `trailing`, which may be null.
    PanelRow(const QString& symbol, const QString& title, const std::optional<QString>& subtitle,
             bool selected, const AdaptiveColor& tint, std::function<void()> action,
             QWidget* trailing = nullptr, QWidget* parent = nullptr);

    bool isSelected() const { return m_selected; }
    SymbolTile* icon() const { return m_icon; }
    KitText* titleText() const { return m_title; }
    KitText* subtitleText() const { return m_subtitle; }
    QWidget* trailing() const { return m_trailing; }
    // Null unless selected.
    SymbolTile* checkMark() const { return m_check; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override;

private:
    bool m_selected;
    SymbolTile* m_icon;
    KitText* m_title;
    KitText* m_subtitle = nullptr;
    QWidget* m_trailing;
    SymbolTile* m_check = nullptr;
};

} // namespace talvorn
