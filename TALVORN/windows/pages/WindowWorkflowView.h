#pragma once

#include "TALVORN/windows/pages/WindowPageDependencies.h"
#include "TALVORN/vocabulary/TalvornModule.h"
#include "TALVORN/vocabulary/SettingsTab.h"

#include <QWidget>
#include <functional>

class QAbstractButton;
class QLabel;

namespace talvorn {

class WindowManagementModel;
class TalvornSurface;
class WindowBatchControls;
class WindowWorkspacesView;

// The how-to panel of a window module's page: for the switcher, its keys and how to use it; for window
// management, arranging several windows, the saved workspaces and the way to the window settings. It
// keeps no state and only chooses what to show. Main thread.
class WindowWorkflowView final : public QWidget {
    Q_OBJECT

public:
    using OpenSettings = std::function<void(SettingsTab destination)>;

    // `model` must outlive the view; `openSettings` opens the settings at the tab given.
    WindowWorkflowView(const WindowPageDependencies& dependencies, TalvornModule module, OpenSettings openSettings, QWidget* parent = nullptr);

    // The switcher's key as modifier symbols followed by the key label, or "No shortcut assigned".
    static QString switcherShortcutText(const WindowManagementModel& model);
    // A shortcut is set and the switcher confirms on releasing its modifiers.
    static bool showsHeldModifierHint(const WindowManagementModel& model);

    TalvornSurface* surface() const { return m_surface; }
    QAbstractButton* settingsButton() const { return m_settings; }
    // The switcher's key shown; null on the window-management panel.
    QLabel* shortcutValue() const { return m_shortcutValue; }
    // "Show Window Switcher" and the held-modifier text; null on the window-management panel.
    QAbstractButton* showButton() const { return m_show; }
    QLabel* heldModifiers() const { return m_heldModifiers; }
    WindowBatchControls* batchControls() const { return m_batch; }
    WindowWorkspacesView* workspacesView() const { return m_workspaces; }

private:
    QWidget* switcherContent();
    QWidget* windowsContent();
    void refreshSwitcher();

    const WindowPageDependencies m_dependencies;
    WindowManagementModel& m_model;
    TalvornModule m_module;
    OpenSettings m_openSettings;
    TalvornSurface* m_surface = nullptr;
    QAbstractButton* m_settings = nullptr;
    QLabel* m_shortcutValue = nullptr;
    QAbstractButton* m_show = nullptr;
    QLabel* m_heldModifiers = nullptr;
    WindowBatchControls* m_batch = nullptr;
    WindowWorkspacesView* m_workspaces = nullptr;
};

} // namespace talvorn
