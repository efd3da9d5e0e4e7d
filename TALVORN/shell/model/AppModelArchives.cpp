#include "TALVORN/files/archives/ArchiveController.h"
#include "TALVORN/files/archives/ArchiveEngine.h"
#include "TALVORN/files/archives/ArchiveTrashing.h"
#include "TALVORN/files/favorites/FinderRevealService.h"
#include "TALVORN/output/ArchiveWorkingNames.h"
#include "TALVORN/output/FileOpsLinux.h"
#include "TALVORN/kit/QueuedContinuation.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/model/ToolJobQuitComponent.h"
#include "platform/Platform.h"
#include "platform/files/Trash.h"
#include "platform/notifications/Notifications.h"
#include "platform/pasteboard/Pasteboard.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>

namespace talvorn {

void AppModel::startArchives(bool enabled) {
    auto ops = std::make_shared<FileOpsLinux>();
    // The platform outlives the model and every task it starts; the Trash is only borrowed here.
    std::shared_ptr<platform::Trash> trash(std::shared_ptr<void>{}, m_platform.trash.get());
    platform::Pasteboard* pasteboard = m_platform.pasteboard.get();
    auto engine = std::make_shared<ArchiveEngine>(
        ops, std::make_shared<ArchiveWorkingNames>(QDir(m_platform.paths.applicationSupport).filePath(QLatin1String(ArchiveWorkingNames::notesFolderName))));
    // What a job killed last time left under its working name goes to the Trash before any new job: the
    // engine runs its work in order, and nothing hands it a job before the first frame, after which the
    // sweep is queued. The answer comes after this returns, even when the sweep is over at once: the
    // controller that Home lists the moved outputs from is made below.
    afterFirstFrame([engine, trash, self = QPointer<AppModel>(this)] {
        thenQueued(engine->sweepWorkingNames(trash), qApp, [self](const QStringList& moved) {
            if (!self || moved.isEmpty())
                return;
            // Home lists it too, until dismissed: a notification can go by unseen.
            if (self->m_archives)
                self->m_archives->noteMovedUnfinishedOutputs(moved);
            if (self->m_platform.notifications)
                self->m_platform.notifications->post({QStringLiteral("Unfinished Output Moved to the Trash"),
                                                      ArchiveWorkingNames::sweepNotice(moved), {}});
        });
    });
    m_archives = std::make_unique<ArchiveController>(ArchiveController::Dependencies{
        *m_settingsStore.defaults(), engine,
        [ops, trash](const OtherArchiveListing& listing) { trashArchiveParts(ops, trash, listing); },
        [self = QPointer<AppModel>(this)](const QString& path) {
            if (self && self->finderReveal())
                self->finderReveal()->revealPaths({path});
        },
        [pasteboard](const QString& text) {
            return pasteboard && pasteboard->write(platform::Pasteboard::plainTextItem(text));
        }});
    ArchiveController* controller = m_archives.get();
    controller->setEnabled(enabled);
    followModuleController(controller, TalvornModule::archives);
}

QuitComponent AppModel::archivesQuitComponent() const {
    return toolJobQuitComponent(m_archives.get(), QuitFinding::Concern::partialArchiveOutput);
}

} // namespace talvorn
