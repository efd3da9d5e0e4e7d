#pragma once

#include <QWidget>

class QComboBox;

namespace talvorn {

class KitText;
class RadialController;
class RadialRing;
class V2SwitchRow;

// The Radial Menu page: the switch that turns the ring on, the key held to open it, a preview of the
// Everywhere ring and "Try It", and the controller's last message.
class RadialPage final : public QWidget {
    Q_OBJECT

public:
    explicit RadialPage(RadialController& controller, QWidget* parent = nullptr);

    V2SwitchRow& enabledRow() const { return *m_enabled; }
    QComboBox& holdKeyPicker() const { return *m_holdKey; }
    QComboBox& mouseButtonPicker() const { return *m_mouseButton; }

private:
    void refresh();

    RadialController& m_controller;
    V2SwitchRow* m_enabled;
    QComboBox* m_holdKey;
    QComboBox* m_mouseButton;
    RadialRing* m_preview;
    KitText* m_message;
};

} // namespace talvorn
