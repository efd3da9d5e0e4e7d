// The Text page: the workspace, clipboard changes, saved texts and typing shortcuts.
#include "TALVORN/launcher/textpage/TextPageV2.h"
#include "TALVORN/shell/mainwindow/NavigationRouter.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/model/LocalSettingsStore.h"
#include "TALVORN/shell/tools/ToolRegistration.h"
#include "platform/Platform.h"

namespace talvorn {

ToolRegistration textTool() {
    ToolRegistration tool;
    tool.name = QStringLiteral("text");
    tool.pages = {
        {TalvornDestination::text,
         [](AppModel& model, NavigationRouter& router) -> QWidget* {
             constexpr TalvornDestination page = TalvornDestination::text;
             return new TextPageV2(V3PageDestination{destinationName(page), destinationTitle(page),
                                                     destinationSymbol(page), destinationCategory(page)},
                                   TextPageV2::Dependencies{model.textRecipes(), model.snippetLibrary(),
                                                            *model.platform().pasteboard,
                                                            *model.settingsStore().defaults(), &router, {}, {}});
         }},
    };
    return tool;
}

} // namespace talvorn
