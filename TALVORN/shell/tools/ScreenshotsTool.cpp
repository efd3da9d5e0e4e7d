#include "TALVORN/capture/screenshots/ScreenshotController.h"
#include "TALVORN/capture/screenshots/ScreenshotsView.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/tools/ToolRegistration.h"

namespace talvorn {

// The Screenshots session: its page at the top of the Screenshots module's content and its quit steps
// (stopped as soon as quitting begins, its running job and area selection awaited, an unfinished PNG
// told in the review).
QWidget* screenshotsPage(AppModel& model) {
    if (ScreenshotController* screenshots = model.screenshots())
        return new ScreenshotsView(ScreenshotsView::Dependencies{*screenshots});
    return nullptr;
}

ToolRegistration screenshotsTool() {
    ToolRegistration tool;
    tool.name = QStringLiteral("screenshots");
    tool.quitSteps = {
        {QuitSlot::screenshots, [](AppModel& model) -> std::optional<QuitComponent> {
             if (!model.screenshots())
                 return std::nullopt;
             return model.screenshotsQuitComponent();
         }},
        // A running recording is stopped and saved as soon as quitting begins, and awaited.
        {QuitSlot::screenRecording, [](AppModel& model) -> std::optional<QuitComponent> {
             if (!model.screenRecording())
                 return std::nullopt;
             return model.screenRecordingQuitComponent();
         }},
    };
    return tool;
}

} // namespace talvorn
