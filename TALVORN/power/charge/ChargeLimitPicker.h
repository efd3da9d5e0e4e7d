#pragma once

#include <QList>
#include <QWidget>
#include <optional>

class QLabel;
class QSlider;

namespace talvorn {

class KitPicker;
class KitText;

// Chooses a charge-limit percentage: the choice large with the battery's charge beside it, then a menu of
// the offered steps (with the current value always among them) or a slider over 20–100. 100 means no
// limit. It applies nothing: it only reports what the user picked, and the caller's own button (named by
// `commitAction`) commits it.
class ChargeLimitPicker final : public QWidget {
    Q_OBJECT

public:
    ChargeLimitPicker(double selection, std::optional<int> charge, std::optional<QList<int>> choices,
                      const QString& commitAction, QWidget* parent = nullptr);

    // The shown value: the selection rounded half away from zero.
    static int shownValue(double selection);
    // The menu's entries: the choices and the shown value, once each, ascending.
    static QList<int> menuEntries(const QList<int>& choices, int shown);
    static QString entryText(int percentage);
    static QString accessibleValue(int percentage);

    // Shows a new selection, charge and offered steps in place, so focus and an open menu stay. False,
    // with nothing changed, when the steps need another kind of control (a slider for a menu, another
    // menu of steps): the caller then makes a new picker.
    bool update(double selection, std::optional<int> charge, const std::optional<QList<int>>& choices);

    int shown() const { return m_shown; }
    KitPicker* menu() const { return m_menu; }
    QSlider* slider() const { return m_slider; }

signals:
    // The user moved the slider or chose an entry.
    void selected(double percentage);

private:
    void showValue();

    int m_shown = 0;
    QList<int> m_entries;
    KitText* m_caption = nullptr;
    QLabel* m_value = nullptr;
    KitText* m_charge = nullptr;
    KitPicker* m_menu = nullptr;
    QSlider* m_slider = nullptr;
};

} // namespace talvorn
