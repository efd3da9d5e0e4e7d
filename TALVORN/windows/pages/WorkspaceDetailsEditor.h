#pragma once

#include "TALVORN/windows/workspaces/WindowWorkspace.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace talvorn {

class WindowWorkspaceStore;

// The sheet that edits a saved workspace's name and its two options on a copy; the saved list changes
// only when Save is pressed and the store accepts the copy. Main thread.
class WorkspaceDetailsEditor final : public QDialog {
    Q_OBJECT

public:
    WorkspaceDetailsEditor(WindowWorkspace workspace, WindowWorkspaceStore& store, QWidget* parent = nullptr);

    const WindowWorkspace& workspace() const { return m_workspace; }
    void save();

    QLineEdit* nameField() const { return m_name; }
    QCheckBox* offerSwitch() const { return m_offer; }
    QCheckBox* launchSwitch() const { return m_launch; }
    QPushButton* saveButton() const { return m_save; }
    QLabel* storeMessage() const { return m_message; }

    // How a saved window is listed: its application, " · " and its title, or "Untitled window" for
    // an empty title.
    static QString windowLine(const WorkspaceWindow& window);

private:
    void refreshState();

    WindowWorkspace m_workspace;
    WindowWorkspaceStore& m_store;
    QLineEdit* m_name;
    QCheckBox* m_offer;
    QCheckBox* m_launch;
    QLabel* m_message;
    QPushButton* m_save;
};

} // namespace talvorn
