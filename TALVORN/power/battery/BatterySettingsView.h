#pragma once

#include <QWidget>

namespace talvorn {

class BatteryController;
class KitPicker;
class V3OptionRow;

// The history settings of the battery module, the body of the battery page's "Battery Options" sheet.
// Each control shows one field of the controller's preferences and hands the whole record, with that
// field changed, to BatteryController::setPreferences. Main thread.
class BatterySettingsView final : public QWidget {
    Q_OBJECT
public:
    explicit BatterySettingsView(BatteryController& controller, QWidget* parent = nullptr);

    V3OptionRow* recordRow() const { return m_record; }
    KitPicker* retentionPicker() const { return m_retention; }

private:
    void showPreferences();

    BatteryController& m_controller;
    V3OptionRow* m_record;
    KitPicker* m_retention;
};

} // namespace talvorn
