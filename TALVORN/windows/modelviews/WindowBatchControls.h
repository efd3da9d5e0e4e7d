#pragma once

#include "TALVORN/windows/pages/WindowPageDependencies.h"
#include <QFuture>
#include <QPointer>
#include <QWidget>

class QAbstractButton;

namespace talvorn {

class WindowManagementModel;
class KitText;
class WindowBatchEditor;

// On the windows pages: arranging several windows at once and putting the last group back. The two
// buttons follow the model's batch and window-action state; the outcome of a run is the model's batch
// message, shown under them. Main thread only.
class WindowBatchControls final : public QWidget {
    Q_OBJECT

public:
    // `model` must outlive the controls.
    explicit WindowBatchControls(const WindowPageDependencies& dependencies, QWidget* parent = nullptr);

    // Window management on and permitted, no batch running and no window action running.
    static bool canArrange(const WindowManagementModel& model);

    QAbstractButton* arrangeButton() const { return m_arrange; }
    QAbstractButton* restoreButton() const { return m_restore; }
    KitText* message() const { return m_message; }
    bool isChoosing() const { return m_editor != nullptr; }
    WindowBatchEditor* editor() const { return m_editor; }
    bool isRestoring() const { return m_restoring.has_value(); }

    // The buttons' actions.
    void openEditor();
    void restoreLastGroup();

private:
    void refresh();

    const WindowPageDependencies m_dependencies;
    WindowManagementModel& m_model;
    QAbstractButton* m_arrange;
    QAbstractButton* m_restore;
    KitText* m_message;
    QPointer<WindowBatchEditor> m_editor;
    std::optional<QFuture<void>> m_restoring;
};

} // namespace talvorn
