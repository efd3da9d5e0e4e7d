#pragma once

#include "TALVORN/kit/DSCategory.h"

#include <QWidget>
#include <optional>

namespace talvorn {

class KitText;
class SymbolTile;

// A compact row for a current item: a white symbol on a coloured rounded square, a title, an optional
// detail line and the caller's actions at the trailing end, on the soft hover colour. The square takes
// the tint when one is given, else the category's solid colour, else the accent colour. Its children
// stay separate elements for assistive technologies.
class DSNowRow final : public QWidget {
public:
    static constexpr qreal cornerRadius = 14;
    static constexpr qreal iconSide = 28;
    static constexpr qreal iconRadius = 9;

    // Takes over `actions`, which may be null.
    DSNowRow(const QString& symbol, std::optional<DSCategory> category, std::optional<AdaptiveColor> tint,
             const QString& title, const std::optional<QString>& detail, QWidget* actions = nullptr,
             QWidget* parent = nullptr);

    static AdaptiveColor squareColor(std::optional<DSCategory> category,
                                     const std::optional<AdaptiveColor>& tint);

    SymbolTile* icon() const { return m_icon; }
    KitText* titleView() const { return m_title; }
    // Null without a detail.
    KitText* detailView() const { return m_detail; }
    QWidget* actions() const { return m_actions; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SymbolTile* m_icon;
    KitText* m_title;
    KitText* m_detail = nullptr;
    QWidget* m_actions;
};

} // namespace talvorn
