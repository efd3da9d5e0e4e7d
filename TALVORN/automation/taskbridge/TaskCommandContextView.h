#pragma once

#include <QUuid>
#include <QWidget>

class QLabel;
class QAbstractButton;

namespace talvorn {

class KitText;
class TaskCommandController;

// The terminal part of one tracked task's details: its working folder with a button that shows it in
// the file manager when one was accepted, otherwise a pointer back to the terminal the command runs in.
class TaskCommandContextView final : public QWidget {
    Q_OBJECT
public:
    static const QString folderNote;
    static const QString terminalNote;

    TaskCommandContextView(TaskCommandController& controller, QUuid task, QWidget* parent = nullptr);

    // Null while no folder is known.
    QLabel* pathLabel() const { return m_path; }
    QAbstractButton* showButton() const { return m_show; }
    QString noteText() const;

private:
    void refresh();

    TaskCommandController& m_controller;
    QUuid m_task;
    QLabel* m_path;
    QAbstractButton* m_show;
    KitText* m_note;
};

} // namespace talvorn
