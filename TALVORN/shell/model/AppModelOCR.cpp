// Text recognition's place in the application model: one controller for the life of the program, with
// the real engine, its own area capture over the capture overlay, its options in the defaults store,
// and the capture coordinator's text mode and key reading an area into the clipboard through it.
#include "TALVORN/capture/coordinator/CaptureCoordinator.h"
#include "TALVORN/capture/ocr/OCRController.h"
#include "TALVORN/capture/ocr/OCREngine.h"
#include "TALVORN/capture/ocr/OCRScreenCapture.h"
#include "TALVORN/shell/delegate/QuitComponent.h"
#include "TALVORN/shell/model/AppModel.h"
#include "platform/Platform.h"
#include "platform/capture/ScreenCapture.h"

#include <QPointer>

namespace talvorn {

void AppModel::startOCR(bool enabled) {
    if (m_ocr)
        return;
    platform::ScreenCapture* screen = m_platform.screenCapture.get();
    auto* area = screen ? new OCRScreenCapture(*screen) : nullptr;
    OCRController::Dependencies dependencies;
    dependencies.defaults = m_settingsStore.defaults().get();
    dependencies.engine = std::make_shared<OCREngine>();
    dependencies.capture = area;
    // An X session asks nobody: the screen can be read or it cannot.
    dependencies.screenAccess = [screen] { return screen && screen->canCapture(); };
    m_ocr = std::make_unique<OCRController>(std::move(dependencies));
    if (area)
        area->setParent(m_ocr.get());
    OCRController* controller = m_ocr.get();
    controller->setEnabled(enabled);
    followModuleController(controller, TalvornModule::ocr);
    if (m_capture) {
        QPointer<AppModel> self(this);
        // Reading text asked for elsewhere switches text recognition on.
        auto reader = [self]() -> OCRController* {
            if (!self || !self->m_ocr)
                return nullptr;
            if (!self->isModuleOn(TalvornModule::ocr))
                self->setModuleEnabled(TalvornModule::ocr, true);
            return self->m_ocr.get();
        };
        m_capture->readTextOfArea = [self, reader] {
            OCRController* ocr = reader();
            // The coordinator shows the reading, then the text card or what went wrong.
            if (ocr && ocr->captureScreenArea(self->m_platform.pasteboard.get()) && self->m_capture)
                self->m_capture->beginReadingText(*ocr);
        };
        m_capture->textReader = reader;
    }
}

QuitComponent AppModel::ocrQuitComponent() const {
    QuitComponent component;
    component.owner = m_ocr.get();
    QPointer<OCRController> controller(m_ocr.get());
    component.hasPendingWork = [controller] { return controller && controller->isBusy(); };
    component.finishForQuit = [controller](const QuitComponent::Done& done) {
        if (!controller)
            return done();
        controller->cancelForQuit(done);
    };
    return component;
}

} // namespace talvorn
