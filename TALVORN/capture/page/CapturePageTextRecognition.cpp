/*
 * Connects the recognition controller to the page through closures. Each one holds a QPointer and
 * checks it first, so once the controller is gone the page gets an empty state, a plain widget or
 * no action. handTextRecognition must fill the dependencies before the page is built, since its
 * constructor makes the section only when textFound is set; followTextRecognition then has each
 * change read again.
 */
#include "TALVORN/capture/page/CapturePageTextRecognition.h"

#include "TALVORN/capture/ocr/OCRController.h"
#include "TALVORN/capture/ocr/OCRView.h"

#include <QPointer>

namespace talvorn {

void handTextRecognition(CapturePageV2::Dependencies& dependencies, OCRController& ocr,
                         platform::Pasteboard* pasteboard) {
    QPointer<OCRController> held(&ocr);
    dependencies.textFound = [held] {
        CaptureTextFound state;
        if (!held)
            return state;
        state.text = held->text();
        state.busy = held->isBusy();
        state.progress = held->progress();
        state.phase = held->phase();
        state.message = held->message();
        return state;
    };
    dependencies.textFoundActions.clear = [held] {
        if (held)
            held->clear();
    };
    dependencies.textFoundActions.cancel = [held] {
        if (held)
            held->cancel();
    };
    dependencies.textFoundActions.canCopy = [held] { return held && held->canCopyText(); };
    // The pasteboard is captured as a plain pointer and, when given, must outlive these closures.
    dependencies.textFoundActions.copy = [held, pasteboard] {
        if (held)
            held->copyText(pasteboard);
    };
    dependencies.refreshTextAccess = [held] {
        if (held)
            held->refreshScreenAccess();
    };
    dependencies.makeTextTools = [held, pasteboard]() -> QWidget* {
        if (!held)
            return new QWidget;
        return new OCRView(OCRView::Dependencies{*held, pasteboard});
    };
}

void followTextRecognition(CapturePageV2& page, OCRController& ocr) {
    QObject::connect(&ocr, &OCRController::changed, &page, &CapturePageV2::refreshTextFound);
}

} // namespace talvorn
