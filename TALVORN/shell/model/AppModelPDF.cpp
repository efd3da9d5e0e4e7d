#include "TALVORN/files/favorites/FinderRevealService.h"
#include "TALVORN/output/ArchiveWorkingNames.h"
#include "TALVORN/output/FileOpsLinux.h"
#include "TALVORN/files/pdf/PDFToolController.h"
#include "TALVORN/files/pdf/PDFToolEngine.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/model/TaskExportTracking.h"
#include "TALVORN/shell/model/ToolJobQuitComponent.h"
#include "platform/Platform.h"
#include "platform/pasteboard/Pasteboard.h"

#include <QDir>
#include <QPointer>

namespace talvorn {

void AppModel::startPDF(bool enabled) {
    // Unfinished exports are noted beside the other file tools' ones, so the start-up sweep clears them all.
    auto engine = std::make_shared<PDFToolEngine>(
        std::make_shared<FileOpsLinux>(), std::make_shared<BuiltInReencoderSettings>(),
        std::make_shared<ArchiveWorkingNames>(QDir(m_platform.paths.applicationSupport).filePath(QLatin1String(ArchiveWorkingNames::notesFolderName))));
    platform::Pasteboard* pasteboard = m_platform.pasteboard.get();
    m_pdf = std::make_unique<PDFToolController>(PDFToolController::Dependencies{
        engine,
        [self = QPointer<AppModel>(this)](const QString& path) {
            if (self && self->finderReveal())
                self->finderReveal()->revealPaths({path});
        },
        [pasteboard](const QString& text) {
            return pasteboard && pasteboard->write(platform::Pasteboard::plainTextItem(text));
        }});
    PDFToolController* controller = m_pdf.get();
    // The task monitor is made before the file tools.
    controller->trackExport = taskExportTracking(m_taskMonitor.get(), TaskExportSource::pdf);
    controller->setEnabled(enabled);
    followModuleController(controller, TalvornModule::pdf);
}

QuitComponent AppModel::pdfQuitComponent() const {
    QuitComponent pdf = toolJobQuitComponent(m_pdf.get(), QuitFinding::Concern::partialPDFOutput);
    // A partial-output notice that waits counts as pending too, so the quit shows it for review.
    if (QPointer<PDFToolController> controller(m_pdf.get()); controller)
        pdf.hasPendingWork = [controller] { return controller && controller->hasPendingWork(); };
    return pdf;
}

} // namespace talvorn
