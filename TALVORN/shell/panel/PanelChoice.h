#pragma once

#include "TALVORN/kit/AdaptiveColor.h"

#include <QAbstractButton>
#include <functional>
#include <optional>

namespace talvorn {

// A large button for one of a few choices in a panel detail (durations, transport, capture modes,
// "Stop"): an optional symbol above a one-line title on a rounded rectangle of radius 14, at least 52
// points high and as wide as it is offered. Selected: white on `tint`; otherwise the primary label
// colour on the quiet fill. A long title shrinks to 80 % of its size, then is cut. Each click runs
// `action` once. Main thread only.
class PanelChoice final : public QAbstractButton {
public:
    static constexpr int minimumHeight = 52;
    static constexpr qreal cornerRadius = 14;
    static constexpr qreal titleSize = 13;

    PanelChoice(const QString& title, const std::optional<QString>& symbol, bool selected,
                const AdaptiveColor& tint, std::function<void()> action, QWidget* parent = nullptr);

    std::optional<QString> symbol() const { return m_symbol; }
    bool isSelected() const { return m_selected; }
    const AdaptiveColor& tint() const { return m_tint; }
    // The title's pixel size at the current width: 13, or down to 10.4 before it is cut.
    qreal fittedTitleSize() const;
    // The title as drawn at the current width (cut with an ellipsis when even the smallest size is
    // too wide).
    QString shownTitle() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;

private:
    QFont titleFont(qreal pixels) const;
    qreal titleWidth() const;

    std::optional<QString> m_symbol;
    bool m_selected;
    AdaptiveColor m_tint;
};

} // namespace talvorn
