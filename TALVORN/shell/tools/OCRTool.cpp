/*
 * Registers text recognition with the shell as a module content and a quit step, both made later
 * from the model that is passed in. The page gets the OCR controller directly, while text actions
 * reach it through three small functions, so it can be built with or without them. Both entries
 * test for the OCR controller first, since they may run when the model has none.
 */
#include "TALVORN/capture/ocr/OCRController.h"
#include "TALVORN/capture/ocr/OCRView.h"
#include "TALVORN/launcher/textactions/TextActionsController.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/tools/ToolRegistration.h"
#include "platform/Platform.h"

#include <QPointer>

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
             OCRView::Dependencies dependencies{*model.ocr(), model.platform().pasteboard.get()};
             if (TextActionsController* textActions = model.textActions()) {
                 // The view may outlive the text actions, so the three functions share a guarded
                 // pointer and test it at each call.
                 QPointer<TextActionsController> editor(textActions);
                 dependencies.textActions = OCRView::Dependencies::TextActions{
                     [editor] { return editor && editor->isEnabled(); },
                     [editor](const QString& text) -> std::expected<void, QString> {
                         // A controller that is gone gives the same message as one that is
                         // switched off.
                         if (!editor)
                             return std::unexpected(errorMessage(TextActionError::disabled));
                         if (auto received = editor->receiveSelection(text); !received)
                             return std::unexpected(errorMessage(received.error()));
                         return {};
                     },
                     [editor](QObject* context, std::function<void()> changed) {
                         // Tied to `context`, the connection ends when either the context or the
                         // controller is destroyed.
                         if (editor)
                             QObject::connect(editor, &TextActionsController::enabledChanged, context,
                                              [changed = std::move(changed)] { changed(); });
                     }};
             }
             return new OCRView(std::move(dependencies));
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
