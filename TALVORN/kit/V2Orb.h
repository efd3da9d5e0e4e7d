#pragma once

#include "TALVORN/kit/AdaptiveColor.h"

#include <QWidget>

namespace talvorn::platform {
struct AppearanceState;
}

namespace talvorn {

// A large round symbol badge that shows whether something is on: the symbol in `tint` on `tint` at 16 %
// when on, in the secondary colour on the well colour when off, in a circle of exactly 104 points.
// Decorative: no accessible name, no clicks.
class V2Orb final : public QWidget {
public:
    static constexpr int side = 104;
    static constexpr qreal glyphPixels = 44;

    V2Orb(const QString& symbol, bool on, const AdaptiveColor& tint, QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    bool isOn() const { return m_on; }
    void setOn(bool on);

    QColor symbolColor(const platform::AppearanceState& appearance) const;
    QColor circleColor(const platform::AppearanceState& appearance) const;

    QSize sizeHint() const override { return {side, side}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    bool m_on;
    AdaptiveColor m_tint;
};

} // namespace talvorn
