#include "TALVORN/shell/mainwindow/NavigationRouter.h"
#include "TALVORN/shell/menubar/MenuBarPage.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/tiles/QuickTogglesTile.h"
#include "TALVORN/shell/tools/ToolRegistration.h"
#include "platform/Platform.h"

namespace talvorn {

// The menu bar's own tool: its page (value items, their looks, the panel and icon hiding) and the
// Quick Toggles tile, whose actions reach the whole session.
ToolRegistration menuBarTool() {
    ToolRegistration tool;
    tool.name = QStringLiteral("menuBar");
    tool.pages = {
        {TalvornDestination::menuBar,
         [](AppModel& model, NavigationRouter&) -> QWidget* { return new MenuBarPage(model, model.interfaceSettings()); }},
    };
    tool.tiles = {
        {ControlTile::quickToggles,
         [](AppModel& model, bool) -> QWidget* { return new QuickTogglesTile(model.platform().systemActions.get()); }},
    };
    return tool;
}

} // namespace talvorn
