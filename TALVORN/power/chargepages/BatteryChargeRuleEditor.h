#pragma once

#include "TALVORN/power/charge/ChargeProfileRule.h"

#include <QDialog>
#include <QList>
#include <optional>

class QAbstractButton;
class QLineEdit;
class QPushButton;
class QTimeEdit;

namespace talvorn {

class ChargeControlController;
class KitPicker;
class KitSwitch;
class KitText;

// The sheet in which one profile rule is made or changed. It edits a copy that reaches the rule set only
// through Save, which puts it in place of the stored rule with its id (or at the end) and hands the whole
// set to the charge controller. Times are clock times of the day, never shifted by a time zone. Main
// thread only.
class BatteryChargeRuleEditor final : public QDialog {
    Q_OBJECT

public:
    static constexpr int sheetWidth = 540;
    static constexpr int sheetHeight = 560;

    BatteryChargeRuleEditor(ChargeControlController& controller, ChargeProfileRule rule, QWidget* parent = nullptr);

    // "Sunday" … "Saturday"; entry k names weekday number k + 1.
    static const QStringList& days();

    const ChargeProfileRule& rule() const { return m_rule; }
    const std::optional<QString>& error() const { return m_error; }
    void setName(const QString& name);
    void setDay(int weekday, bool on);
    void setStartMinute(int minute);
    void setEndMinute(int minute);
    // An entry of the profile picker as it is listed now.
    void chooseProfile(int index);
    // Stores the copy in the rule set; closes the sheet when the controller took it.
    bool save();

    KitPicker* profilePicker() const { return m_profile; }
    KitPicker* displayPicker() const { return m_display; }
    QAbstractButton* dayButton(int weekday) const { return m_days.value(weekday - 1); }
    QTimeEdit* fromField() const { return m_from; }
    QTimeEdit* untilField() const { return m_until; }

private:
    void fillProfiles();
    void showError();

    ChargeControlController& m_controller;
    ChargeProfileRule m_rule;
    std::optional<QString> m_error;
    QList<QUuid> m_profileIds;
    QLineEdit* m_name;
    KitSwitch* m_enabled;
    KitPicker* m_profile = nullptr;
    KitPicker* m_display;
    QList<QAbstractButton*> m_days;
    QTimeEdit* m_from;
    QTimeEdit* m_until;
    KitText* m_errorText;
};

} // namespace talvorn
