#pragma once

#include "TALVORN/kit/KitSurface.h"

#include <optional>

namespace talvorn {

class KitSwitch;
class KitText;
class SymbolTile;

// A row with an optional symbol, a title and optional subtitle (neither limited in lines) and a switch
// for a setting that the caller owns: the row shows isChecked() and a flip by the user emits toggled();
// the row stores nothing. Rows and tiles with a switch share this API (V3SwitchTile, V3OptionRow). The switch
// is labelled with the title for assistive technologies. Surface colour, radius 16, 16 points of padding,
// V2Shadow.
class V2SwitchRow final : public KitSurface {
    Q_OBJECT
public:
    static constexpr qreal cornerRadius = 16;
    static constexpr int padding = 16;

    V2SwitchRow(const QString& title, const std::optional<QString>& subtitle,
                const std::optional<QString>& symbol, bool isOn, QWidget* parent = nullptr);

    bool isChecked() const;
    // Shows the setting's value; emits nothing.
    void setChecked(bool checked);

    // Null without a symbol or subtitle.
    SymbolTile* symbolView() const { return m_symbol; }
    KitText* titleView() const { return m_title; }
    KitText* subtitleView() const { return m_subtitle; }

Q_SIGNALS:
    // The user flipped the switch to `checked` (by pointer or keyboard).
    void toggled(bool checked);

private:
    SymbolTile* m_symbol = nullptr;
    KitText* m_title;
    KitText* m_subtitle = nullptr;
    KitSwitch* m_switch;
};

} // namespace talvorn
