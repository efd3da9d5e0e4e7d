#pragma once

#include "TALVORN/kit/KitSurface.h"

#include <optional>

namespace talvorn {

class KitSwitch;
class KitText;

// A compact tile for one on/off feature: the symbol in a 30-point circle (in `tint` while on, the
// secondary colour while off), the title on one line with an optional hint of at most two lines, and a
// small switch. It fills the space it is offered, content centred vertically, on the surface colour in
// a rectangle of radius 14 with V2Shadow of radius 10. Disabled, it is drawn at half opacity. The
// switched state is the caller's: the tile shows isChecked() and a flip by the user emits toggled(),
// as V2SwitchRow does.
class V3SwitchTile final : public KitSurface {
    Q_OBJECT
public:
    static constexpr qreal cornerRadius = 14;
    static constexpr qreal shadowRadius = 10;
    static constexpr qreal disabledOpacity = 0.5;

    V3SwitchTile(const QString& symbol, const QString& title, const std::optional<QString>& hint,
                 const AdaptiveColor& tint, bool isOn, QWidget* parent = nullptr);

    bool isChecked() const;
    // Shows the feature's state; emits nothing.
    void setChecked(bool checked);
    // The icon's colour now: the tint while on, the secondary colour while off.
    AdaptiveColor iconColor() const;
    // The opacity the tile is drawn at: 1, or 0.5 while disabled.
    qreal drawnOpacity() const;
    KitText* titleText() const { return m_title; }
    KitText* hintText() const { return m_hint; }

Q_SIGNALS:
    // The user flipped the switch to `checked` (by pointer or keyboard).
    void toggled(bool checked);

protected:
    void changeEvent(QEvent* event) override;

private:
    void followEnabled();

    AdaptiveColor m_tint;
    KitSwitch* m_toggle;
    QWidget* m_icon;
    KitText* m_title;
    KitText* m_hint = nullptr;
};

} // namespace talvorn
