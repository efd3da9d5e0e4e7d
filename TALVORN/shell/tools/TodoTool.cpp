// The to-do list's registration: its page and its control tile, on the model's one controller.
#include "TALVORN/launcher/todo/TodoController.h"
#include "TALVORN/launcher/todo/TodoPageV2.h"
#include "TALVORN/shell/mainwindow/ControlTile.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/tiles/TodoTile.h"
#include "TALVORN/shell/tools/ToolRegistration.h"

namespace talvorn {

// Both builders take the controller from the model at the moment they are called, so page and tile
// show the same list however often either is made.
ToolRegistration todoTool() {
    ToolRegistration tool;
    tool.name = QStringLiteral("To-Do");
    tool.pages = {
        {TalvornDestination::todo,
         [](AppModel& model, NavigationRouter&) -> QWidget* {
             // Names the destination once for the four lookups below, which must describe the same
             // destination as this row's key.
             constexpr TalvornDestination page = TalvornDestination::todo;
             return new TodoPageV2(V3PageDestination{destinationName(page), destinationTitle(page),
                                                     destinationSymbol(page), destinationCategory(page)},
                                   TodoPageV2::Dependencies{model.todo(), *model.settingsStore().defaults()});
         }},
    };
    // The tile is given the compact flag it is asked for, so one row serves both forms.
    tool.tiles = {
        {ControlTile::todo, [](AppModel& model, bool compact) -> QWidget* { return new TodoTile(model.todo(), compact); }},
    };
    return tool;
}

} // namespace talvorn
