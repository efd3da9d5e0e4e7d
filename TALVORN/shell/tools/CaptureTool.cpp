#include "TALVORN/capture/coordinator/CaptureCoordinator.h"
#include "TALVORN/capture/coordinator/CaptureOptionsView.h"
#include "TALVORN/capture/library/CaptureDetailsView.h"
#include "TALVORN/capture/ocr/OCRController.h"
#include "TALVORN/capture/page/CapturePageTextRecognition.h"
#include "TALVORN/capture/page/CapturePageV2.h"
#include "TALVORN/capture/page/CaptureSharing.h"
#include "TALVORN/shell/delegate/QuitComponent.h"
#include "TALVORN/capture/web/CaptureWebView.h"
#include "TALVORN/launcher/notes/ColorPickerCard.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/mainwindow/NavigationRouter.h"
#include "TALVORN/shell/mainwindow/PageHeader.h"
#include "TALVORN/shell/modules/ModuleDetailView.h"
#include "TALVORN/shell/panel/CaptureDetail.h"
#include "TALVORN/shell/tiles/CaptureTile.h"
#include "TALVORN/shell/tools/ToolRegistration.h"
#include "platform/Platform.h"
#include "platform/capture/ScreenCapture.h"
#include "platform/capture/WebPages.h"
#include "platform/defaults/Defaults.h"
#include "platform/processes/ProcessLauncher.h"

#include <QDesktopServices>
#include <QPointer>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// Recordings open in the motion editor; pictures in the screenshot editor.
std::function<void(const CaptureItem&)> captureOpener(CaptureCoordinator& capture) {
    QPointer<CaptureCoordinator> held(&capture);
    return [held](const CaptureItem& item) {
        if (held)
            held->openCapture(item);
    };
}

CaptureDetailsView::Dependencies detailsDependencies(AppModel& model, CaptureCoordinator& capture) {
    QPointer<CaptureCoordinator> held(&capture);
    return {
        capture.library(),
        model.platform().pasteboard.get(),
        model.platform().notifications.get(),
        captureOpener(capture),
        [held](const QString& path) {
            CaptureItem item;
            item.path = path;
            if (held)
                held->revealCapture(item);
        },
        [](const QUrl& address) { QDesktopServices::openUrl(address); },
    };
}

} // namespace

// Screen capture: its tile and the tile's detail in the panel, the Capture page, the Screenshots page,
// and on quit its surfaces close and its keys are given up, unless a motion editor is still exporting.
ToolRegistration captureTool() {
    ToolRegistration tool;
    tool.name = QStringLiteral("capture");
    tool.tiles = {
        {ControlTile::capture, [](AppModel& model, bool) -> QWidget* { return new CaptureTile(model.capture()); }},
    };
    tool.panelDetails = {
        {{ControlTile::capture}, [](AppModel& model, const PanelDetailView::OpenPage& openPage) -> QWidget* {
             return new CaptureDetail(model.screenshots(), model.ocr(), model.platform().pasteboard.get(), openPage);
         }},
    };
    tool.pages = {
        {TalvornDestination::capture,
         [](AppModel& model, NavigationRouter& router) -> QWidget* {
             if (!model.capture())
                 return new ModuleDetailView(model, TalvornModule::screenshots);
             CaptureCoordinator& capture = *model.capture();
             constexpr TalvornDestination page = TalvornDestination::capture;
             CapturePageV2::Dependencies dependencies{capture, *model.settingsStore().defaults()};
             dependencies.router = &router;
             dependencies.trash = model.platform().trash.get();
             dependencies.open = captureOpener(capture);
             dependencies.makeDetails = [&model, &capture](const CaptureItem& item) -> QWidget* {
                 return new CaptureDetailsView(item, detailsDependencies(model, capture));
             };
             dependencies.makeOptions = [&model, &capture]() -> QWidget* {
                 return new CaptureOptionsView(capture, [&model](bool recording) { model.setShortcutRecording(recording); });
             };
             dependencies.makeWebCapture = [&model, &capture](std::function<void()> done) -> QWidget* {
                 return new CaptureWebView(capture, *model.platform().webPages, model.platform().appearance.get(),
                                           nullptr, std::move(done));
             };
             dependencies.openPath = [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
             if (model.platform().processLauncher)
                 dependencies.sharing = std::make_shared<CaptureSharing>(*model.platform().processLauncher);
             dependencies.screenshots = model.screenshots();
             dependencies.screenAccess = [&model] { return model.platform().screenCapture->canCapture(); };
             dependencies.editScreenshot = [&model](const std::optional<QString>& picture) {
                 showScreenshotEditor(model, picture);
             };
             if (model.screenRecording())
                 dependencies.makeRecording = [&model] { return screenRecordingPage(model); };
             // Text recognition: "Text found", the "Text from an Image" sheet and its ways in; the page
             // also answers the router's requests for it (the Tools menu's Text from Screen).
             OCRController* ocr = model.ocr();
             if (ocr)
                 handTextRecognition(dependencies, *ocr, model.platform().pasteboard.get());
             // Video mode, the running recording's row and the recording drafts follow the recorder;
             // text mode reads an area through text recognition.
             dependencies.recording = model.screenRecording();
             if (dependencies.recording)
                 dependencies.modes.append(CaptureMode::video);
             if (ocr && capture.readTextOfArea)
                 dependencies.modes.append(CaptureMode::text);
             dependencies.makeColorCard = [&model]() -> QWidget* { return new ColorPickerCard(model.colors()); };
             auto* capturePage = new CapturePageV2(V3PageDestination{destinationName(page), destinationTitle(page),
                                                                     destinationSymbol(page), destinationCategory(page)},
                                                   std::move(dependencies));
             if (ocr)
                 followTextRecognition(*capturePage, *ocr);
             return capturePage;
         }},
        // The Screenshots session's one picture, beside the Capture page whose captures open in the
        // capture editor.
        {TalvornDestination::screenshots,
         [](AppModel& model, NavigationRouter&) -> QWidget* {
             // Headed as every other page is: its badge and title above the module's content.
             auto* page = new QWidget;
             page->setObjectName(QStringLiteral("screenshotsPage"));
             auto* column = new QVBoxLayout(page);
             column->setContentsMargins(0, 0, 0, 0);
             column->setSpacing(0);
             column->addWidget(new PageHeader(TalvornDestination::screenshots));
             column->addWidget(new ModuleDetailView(model, TalvornModule::screenshots), 1);
             return page;
         }},
    };
    // The captures folder's library, options and web capture are the Capture page's; this page holds
    // the session's picture only, so neither page shows the other's work twice.
    tool.moduleContents = {
        {TalvornModule::screenshots,
         [](AppModel& model) -> QWidget* {
             QWidget* page = screenshotsPage(model);
             return page ? page : new QWidget; // made at start-up; a page asked for earlier shows nothing
         }},
    };
    tool.quitSteps = {
        {QuitSlot::capture,
         [](AppModel& model) -> std::optional<QuitComponent> {
             if (!model.capture())
                 return std::nullopt;
             QuitComponent row = model.captureQuitComponent();
             QPointer<CaptureCoordinator> capture(model.capture());
             // A motion editor that is exporting, or a screenshot editor with unsaved edits, holds the quit.
             row.allowsQuit = [capture] { return !capture || capture->editorsAllowQuit(); };
             return row;
         }},
    };
    return tool;
}

} // namespace talvorn
