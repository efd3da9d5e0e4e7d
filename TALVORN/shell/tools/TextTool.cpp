// The Text page: the workspace, clipboard changes, saved texts and typing shortcuts.
#include "TALVORN/launcher/selectionbar/SelectionBarSettings.h"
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
             // The two sheets over the selection bar and the Text Actions editor, each made when opened.
             std::function<QWidget*()> selectionSettings;
             if (model.selectionBar())
                 selectionSettings = [&model] { return new SelectionBarSettings(*model.selectionBar()); };
             std::function<QWidget*()> textActions;
             if (model.textActions())
                 textActions = [&model] { return makeTextActionsView(model); };
             return new TextPageV2(V3PageDestination{destinationName(page), destinationTitle(page),
                                                     destinationSymbol(page), destinationCategory(page)},
                                   TextPageV2::Dependencies{model.textRecipes(), model.snippetLibrary(),
                                                            *model.platform().pasteboard,
                                                            *model.settingsStore().defaults(), &router,
                                                            std::move(selectionSettings), std::move(textActions)});
         }},
    };
    return tool;
}

} // namespace talvorn
