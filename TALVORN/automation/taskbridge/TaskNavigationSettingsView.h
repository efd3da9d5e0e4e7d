#pragma once

#include <QWidget>
#include <optional>

class QAbstractButton;
class QVBoxLayout;

namespace talvorn {

class TaskNavigationController;

// The "Return to Codex" group of the task monitor's options: whether a click on a linked task's
// notification opens its Codex thread.
class TaskNavigationSettingsView final : public QWidget {
    Q_OBJECT
public:
    static const QString note;

    explicit TaskNavigationSettingsView(TaskNavigationController& controller, QWidget* parent = nullptr);

    QAbstractButton* toggle() const { return m_toggle; }
    QString issueText() const { return m_shownIssue.value_or(QString()); }

private:
    void refresh();

    TaskNavigationController& m_controller;
    QAbstractButton* m_toggle;
    QVBoxLayout* m_issueHolder;
    std::optional<QString> m_shownIssue;
};

} // namespace talvorn
