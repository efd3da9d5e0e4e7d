#pragma once

#include <QWidget>
#include <optional>

namespace talvorn {

class KitSwitch;
class KitText;

// One settings line: the title (14 points) with an optional hint under it, both wrapping as the width
// requires, and the caller's control at the trailing end, vertically centred, at least 36 points from
// the texts. 10 points of padding above and below, none at the sides (the group supplies it). One
// element for assistive technologies. A switch row (withSwitch) has the API of every row and tile with a
// switch (V2SwitchRow, V3SwitchTile): isChecked(), setChecked() and toggled().
class V3OptionRow final : public QWidget {
    Q_OBJECT
public:
    // Takes over `control`.
    V3OptionRow(const QString& title, const std::optional<QString>& hint, QWidget* control,
                QWidget* parent = nullptr);

    // The common switch row: a regular-size switch named `title` for assistive technologies, its
    // label hidden, showing `isOn`. The caller follows the row's toggled signal.
    static V3OptionRow* withSwitch(const QString& title, const std::optional<QString>& hint, bool isOn,
                                   QWidget* parent = nullptr);

    QWidget* control() const { return m_control; }
    KitText* titleText() const { return m_title; }
    KitText* hintText() const { return m_hint; }

    // A switch row's state; a row with another control is never checked and ignores setChecked.
    bool isChecked() const;
    // Shows the setting's value; emits nothing.
    void setChecked(bool checked);

Q_SIGNALS:
    // The user flipped a switch row's switch to `checked` (by pointer or keyboard).
    void toggled(bool checked);

private:
    KitSwitch* switchControl() const;

    QWidget* m_control;
    KitText* m_title;
    KitText* m_hint = nullptr;
};

} // namespace talvorn
