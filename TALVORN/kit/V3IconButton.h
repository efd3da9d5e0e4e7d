#pragma once

#include "TALVORN/kit/AdaptiveColor.h"

#include <QAbstractButton>

namespace talvorn {

// A small round icon button: the symbol (13 points, semibold, in `tint`) on the kit's track colour in a
// 30-point circle, which is also its hit area. `help` is its tool tip and accessible name. Pressed and
// disabled looks come from V2PressStyle.
class V3IconButton final : public QAbstractButton {
public:
    static constexpr int diameter = 30;

    V3IconButton(const QString& symbol, const QString& help, const AdaptiveColor& tint,
                 QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    // For a button whose meaning flips (Pin and Unpin); the help text is the caller's.
    void setSymbol(const QString& symbol) {
        m_symbol = symbol;
        update();
    }

    QSize sizeHint() const override { return {diameter, diameter}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;

private:
    QString m_symbol;
    AdaptiveColor m_tint;
};

} // namespace talvorn
