// The Text page: the workspace, clipboard changes, saved texts and typing shortcuts.
#include "TALVORN/clipboard/snippets/SnippetSavedTexts.h"
#include "TALVORN/clipboard/snippets/SnippetsView.h"
#include "TALVORN/launcher/selectionbar/SelectionBarSettings.h"
#include "TALVORN/launcher/textpage/TextPageV2.h"
#include "TALVORN/shell/mainwindow/NavigationRouter.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/model/LocalSettingsStore.h"
#include "TALVORN/shell/tools/ToolRegistration.h"
#include "platform/Platform.h"

namespace talvorn {

// Adds one page and nothing else. Its builder decides which optional sheets exist, then hands the
// page functions that make them on demand.
ToolRegistration textTool() {
    ToolRegistration tool;
    tool.name = QStringLiteral("text");
    tool.pages = {
        {TalvornDestination::text,
         [](AppModel& model, NavigationRouter& router) -> QWidget* {
             constexpr TalvornDestination page = TalvornDestination::text;
             // The two sheets over the selection bar and the Text Actions editor, each made when opened.
             std::function<QWidget*()> selectionSettings;
             // Tested when the page is built: without a selection bar the function stays empty,
             // and a bar made later does not fill it in. The function itself captures the model by
             // reference, so the model has to outlive the page.
             if (model.selectionBar())
                 selectionSettings = [&model] { return new SelectionBarSettings(*model.selectionBar()); };
             std::function<QWidget*()> textActions;
             // The sheet gets its own editor from the same builder the Text Actions module uses,
             // on the same controller.
             if (model.textActions())
                 textActions = [&model] { return makeTextActionsView(model); };
             // The snippets as the page's saved texts, owned by the page they serve.
             auto* savedTexts = new SnippetSavedTexts(model.snippetLibrary(), *model.platform().pasteboard);
             // Always set, unlike the two above, since the snippet library is there without a
             // test.
             std::function<QWidget*()> savedTextsView = [&model] {
                 return new SnippetsView(model.snippetLibrary(), *model.platform().pasteboard,
                                         *model.settingsStore().defaults());
             };
             auto* textPage = new TextPageV2(V3PageDestination{destinationName(page), destinationTitle(page),
                                                               destinationSymbol(page), destinationCategory(page)},
                                             TextPageV2::Dependencies{model.textRecipes(), *savedTexts,
                                                                      *model.platform().pasteboard,
                                                                      *model.settingsStore().defaults(), &router,
                                                                      std::move(selectionSettings), std::move(textActions),
                                                                      std::move(savedTextsView)});
             // Closes the ownership gap left above. Qt deletes children in the base class
             // destructor, so the saved texts are still alive while the page's own destructor
             // runs.
             savedTexts->setParent(textPage);
             return textPage;
         }},
    };
    return tool;
}

} // namespace talvorn
