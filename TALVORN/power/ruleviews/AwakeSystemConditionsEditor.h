#pragma once

#include "TALVORN/power/awakerules/AwakeSystemConditions.h"
#include "TALVORN/power/ruleviews/KeepAwakeRuleSources.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace talvorn {

class AwakePredicateEditor;
class KeepAwakeScheduleEditor;

// The settings of a system-conditions rule: an optional schedule, how the conditions combine, and one
// to eight conditions, each a kind and its editor. Every change is reported through conditionsChanged
// with the edited value; the rule editor validates it. Main thread only.
class AwakeSystemConditionsEditor final : public QWidget {
    Q_OBJECT

public:
    static constexpr int mostConditions = 8;

    AwakeSystemConditionsEditor(AwakeSystemConditions conditions, KeepAwakeRuleSources sources,
                                QWidget* parent = nullptr);

    const AwakeSystemConditions& conditions() const { return m_conditions; }

    // Appends a new condition: external power connected.
    void addCondition();
    // Removes every condition with that id.
    void removeCondition(const QUuid& id);
    // On: Monday to Friday, 09:00 to 17:00, whatever was set before; off: no schedule.
    void setScheduled(bool scheduled);
    void setMode(AwakeSystemConditions::Mode mode);
    // The row of the condition at `index` in list order, for the owner and tests.
    AwakePredicateEditor* predicateEditor(qsizetype index) const;
    QComboBox* kindPicker(qsizetype index) const;
    QToolButton* removeButton(qsizetype index) const;
    QPushButton* addButton() const { return m_add; }
    KeepAwakeScheduleEditor* scheduleEditor() const { return m_scheduleEditor; }

signals:
    void conditionsChanged();

private:
    struct Row {
        QWidget* widget;
        QComboBox* kind;
        QToolButton* remove;
        AwakePredicateEditor* editor;
    };

    Row makeRow(const AwakePredicate& predicate);
    qsizetype indexOf(const QWidget* row) const;
    void showSchedule();
    void updateButtons();

    AwakeSystemConditions m_conditions;
    KeepAwakeRuleSources m_sources;
    QList<Row> m_rows;

    QCheckBox* m_scheduled;
    QVBoxLayout* m_scheduleSlot;
    KeepAwakeScheduleEditor* m_scheduleEditor = nullptr;
    QComboBox* m_mode;
    QVBoxLayout* m_rowsLayout;
    QPushButton* m_add;
};

} // namespace talvorn
