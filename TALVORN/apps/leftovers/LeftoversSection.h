#pragma once

#include <QWidget>

class QMessageBox;
class QPushButton;
class QVBoxLayout;
class QLabel;
class QCheckBox;

namespace talvorn {

class AppsExtrasController;

// "Leftovers": what removed applications left in the user's data folders, group by group, each with its
// size and kinds; the chosen groups go to the Trash after a confirmation that names them.
class LeftoversSection final : public QWidget {
    Q_OBJECT

public:
    explicit LeftoversSection(AppsExtrasController& controller, QWidget* parent = nullptr);

    QPushButton* findButton() const { return m_find; }
    QPushButton* trashButton() const { return m_trash; }
    QLabel* removedLine() const { return m_removed; }
    // Window-modal; returns at once with the dialog.
    QMessageBox* askToTrash();

private:
    void rebuild();

    AppsExtrasController& m_controller;
    QLabel* m_message;
    QLabel* m_removed;
    QCheckBox* m_watch;
    QPushButton* m_find;
    QPushButton* m_trash;
    QVBoxLayout* m_listHost;
    QWidget* m_list = nullptr;
};

} // namespace talvorn
