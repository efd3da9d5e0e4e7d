#pragma once

#include "TALVORN/power/fans/FanRuleEditor.h"
#include "shared/FanProfile.h"

#include <QDialog>
#include <QList>
#include <optional>

class QLineEdit;

namespace talvorn {

class FanControlController;
class KitBorderedButton;
class KitText;

// The sheet in which a fan profile is named and each of its fans set. It edits a copy and hands it to
// the controller only on Save; saving never starts fan control. Main thread only.
class FanProfileEditor final : public QDialog {
    Q_OBJECT

public:
    static inline const QString unavailableFan = QStringLiteral(
        "This fan is unavailable. Reconnect to a supported computer before editing its settings.");

    FanProfileEditor(FanControlController& controller, FanProfile profile, QWidget* parent = nullptr,
                     FanRuleEditor::SensorLabel sensorLabel = {});

    const FanProfile& profile() const { return m_profile; }
    QLineEdit* nameField() const { return m_name; }
    const QList<FanRuleEditor*>& ruleEditors() const { return m_ruleEditors; }
    KitText* messageText() const { return m_message; }
    KitBorderedButton* saveButton() const { return m_save; }
    KitBorderedButton* cancelButton() const { return m_cancel; }
    // The section headings in order ("Fan 1"…).
    QStringList sectionTitles() const { return m_sectionTitles; }

    void save();

protected:
    // Return saves when Save is enabled; Escape cancels (the dialog's own).
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refresh();

    FanControlController& m_controller;
    FanProfile m_profile;
    std::optional<QString> m_saveError;
    QLineEdit* m_name = nullptr;
    QList<FanRuleEditor*> m_ruleEditors;
    QStringList m_sectionTitles;
    KitText* m_message = nullptr;
    KitBorderedButton* m_save = nullptr;
    KitBorderedButton* m_cancel = nullptr;
};

} // namespace talvorn
