#include "TALVORN/capture/ocr/OCRController.h"
#include "TALVORN/capture/ocr/OCRView.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/tools/ToolRegistration.h"
#include "platform/Platform.h"

namespace talvorn {

// Text recognition: its page as the OCR module's content, and on quit its running job cancelled and
// awaited with the area selection.
ToolRegistration ocrTool() {
    ToolRegistration tool;
    tool.name = QStringLiteral("ocr");
    tool.moduleContents = {
        {TalvornModule::ocr,
         [](AppModel& model) -> QWidget* {
             if (!model.ocr())
                 return new QWidget; // made at start-up; a page asked for earlier shows nothing
             return new OCRView(OCRView::Dependencies{*model.ocr(), model.platform().pasteboard.get()});
         }},
    };
    tool.quitSteps = {
        {QuitSlot::ocr, [](AppModel& model) -> std::optional<QuitComponent> {
             if (!model.ocr())
                 return std::nullopt;
             return model.ocrQuitComponent();
         }},
    };
    return tool;
}

} // namespace talvorn
