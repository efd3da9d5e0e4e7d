#pragma once

#include <QDialog>
#include <QHash>
#include <QSet>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace talvorn {

class WindowManagementModel;
class WindowWorkspaceStore;

// The sheet that saves a new workspace: a name and up to 32 of the windows on screen now, picked by
// switches. A window a workspace cannot record is listed with the reason and cannot be picked. Only
// the store saves; the sheet stays open with a sentence when it cannot. Main thread.
class WorkspaceCaptureEditor final : public QDialog {
    Q_OBJECT

public:
    static constexpr int mostWindows = 32;

    WorkspaceCaptureEditor(WindowManagementModel& model, WindowWorkspaceStore& store, QWidget* parent = nullptr);

    const QSet<quint32>& selected() const { return m_selected; }
    void setSelected(quint32 windowID, bool selected);
    const std::optional<QString>& message() const { return m_message; }
    // Whether the name and the selection are within the workspace limits.
    bool canSave() const;
    void save();
    // Reads the windows again and drops picks of windows that are gone.
    void refreshWindows();

    QLineEdit* nameField() const { return m_name; }
    QPushButton* saveButton() const { return m_save; }
    QLabel* countLabel() const { return m_count; }
    QLabel* messageLabel() const { return m_messageLabel; }
    QCheckBox* windowSwitch(quint32 windowID) const { return m_switches.value(windowID); }
    // The line under a window that cannot be saved; null for one that can.
    QLabel* windowRefusal(quint32 windowID) const { return m_refusals.value(windowID); }

private:
    void rebuildList();
    void refreshState();

    WindowManagementModel& m_model;
    WindowWorkspaceStore& m_store;
    QSet<quint32> m_selected;
    std::optional<QString> m_message;
    QLineEdit* m_name;
    QVBoxLayout* m_list;
    QList<QWidget*> m_rows;
    QHash<quint32, QCheckBox*> m_switches;
    QHash<quint32, QLabel*> m_refusals;
    QLabel* m_messageLabel;
    QLabel* m_count;
    QPushButton* m_save;
};

} // namespace talvorn
