#pragma once

#include "TALVORN/windows/pages/WorkspaceCaptureEditor.h"
#include "TALVORN/windows/pages/WorkspaceDetailsEditor.h"
#include "TALVORN/windows/workspaces/WindowWorkspace.h"

#include <QFuture>
#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace talvorn {

class WindowManagementModel;
class WindowWorkspaceStore;

// The saved workspaces and every action on them: save the windows open now, restore, retry what a
// restore left behind, stop a restore started here, edit, remove, and start a new list when the saved
// one cannot be read. Restoring is the model's; the view starts it, may stop it, and shows what the
// model publishes. A restore started here never outlives the view. Main thread.
class WindowWorkspacesView final : public QWidget {
    Q_OBJECT

public:
    // Asks the user to confirm: a title, a message and the confirming action's title (destructive
    // when `destructive`); true to go ahead.
    using Confirm = std::function<bool(QWidget* parent, const QString& title, const QString& message,
                                       const QString& action, bool destructive)>;

    WindowWorkspacesView(WindowManagementModel& model, WindowWorkspaceStore& store, Confirm confirm = {}, QWidget* parent = nullptr);
    ~WindowWorkspacesView() override;

    // Window management on with its permission, and no window action, batch or restore running.
    bool canRestore() const;

    void saveWorkspace();
    void restore(const WindowWorkspace& workspace);
    void retryRemaining();
    void stop();
    void recover();
    void edit(const WindowWorkspace& workspace);
    void askToRemove(const WindowWorkspace& workspace);

    QPushButton* saveButton() const { return m_saveButton; }
    QPushButton* retryButton() const { return m_retry; }
    QPushButton* recoverButton() const { return m_recover; }
    QWidget* progressRow() const { return m_progress; }
    QPushButton* stopButton() const { return m_stop; }
    QLabel* modelMessage() const { return m_modelMessage; }
    QLabel* storeMessage() const { return m_storeMessage; }
    // After a restore that left windows unplaced: which ones, and why, one line each.
    QLabel* problemsMessage() const { return m_problems; }
    QList<QWidget*> rows() const { return m_rows; }
    QPushButton* restoreButton(int row) const;
    QToolButton* optionsButton(int row) const;
    WorkspaceCaptureEditor* captureEditor() const { return m_capture; }
    WorkspaceDetailsEditor* detailsEditor() const { return m_details; }
    bool isRestoring() const { return m_restoreTask.isRunning(); }

    // "Windows: " and the count, " · ", and whether missing applications are opened.
    static QString countLine(const WindowWorkspace& workspace);

    static Confirm standardConfirm();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void rebuildRows();
    void refreshState();
    void refreshProblems();
    void startRestore(const WindowWorkspace& workspace, bool retry);

    WindowManagementModel& m_model;
    WindowWorkspaceStore& m_store;
    Confirm m_confirm;
    QFuture<void> m_restoreTask;
    QPushButton* m_saveButton;
    QVBoxLayout* m_rowLayout;
    QList<QWidget*> m_rows;
    QPushButton* m_retry;
    QPushButton* m_recover;
    QWidget* m_progress;
    QPushButton* m_stop;
    QLabel* m_modelMessage;
    QLabel* m_storeMessage;
    QLabel* m_problems;
    QPointer<WorkspaceCaptureEditor> m_capture;
    QPointer<WorkspaceDetailsEditor> m_details;
};

} // namespace talvorn
