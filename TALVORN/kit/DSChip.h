#pragma once

#include "TALVORN/kit/AdaptiveColor.h"

#include <QAbstractButton>
#include <optional>

namespace talvorn {

// A capsule with an optional symbol and a one-line title that emits clicked() when clicked and shows
// whether it is selected: semibold white on the accent colour when selected, primary on the well
// colour otherwise. The caller owns the selection; a click never changes it. Selected chips read as
// checked to assistive technologies. A chip that opens a menu ends in a small down chevron.
class DSChip final : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int horizontalPadding = 10;
    static constexpr int minimumHeight = 24;
    static constexpr int itemSpacing = 5;
    static constexpr qreal chevronSide = 8.5;
    static constexpr qreal chevronOpacity = 0.7;

    DSChip(const QString& title, const std::optional<QString>& symbol, bool selected,
           QWidget* parent = nullptr);

    std::optional<QString> symbol() const { return m_symbol; }
    void setSymbol(const std::optional<QString>& symbol);
    bool isSelected() const { return isChecked(); }
    void setSelected(bool selected);
    // The fill while selected; the accent colour when none is given.
    void setTint(const std::optional<AdaptiveColor>& tint);
    const std::optional<AdaptiveColor>& tint() const { return m_tint; }
    // A one-shot chip runs an action (Copy, Show) and is never selected: it reads as a button to
    // assistive technologies, not as a check box that never checks.
    bool isOneShot() const { return !isCheckable(); }
    void setOneShot(bool oneShot);
    // Whether the chip opens a menu, which adds the chevron after the title.
    bool opensMenu() const { return m_menu; }
    void setOpensMenu(bool menu);
    // The title's font: the detail font, semibold when selected.
    QFont titleFont() const;
    // The title as drawn at the current width (cut with an ellipsis when the chip is too narrow).
    QString visibleTitle() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override;
    bool hitButton(const QPoint& position) const override;

private:
    qreal symbolSide() const;
    qreal titleRoom() const;
    qreal chevronRoom() const;

    std::optional<QString> m_symbol;
    std::optional<AdaptiveColor> m_tint;
    bool m_menu = false;
};

} // namespace talvorn
