#pragma once

#include "TALVORN/app/kit/KitSurface.h"

#include <optional>

namespace talvorn {

class KitSwitch;
class KitText;
class SymbolTile;

// A row with an optional symbol, a title and optional subtitle (neither limited in lines) and a switch
// for a setting that the caller owns: the switch shows isOn() and a flip by the user emits toggled();
// the row stores nothing. The switch is labelled with the title for assistive technologies. Surface
// colour, radius 16, 16 points of padding, V2Shadow.
class V2SwitchRow final : public KitSurface {
    Q_OBJECT
public:
    static constexpr qreal cornerRadius = 16;
    static constexpr int padding = 16;

    V2SwitchRow(const QString& title, const std::optional<QString>& subtitle,
                const std::optional<QString>& symbol, bool isOn, QWidget* parent = nullptr);

    bool isOn() const;
    // Shows the setting's value; emits nothing.
    void setOn(bool on);

    KitSwitch* switchControl() const { return m_switch; }
    // Null without a symbol or subtitle.
    SymbolTile* symbolView() const { return m_symbol; }
    KitText* titleView() const { return m_title; }
    KitText* subtitleView() const { return m_subtitle; }

Q_SIGNALS:
    // The user flipped the switch to `on`.
    void toggled(bool on);

private:
    SymbolTile* m_symbol = nullptr;
    KitText* m_title;
    KitText* m_subtitle = nullptr;
    KitSwitch* m_switch;
};

} // namespace talvorn
