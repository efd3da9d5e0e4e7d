#pragma once

#include <QUuid>
#include <QWidget>
#include <optional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace talvorn {

class KitText;
class TaskNavigationController;

// The "Codex Task" box of a manually tracked Codex task's record: the saved link with "Open Task in
// Codex" and "Remove Link", or a hint without one; a field to save or replace the link; and the
// messages of a failed save and of the controller. Only the typed text and the last save's error are
// its own.
class TaskCodexContextView final : public QWidget {
    Q_OBJECT
public:
    static const QString noLinkHint;
    static const QString linkNote;

    TaskCodexContextView(TaskNavigationController& controller, QUuid task, QWidget* parent = nullptr);

    // Shows the box for another task: the typed text and the save's error go.
    void setTask(const QUuid& task);

    QLabel* linkLabel() const { return m_link; }
    QAbstractButton* openButton() const { return m_open; }
    QAbstractButton* removeButton() const { return m_remove; }
    QLineEdit* linkField() const { return m_field; }
    QAbstractButton* saveButton() const { return m_save; }
    QString hintText() const;
    QString errorText() const { return m_error.value_or(QString()); }
    QString issueText() const { return m_shownIssue.value_or(QString()); }

private:
    void refresh();
    void save();

    TaskNavigationController& m_controller;
    QUuid m_task;
    std::optional<QString> m_error;
    std::optional<QString> m_shownIssue;
    std::optional<QString> m_shownError;
    QLabel* m_link;
    QWidget* m_linkButtons;
    QAbstractButton* m_open;
    QAbstractButton* m_remove;
    KitText* m_hint;
    QLineEdit* m_field;
    QAbstractButton* m_save;
    QVBoxLayout* m_errorHolder;
    QVBoxLayout* m_issueHolder;
};

} // namespace talvorn
