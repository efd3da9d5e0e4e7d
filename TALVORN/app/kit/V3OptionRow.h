#pragma once

#include <QWidget>
#include <optional>

namespace talvorn {

class KitSwitch;
class KitText;

// One settings line: the title (14 points) with an optional hint under it, both wrapping as the width
// requires, and the caller's control at the trailing end, vertically centred, at least 36 points from
// the texts. 10 points of padding above and below, none at the sides (the group supplies it). One
// element for assistive technologies.
class V3OptionRow final : public QWidget {
public:
    // Takes over `control`.
    V3OptionRow(const QString& title, const std::optional<QString>& hint, QWidget* control,
                QWidget* parent = nullptr);

    // The common switch row: a regular-size switch named `title` for assistive technologies, its
    // label hidden, showing `isOn`. The caller follows its toggled signal.
    static V3OptionRow* withSwitch(const QString& title, const std::optional<QString>& hint, bool isOn,
                                   QWidget* parent = nullptr);

    QWidget* control() const { return m_control; }
    // The switch of a switch row; none otherwise.
    KitSwitch* toggle() const;
    KitText* titleText() const { return m_title; }
    KitText* hintText() const { return m_hint; }

private:
    QWidget* m_control;
    KitText* m_title;
    KitText* m_hint = nullptr;
};

} // namespace talvorn
