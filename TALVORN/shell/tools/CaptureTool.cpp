#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/tiles/CaptureTile.h"
#include "TALVORN/shell/tools/ToolRegistration.h"

namespace talvorn {

// Screen capture: its tile, and on quit its surfaces close and its keys are given up. Its page comes
// with the capture page.
ToolRegistration captureTool() {
    ToolRegistration tool;
    tool.name = QStringLiteral("capture");
    tool.tiles = {
        {ControlTile::capture, [](AppModel& model, bool) -> QWidget* { return new CaptureTile(model.capture()); }},
    };
    tool.quitSteps = {
        {QuitSlot::capture,
         [](AppModel& model) -> std::optional<QuitComponent> {
             if (!model.capture())
                 return std::nullopt;
             return model.captureQuitComponent();
         }},
    };
    return tool;
}

} // namespace talvorn
