#pragma once

#include <QWidget>

class QSlider;

namespace talvorn {

class ExtraBrightnessController;
class KitSwitch;
class KitText;

// The Displays page's extra-brightness card: the switch, the level slider from 100 % to 250 % and the
// controller's note. Main thread.
class ExtraBrightnessCard final : public QWidget {
    Q_OBJECT

public:
    explicit ExtraBrightnessCard(ExtraBrightnessController& controller, QWidget* parent = nullptr);

    // The level as a percentage, rounded half away from zero: "140 %".
    static QString percentText(double level);

private:
    void refresh();

    ExtraBrightnessController& m_controller;
    KitSwitch* m_switch = nullptr;
    QSlider* m_slider = nullptr;
    KitText* m_percent = nullptr;
    KitText* m_note = nullptr;
    QWidget* m_levelRow = nullptr;
};

} // namespace talvorn
