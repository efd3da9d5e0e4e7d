// The notch island's registration: its settings page.
#include "TALVORN/shell/mainwindow/InterfaceSettings.h"
#include "TALVORN/shell/mainwindow/MainWindowActions.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/notch/NotchDropTilesCard.h"
#include "TALVORN/shell/notch/NotchPageV2.h"
#include "TALVORN/shell/tools/ToolRegistration.h"

namespace talvorn {

// The page is built only when the lambda runs, so making the registration touches no model.
ToolRegistration islandTool() {
    ToolRegistration tool;
    tool.name = QStringLiteral("island");
    tool.pages = {
        {TalvornDestination::notch,
         [](AppModel& model, NavigationRouter&) -> QWidget* {
             constexpr TalvornDestination page = TalvornDestination::notch;
             // The defaults are passed on by dereferencing, so the settings store must already
             // hold them when the page is asked for.
             NotchPageV2::Dependencies dependencies{.interface = model.interfaceSettings(),
                                                    .defaults = *model.settingsStore().defaults()};
             dependencies.dropTileHost = notchDropTileHostHere(model.platform());
             // The function keeps the model by reference and looks up the window's actions from
             // the asking widget at the moment of the call. The model must therefore outlive the
             // page.
             dependencies.openGeneralSettings = [&model](const QWidget* from) {
                 // The settings window shows the model's tab, also when it was last left on another one.
                 model.setSettingsTab(SettingsTab::general);
                 // If there is no open action around the widget, the tab is still set but no
                 // window comes up.
                 if (const auto& open = MainWindowActions::around(from).openShortcutSettings)
                     open();
             };
             return new NotchPageV2(V3PageDestination{destinationName(page), destinationTitle(page),
                                                      destinationSymbol(page), destinationCategory(page)},
                                    std::move(dependencies));
         }},
    };
    return tool;
}

} // namespace talvorn
