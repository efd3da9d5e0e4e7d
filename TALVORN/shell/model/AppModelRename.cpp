#include "TALVORN/files/rename/BatchRenameController.h"
#include "TALVORN/files/rename/BatchRenameEngine.h"
#include "TALVORN/files/rename/RenameRecordStore.h"
#include "TALVORN/files/rename/SystemRenameFiles.h"
#include "TALVORN/files/shelf/ShelfFileTool.h"
#include "TALVORN/kit/QueuedContinuation.h"
#include "TALVORN/shell/delegate/QuitComponent.h"
#include "TALVORN/shell/model/AppModel.h"
#include "platform/Platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>

namespace talvorn {

void AppModel::startRename(bool enabled) {
    const QString record = QDir(m_platform.paths.applicationSupport).filePath(QStringLiteral("BatchRename/LastRename.json"));
    auto engine = std::make_shared<files::BatchRenameEngine>(files::RenameRecordStore(record),
                                                             std::make_unique<files::SystemRenameFiles>());
    m_rename = std::make_unique<files::BatchRenameController>(*m_settingsStore.defaults(), std::move(engine));
    files::BatchRenameController* controller = m_rename.get();
    // Its record of the last batch is read after the first frame, which does not show it.
    followModuleController(controller, TalvornModule::rename, true);
    if (enabled)
        switchAfterFirstFrame(controller, TalvornModule::rename);
    // A review the Shelf made before the tool changed no longer holds.
    connect(controller, &files::BatchRenameController::stateChanged, this, [this] {
        for (ShelfToolReceiver& receiver : m_shelfTools)
            if (receiver.tool == ShelfFileTool::rename)
                receiver.revision = QUuid::createUuid();
    });
}

QuitComponent AppModel::renameQuitComponent() const {
    QuitComponent component;
    component.owner = m_rename.get();
    QPointer<files::BatchRenameController> controller(m_rename.get());
    if (!controller)
        return component;
    component.hasPendingWork = [controller] { return controller && controller->hasPendingWork(); };
    // The record was written after every file, so nothing is saved here: the running file ends and
    // the batch stops, to be reviewed or undone after the next launch.
    component.finishForQuit = [controller](const QuitComponent::Done& done) {
        if (!controller) {
            done();
            return;
        }
        // The quit routine is told on the main thread, whichever way the job ended.
        thenQueued(whenEnded(controller->cancelForQuit()), QCoreApplication::instance(), [done] { done(); });
    };
    component.restoreAfterCancelledQuit = [controller] {
        if (controller)
            controller->resumeAfterCancelledQuit();
    };
    return component;
}

} // namespace talvorn
