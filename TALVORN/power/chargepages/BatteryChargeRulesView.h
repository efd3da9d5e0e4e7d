#pragma once

#include "TALVORN/power/charge/ChargeProfileRule.h"
#include "TALVORN/power/chargepages/BatteryChargeRuleEditor.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace talvorn {

class ChargeControlController;

// The "Automatic Profiles" group of the charging page: the rules' switch, pausing them during a running
// limit, one row per rule with its order, edit and delete, and Add Rule. Every change is one whole rule
// set handed to the charge controller, which refuses changes while a limit runs or a request is in
// progress; the view keeps only its open editor and whether its group is open. Main thread only.
class BatteryChargeRulesView final : public QWidget {
    Q_OBJECT

public:
    explicit BatteryChargeRulesView(ChargeControlController& controller, QWidget* parent = nullptr);
    ~BatteryChargeRulesView() override;

    // The actions behind the switch, the row buttons and Add Rule.
    void setRulesEnabled(bool enabled);
    void togglePaused();
    void moveUp(const QUuid& id);
    void moveDown(const QUuid& id);
    void deleteRule(const QUuid& id);
    void editRule(const ChargeProfileRule& rule);
    void addRule();

    BatteryChargeRuleEditor* editor() const { return m_editor; }
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);

    // The rule Add Rule opens: named "New Rule", on, every day, all day, any display, the selected profile.
    static ChargeProfileRule freshRule(const QUuid& profileID);

private:
    void move(const QUuid& id, int offset);
    QWidget* ruleRow(const ChargeProfileRule& rule, qsizetype index, qsizetype count, bool locked);
    void rebuild();

    ChargeControlController& m_controller;
    QPointer<BatteryChargeRuleEditor> m_editor;
    bool m_expanded = false;
    QVBoxLayout* m_column;
    QWidget* m_content = nullptr;
};

} // namespace talvorn
