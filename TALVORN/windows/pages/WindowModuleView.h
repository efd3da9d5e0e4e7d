#pragma once

#include "TALVORN/windows/pages/WindowPageDependencies.h"
#include "TALVORN/vocabulary/TalvornModule.h"
#include "TALVORN/vocabulary/SettingsTab.h"

#include <QWidget>
#include <functional>

namespace talvorn {

class WindowManagementModel;
class WindowAccessView;
class WindowInventoryView;
class WindowWorkflowView;

// The page of a window module (the switcher or window management): its access state, how to use it,
// a notice about keys other applications hold, the outcome of the last window action, and the windows
// on screen. Main thread.
class WindowModuleView final : public QWidget {
    Q_OBJECT

public:
    using OpenSettings = std::function<void(SettingsTab destination)>;

    // `model` must outlive the view; `openSettings` opens the settings at the tab given.
    WindowModuleView(const WindowPageDependencies& dependencies, TalvornModule module, OpenSettings openSettings, QWidget* parent = nullptr);

    TalvornModule module() const { return m_module; }
    WindowAccessView* accessView() const { return m_access; }
    WindowWorkflowView* workflowView() const { return m_workflow; }
    WindowInventoryView* inventory() const { return m_inventory; }

private:
    TalvornModule m_module;
    WindowAccessView* m_access;
    WindowWorkflowView* m_workflow;
    WindowInventoryView* m_inventory;
};

} // namespace talvorn
