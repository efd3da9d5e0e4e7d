#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/tools/ToolRegistration.h"

namespace talvorn {

// Screen capture: its surfaces close on quit and its keys are given up. Its page and tile come with
// the capture page.
ToolRegistration captureTool() {
    ToolRegistration tool;
    tool.name = QStringLiteral("capture");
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
