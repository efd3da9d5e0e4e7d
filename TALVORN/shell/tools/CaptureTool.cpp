#include "TALVORN/capture/coordinator/CaptureCoordinator.h"
#include "TALVORN/capture/coordinator/CaptureOptionsView.h"
#include "TALVORN/capture/library/CaptureLibraryView.h"
#include "TALVORN/shell/delegate/QuitComponent.h"
#include "TALVORN/capture/web/CaptureWebView.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/modules/ModuleDetailView.h"
#include "TALVORN/shell/tiles/CaptureTile.h"
#include "TALVORN/shell/tools/ToolRegistration.h"
#include "platform/Platform.h"
#include "platform/capture/WebPages.h"

#include <QDesktopServices>
#include <QPointer>
#include <QVBoxLayout>

namespace talvorn {

// Screen capture: its tile, the Screenshots module's captures, and on quit its surfaces close and its
// keys are given up, unless a motion editor is still exporting. Until the capture page lands, the
// capture destination shows the Screenshots module's page: the library, the capture options and web
// page capture.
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
             CaptureCoordinator& capture = *model.capture();
             QPointer<CaptureCoordinator> held(&capture);
             auto* content = new QWidget;
             auto* column = new QVBoxLayout(content);
             column->setContentsMargins(0, 0, 0, 0);
             column->setSpacing(20);
             if (QWidget* screenshots = screenshotsPage(model))
                 column->addWidget(screenshots);
             CaptureDetailsView::Dependencies details{
                 capture.library(),
                 model.platform().pasteboard.get(),
                 model.platform().notifications.get(),
                 // Recordings open in the motion editor; pictures in the desktop's picture editor.
                 [held](const CaptureItem& item) {
                     if (held && item.kind == CaptureItem::Kind::video)
                         held->openMotionEditor(item);
                     else
                         QDesktopServices::openUrl(QUrl::fromLocalFile(item.path));
                 },
                 [held](const QString& path) {
                     CaptureItem item;
                     item.path = path;
                     if (held)
                         held->revealCapture(item);
                 },
                 [](const QUrl& address) { QDesktopServices::openUrl(address); },
             };
             column->addWidget(new CaptureLibraryView({capture.library(), model.platform().trash.get(), {}, details}));
             column->addWidget(new CaptureOptionsView(capture));
             column->addWidget(new CaptureWebView(capture, *model.platform().webPages, model.platform().appearance.get()));
             return content;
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
