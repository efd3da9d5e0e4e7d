#pragma once

#include <QList>
#include <QWidget>

class QComboBox;

namespace talvorn {

class KitSegmentedControl;
class KitText;
class RadialController;
class RadialRing;
class V2SwitchRow;
class V3OptionRow;

// The Radial Menu page: the switch that turns the ring on, the key held to open it, a preview of the
// Everywhere ring and "Try It", how the ring is used, its look and place, and the controller's last message.
class RadialPage final : public QWidget {
    Q_OBJECT

public:
    explicit RadialPage(RadialController& controller, QWidget* parent = nullptr);

    V2SwitchRow& enabledRow() const { return *m_enabled; }
    QComboBox& holdKeyPicker() const { return *m_holdKey; }
    QComboBox& mouseButtonPicker() const { return *m_mouseButton; }
    KitSegmentedControl& sizePicker() const { return *m_size; }
    // The ring's switch rows: "Names under icons", "Open at the pointer", "Light up in the accent
    // colour", "Faster animation".
    const QList<V3OptionRow*>& ringRows() const { return m_ringRows; }
    // The "How it works" steps.
    QWidget* howItWorksCard() const { return m_steps; }

private:
    void refresh();

    RadialController& m_controller;
    V2SwitchRow* m_enabled;
    QComboBox* m_holdKey;
    QComboBox* m_mouseButton;
    RadialRing* m_preview;
    QWidget* m_stepsHolder = nullptr;
    QWidget* m_steps = nullptr;
    QString m_stepsTrigger;
    KitSegmentedControl* m_size;
    QList<V3OptionRow*> m_ringRows;
    KitText* m_message;
};

} // namespace talvorn
