#pragma once

#include "TALVORN/power/awakerules/KeepAwakeRule.h"
#include "TALVORN/power/ruleviews/KeepAwakeRuleSources.h"

#include <QDialog>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace talvorn {

class KeepAwakeTriggerController;

// The sheet in which one automatic rule is created or changed. It edits a copy; nothing reaches the
// rule set until the controller accepts Save Rule, and Cancel throws the copy away. Main thread only.
class KeepAwakeRuleEditor final : public QDialog {
    Q_OBJECT

public:
    // In the order the "When" picker offers them.
    enum class Kind { application, display, schedule, systemConditions };

    KeepAwakeRuleEditor(KeepAwakeTriggerController& controller, KeepAwakeRule rule,
                        KeepAwakeRuleSources sources, QWidget* parent = nullptr);

    bool isEditing() const { return m_isEditing; }
    const KeepAwakeRule& rule() const { return m_rule; }
    // The working copy with the maximum length read from its field.
    KeepAwakeRule candidate() const;
    // The save failure when there is one, else the live validation of the candidate.
    std::optional<QString> message() const;
    bool canSave() const;
    // Tries to store the candidate; closes the sheet when the controller took it.
    bool save();
    // Replaces the trigger with the default trigger of the kind; what the previous one held is lost.
    void setKind(Kind kind);

    // The first failing test of a rule, or none.
    static std::optional<QString> validationMessage(const KeepAwakeRule& rule);
    // Blanks and tabs around a whole decimal number with an optional sign; anything else is 0.
    static qint64 parseMinutes(const QString& text);
    static Kind kindOf(const KeepAwakeTrigger& trigger);

private:
    void ruleChanged();
    void showTriggerSettings();
    void refresh();

    KeepAwakeTriggerController& m_controller;
    KeepAwakeRuleSources m_sources;
    KeepAwakeRule m_rule;
    std::optional<QString> m_saveError;
    bool m_isEditing;

    QLineEdit* m_name;
    QCheckBox* m_enabled;
    QComboBox* m_when;
    QVBoxLayout* m_settings;
    QWidget* m_settingsView = nullptr;
    QLineEdit* m_minutes;
    QCheckBox* m_display;
    QWidget* m_messageRow;
    QLabel* m_messageIcon;
    QLabel* m_message;
    QPushButton* m_save;
};

} // namespace talvorn
