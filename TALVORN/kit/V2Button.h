#pragma once

#include "TALVORN/kit/AdaptiveColor.h"

#include <QAbstractButton>
#include <optional>

namespace talvorn::platform {
struct AppearanceState;
}

namespace talvorn {

// The kit's capsule button: an optional symbol and a one-line title in 15-point semibold rounded type,
// 20 points of padding at each end, at least 44 points high, always as wide as its content (the title
// is never cut). Its role decides its colours; a primary button fills with its tint (Stop & Save in
// red), deepened where white text on it would read below 4.5:1. Emits clicked(); pressed and disabled
// looks come from V2PressStyle.
class V2Button final : public QAbstractButton {
public:
    enum class Role {
        normal,
        primary,
        destructive,
    };

    // Renames the button for assistive technologies too (setButtonTitle). Hides QAbstractButton's,
    // which is not virtual.
    void setText(const QString& text);

    static constexpr int horizontalPadding = 20;
    static constexpr int minimumHeight = 44;
    static constexpr int symbolSpacing = 6;

    V2Button(const QString& title, const std::optional<QString>& symbol, Role role, const AdaptiveColor& tint,
             QWidget* parent = nullptr);

    std::optional<QString> symbol() const { return m_symbol; }
    Role role() const { return m_role; }
    const AdaptiveColor& tint() const { return m_tint; }

    static const QFont& labelFont();
    // The capsule's fill: the well colour, the accent's fill, or red at 15 %.
    static AdaptiveColor fill(Role role);
    // A primary button's fill is `tint` behind white text (the accent's own fill for the accent); the
    // other roles keep their fill whatever the tint.
    static AdaptiveColor fill(Role role, const AdaptiveColor& tint);
    // The title's and symbol's colour: primary, white, or red.
    static AdaptiveColor content(Role role);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;

private:
    qreal symbolSide() const;

    std::optional<QString> m_symbol;
    Role m_role;
    AdaptiveColor m_tint;
};

} // namespace talvorn
