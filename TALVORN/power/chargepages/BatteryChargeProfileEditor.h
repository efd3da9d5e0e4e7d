#pragma once

#include "TALVORN/power/charge/NamedChargeProfile.h"

#include <QDialog>

class QHBoxLayout;
class QLineEdit;
class QPushButton;

namespace talvorn {

class ChargeControlController;
class KitStepper;
class KitText;

// The "Charging Profile" sheet: a name and three coupled thresholds edited on a copy, which reaches the
// charge controller only through Save Profile. Lowering the limit pulls the resume level below it, so
// only the name can make the copy unacceptable. A refused save keeps the sheet open with the
// controller's message. Main thread only.
class BatteryChargeProfileEditor final : public QDialog {
    Q_OBJECT

public:
    static constexpr int sheetWidth = 490;
    static constexpr int margin = 24;

    BatteryChargeProfileEditor(ChargeControlController& controller, NamedChargeProfile profile, QWidget* parent = nullptr);

    const NamedChargeProfile& draft() const { return m_draft; }
    void setName(const QString& name);
    void setLimit(int limit);
    void setResumeBelow(int resume);
    void setMaximumTemperature(int celsius);
    bool canSave() const;
    // Stores the copy with its name trimmed; closes the sheet when the controller took it.
    bool save();

    QLineEdit* nameField() const { return m_name; }
    KitStepper* resumeStepper() const { return m_resume; }
    QPushButton* saveButton() const { return m_save; }

private:
    void rebuildResume();
    void refresh();

    ChargeControlController& m_controller;
    NamedChargeProfile m_draft;
    QLineEdit* m_name;
    KitStepper* m_limit;
    KitText* m_limitLabel;
    QHBoxLayout* m_resumeRow;
    KitStepper* m_resume = nullptr;
    KitText* m_resumeLabel;
    KitStepper* m_temperature;
    KitText* m_temperatureLabel;
    KitText* m_temperatureNote;
    KitText* m_error;
    QPushButton* m_save;
};

} // namespace talvorn
