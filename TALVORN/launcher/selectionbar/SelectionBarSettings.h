#pragma once

#include "TALVORN/launcher/selectionbar/SelectionAction.h"

#include <QHash>
#include <QWidget>

class QCheckBox;
class QVBoxLayout;

namespace talvorn {

class KitText;
class SelectionBarController;
class V3OptionRow;

// The settings card of the bar over selected text: the switch, why it cannot watch here, the pause,
// which buttons it offers and the applications it stays out of. Every change goes through the
// controller's copy-change-compare. Main thread.
class SelectionBarSettings final : public QWidget {
    Q_OBJECT
public:
    explicit SelectionBarSettings(SelectionBarController& controller, QWidget* parent = nullptr);

    V3OptionRow* optionRow() const { return m_option; }
    V3OptionRow* primaryRow() const { return m_primary; }
    QWidget* accessRow() const { return m_access; }
    QWidget* pausedRow() const { return m_paused; }
    KitText* pausedText() const { return m_pausedText; }
    QWidget* buttonsSection() const { return m_buttons; }
    QCheckBox* checkbox(SelectionAction action) const { return m_checks.value(action); }
    // The ids listed under "Never in", in their order.
    QStringList excludedRows() const;
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    SelectionBarController& m_controller;
    V3OptionRow* m_option = nullptr;
    V3OptionRow* m_primary = nullptr;
    QWidget* m_access = nullptr;
    KitText* m_accessText = nullptr;
    QWidget* m_paused = nullptr;
    KitText* m_pausedText = nullptr;
    QWidget* m_buttons = nullptr;
    QHash<SelectionAction, QCheckBox*> m_checks;
    QVBoxLayout* m_excluded = nullptr;
    QList<QPair<QString, QWidget*>> m_excludedRows;
};

} // namespace talvorn
