#include "TALVORN/capture/coordinator/CaptureCoordinator.h"
#include "TALVORN/shell/delegate/QuitComponent.h"
#include "TALVORN/capture/web/CaptureWebView.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/modules/ModuleDetailView.h"
#include "TALVORN/shell/tiles/CaptureTile.h"
#include "TALVORN/shell/tools/ToolRegistration.h"
#include "platform/Platform.h"
#include "platform/capture/WebPages.h"

namespace talvorn {

// Screen capture: its tile, the Screenshots module's web page capture, and on quit its surfaces close
// and its keys are given up, unless a motion editor is still exporting. Until the capture page lands,
// the capture destination shows the Screenshots module's page, which holds web page capture.
ToolRegistration captureTool() {
    ToolRegistration tool;
    tool.name = QStringLiteral("capture");
    tool.tiles = {
        {ControlTile::capture, [](AppModel& model, bool) -> QWidget* { return new CaptureTile(model.capture()); }},
    };
    tool.pages = {
        {TalvornDestination::capture,
         [](AppModel& model, NavigationRouter&) -> QWidget* { return new ModuleDetailView(model, TalvornModule::screenshots); }},
    };
    tool.moduleContents = {
        {TalvornModule::screenshots,
         [](AppModel& model) -> QWidget* {
             if (!model.capture())
                 return new QWidget; // made at start-up; a page asked for earlier shows nothing
             return new CaptureWebView(*model.capture(), *model.platform().webPages, model.platform().appearance.get());
         }},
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
