#include "TALVORN/capture/coordinator/CaptureCoordinator.h"
#include "TALVORN/shell/delegate/QuitComponent.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/tiles/CaptureTile.h"
#include "TALVORN/shell/tools/ToolRegistration.h"

namespace talvorn {

// Screen capture: its tile, and on quit its surfaces close and its keys are given up, unless a motion
// editor is still exporting. Its page comes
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
             QuitComponent row = model.captureQuitComponent();
             QPointer<CaptureCoordinator> capture(model.capture());
             // A motion editor that is exporting holds the quit until its file is complete.
             row.allowsQuit = [capture] { return !capture || capture->editorsAllowQuit(); };
             return row;
         }},
    };
    return tool;
}

} // namespace talvorn
