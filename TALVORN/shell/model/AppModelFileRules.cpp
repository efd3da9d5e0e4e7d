#include "TALVORN/output/ArchiveWorkingNames.h"
#include "TALVORN/files/rules/FileRuleController.h"
#include "TALVORN/files/rules/FileRuleEngine.h"
#include "TALVORN/files/rules/FileRuleFiles.h"
#include "TALVORN/files/rules/FileRuleStore.h"
#include "TALVORN/files/rules/FileRuleWatchClock.h"
#include "TALVORN/kit/QueuedContinuation.h"
#include "TALVORN/shell/delegate/QuitComponent.h"
#include "TALVORN/shell/model/AppModel.h"
#include "platform/Platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>

namespace talvorn {

void AppModel::startFileRules(bool enabled) {
    std::shared_ptr<files::FileRuleStore> store = files::FileRuleStore::makeDefault(m_platform.paths.applicationSupport);
    // Outputs are noted beside the other file tools' ones, so the start-up sweep clears what a kill left.
    auto engine = std::make_shared<files::FileRuleEngine>(
        std::make_shared<files::FileRuleFiles>(nullptr, files::FileRuleFiles::MoveCall{}, std::make_shared<ArchiveWorkingNames>(QDir(m_platform.paths.applicationSupport).filePath(QLatin1String(ArchiveWorkingNames::notesFolderName)))),
        std::move(store));
    m_fileRules = std::make_unique<files::FileRuleController>(std::move(engine),
                                                              std::make_unique<files::BootClockWatchClock>());
    files::FileRuleController* controller = m_fileRules.get();
    // Its book of rules is read, and its folders watched, after the first frame, which shows neither.
    followModuleController(controller, TalvornModule::fileRules, true);
    if (enabled)
        switchAfterFirstFrame(controller, TalvornModule::fileRules);
}

QuitComponent AppModel::fileRulesQuitComponent() const {
    QuitComponent component;
    component.owner = m_fileRules.get();
    QPointer<files::FileRuleController> controller(m_fileRules.get());
    if (!controller)
        return component;
    // Watching never outlives a quit request: it stops at once, and the file operation in flight
    // ends with its outcome saved.
    component.stopNow = [controller] {
        if (controller) {
            controller->setTerminating(true);
            controller->stopWatching();
        }
    };
    component.hasPendingWork = [controller] { return controller && controller->isBusy(); };
    component.finishForQuit = [controller](const QuitComponent::Done& done) {
        if (!controller) {
            done();
            return;
        }
        // The quit routine is told on the main thread, whichever way the job ended.
        thenQueued(whenEnded(controller->finishWatching()), QCoreApplication::instance(), [done] { done(); });
    };
    component.findings = [controller]() -> std::vector<QuitFinding> {
        if (controller && controller->hasUnsavedWork())
            return {QuitFinding{QuitFinding::Concern::fileRulesUnsavedChanges, {}}};
        return {};
    };
    component.restoreAfterCancelledQuit = [controller] {
        if (controller)
            controller->setTerminating(false);
    };
    return component;
}

} // namespace talvorn
