// Dictation's registration: its control tile. Its page and quit steps come with the dictation page.
#include "TALVORN/shell/mainwindow/ControlTile.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/tiles/DictationTile.h"
#include "TALVORN/shell/tools/ToolRegistration.h"

namespace talvorn {

ToolRegistration dictationTool() {
    ToolRegistration tool;
    tool.name = QStringLiteral("Dictation");
    tool.tiles = {
        {ControlTile::dictation, [](AppModel& model, bool) -> QWidget* { return new DictationTile(model.dictation()); }},
    };
    return tool;
}

} // namespace talvorn
