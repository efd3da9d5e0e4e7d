// The teleprompter's registration: its page on the model's one controller, made when first shown.
#include "TALVORN/launcher/teleprompter/TeleprompterController.h"
#include "TALVORN/launcher/teleprompter/TeleprompterPage.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/tools/ToolRegistration.h"

namespace talvorn {

ToolRegistration teleprompterTool() {
    ToolRegistration tool;
    tool.name = QStringLiteral("Teleprompter");
    tool.pages = {
        {TalvornDestination::teleprompter,
         [](AppModel& model, NavigationRouter&) -> QWidget* {
             return new TeleprompterPage(TeleprompterPage::Dependencies{model.teleprompter()});
         }},
    };
    return tool;
}

} // namespace talvorn
