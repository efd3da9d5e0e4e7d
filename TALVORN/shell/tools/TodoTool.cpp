// The to-do list's registration: its page on the model's one controller.
#include "TALVORN/launcher/todo/TodoController.h"
#include "TALVORN/launcher/todo/TodoPageV2.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/tools/ToolRegistration.h"

namespace talvorn {

ToolRegistration todoTool() {
    ToolRegistration tool;
    tool.name = QStringLiteral("To-Do");
    tool.pages = {
        {TalvornDestination::todo,
         [](AppModel& model, NavigationRouter&) -> QWidget* {
             constexpr TalvornDestination page = TalvornDestination::todo;
             return new TodoPageV2(V3PageDestination{destinationName(page), destinationTitle(page),
                                                     destinationSymbol(page), destinationCategory(page)},
                                   TodoPageV2::Dependencies{model.todo(), *model.settingsStore().defaults()});
         }},
    };
    return tool;
}

} // namespace talvorn
