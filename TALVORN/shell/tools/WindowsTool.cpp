/*
 * Registers window management with the shell: a page, a control tile, its panel detail and the
 * content of two modules. The page and the module views get their dependencies from one function
 * and differ in the navigation passed in: the page uses the router of the window showing it, the
 * module views the model's own. Requests for settings from a module view pass through one function
 * that picks between a sheet and the settings tab.
 */
#include "TALVORN/shell/mainwindow/NavigationRouter.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/panel/WindowsDetail.h"
#include "TALVORN/shell/tiles/WindowsTile.h"
#include "TALVORN/shell/tools/ToolDependencies.h"
#include "TALVORN/shell/tools/ToolRegistration.h"
#include "TALVORN/vocabulary/SettingsTab.h"
#include "TALVORN/windows/pages/WindowModuleView.h"
#include "TALVORN/windows/pages/WindowsPageV2.h"
#include "platform/Platform.h"

namespace talvorn {

// The two platform facilities are passed as plain pointers and stay owned by the platform.
WindowPageDependencies windowPageDependencies(AppModel& model, Navigation& navigation) {
    return WindowPageDependencies{model, navigation, *model.settingsStore().defaults(),
                                  model.platform().windowSystem.get(), model.platform().runningApplications.get()};
}

namespace {

// The window modules' settings are sheets of the Windows page; every other tab is the settings window's.
std::function<void(SettingsTab)> openWindowSettings(AppModel& model) {
    // Captures the model by reference, so the returned function must not be called after the model
    // is gone.
    return [&model](SettingsTab tab) {
        // For example, switcherOptions shows the Windows page and requests the sheet
        // "switcherOptions", leaving the model's settings tab as it was.
        if (tab == SettingsTab::windowOptions || tab == SettingsTab::switcherOptions) {
            model.router().showDestination(TalvornDestination::windows);
            model.router().setRequestedSheet(tab == SettingsTab::windowOptions ? QStringLiteral("options")
                                                                               : QStringLiteral("switcherOptions"));
            return;
        }
        model.setSettingsTab(tab);
    };
}

// The module tells the shared view which of the two it stands for.
QWidget* windowModuleView(AppModel& model, TalvornModule module) {
    return new WindowModuleView(windowPageDependencies(model, model.router()), module, openWindowSettings(model));
}

} // namespace

ToolRegistration windowsTool() {
    ToolRegistration tool;
    tool.name = QStringLiteral("windows");
    tool.pages = {
        {TalvornDestination::windows,
         [](AppModel& model, NavigationRouter& router) -> QWidget* {
             return new WindowsPageV2(windowPageDependencies(model, router));
         }},
    };
    tool.tiles = {
        {ControlTile::windows, [](AppModel& model, bool) -> QWidget* { return new WindowsTile(model); }},
    };
    tool.panelDetails = {
        {{ControlTile::windows}, [](AppModel& model, const PanelDetailView::OpenPage&) -> QWidget* {
             return new WindowsDetail(model);
         }},
    };
    tool.moduleContents = {
        {TalvornModule::switcher, [](AppModel& model) { return windowModuleView(model, TalvornModule::switcher); }},
        {TalvornModule::windows, [](AppModel& model) { return windowModuleView(model, TalvornModule::windows); }},
    };
    return tool;
}

} // namespace talvorn
