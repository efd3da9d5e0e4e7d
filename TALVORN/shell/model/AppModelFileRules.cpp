#include "TALVORN/output/ArchiveWorkingNames.h"
#include "TALVORN/files/rules/FileRuleController.h"
#include "TALVORN/files/rules/FileRuleEngine.h"
#include "TALVORN/files/rules/FileRuleFiles.h"
#include "TALVORN/files/rules/FileRuleStore.h"
#include "TALVORN/files/rules/FileRuleWatchClock.h"
#include "TALVORN/kit/QueuedContinuation.h"
#include "TALVORN/shell/delegate/QuitComponent.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/vocabulary/UnsavedWork.h"
#include "platform/Platform.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace talvorn {

namespace {

// The book a quit that could not ask kept aside in `folder` (a rule store of its own there) becomes
// the saved book again, before the engine reads it. Answers whether it was.
bool applyKeptFileRules(files::FileRuleStore& store, const QString& folder) {
    if (folder.isEmpty())
        return false;
    const std::unique_ptr<files::FileRuleStore> kept = files::FileRuleStore::makeDefault(folder);
    if (!QFileInfo::exists(QDir(kept->directory()).filePath(QString(files::FileRuleStore::fileName))))
        return false;
    const auto book = kept->load();
    const auto current = book ? store.load() : std::expected<files::FileRuleBook, files::FileRuleError>();
    const auto saved = book && current ? store.save(*book) : std::expected<void, files::FileRuleError>();
    if (!book || !current || !saved) {
        qWarning().noquote() << QStringLiteral("The File Rules records kept aside in %1 wait there: %2")
                                    .arg(kept->directory(), !book      ? book.error().message
                                                             : !current ? current.error().message
                                                                        : saved.error().message);
        return false;
    }
    QDir(kept->directory()).removeRecursively();
    return true;
}

} // namespace

void AppModel::startFileRules(bool enabled) {
    std::shared_ptr<files::FileRuleStore> store = files::FileRuleStore::makeDefault(m_platform.paths.applicationSupport);
    if (applyKeptFileRules(*store, unsavedAsideFolder()))
        m_unsavedWork->tell(UnsavedWork::appliedSentence(QStringLiteral("File Rules records")));
    // Outputs are noted beside the other file tools' ones, so the start-up sweep clears what a kill left.
    auto engine = std::make_shared<files::FileRuleEngine>(
        std::make_shared<files::FileRuleFiles>(nullptr, files::FileRuleFiles::MoveCall{}, std::make_shared<ArchiveWorkingNames>(QDir(m_platform.paths.applicationSupport).filePath(QLatin1String(ArchiveWorkingNames::notesFolderName)))),
        std::move(store));
    m_fileRules = std::make_unique<files::FileRuleController>(std::move(engine),
                                                              std::make_unique<files::BootClockWatchClock>());
    files::FileRuleController* controller = m_fileRules.get();
    UnsavedWork::Source source{QStringLiteral("fileRules"), QStringLiteral("File Rules records"), {}, {}};
    source.retry = UnsavedWork::retryUntilIdle(
        controller, &files::FileRuleController::stateChanged, [controller] { (void)controller->retrySave(); },
        [controller] { return controller->isBusy(); });
    source.keepAside = [controller = QPointer<files::FileRuleController>(controller)](const QString& folder) {
        if (!controller)
            return false;
        const std::unique_ptr<files::FileRuleStore> kept = files::FileRuleStore::makeDefault(folder);
        return kept->load() && kept->save(controller->book());
    };
    m_unsavedWork->add(std::move(source));
    m_unsavedWork->follow(QStringLiteral("fileRules"), controller, &files::FileRuleController::stateChanged,
                          [controller]() -> std::optional<QString> {
                              if (!controller->isUnsaved())
                                  return std::nullopt;
                              return files::FileRuleError::make(files::FileRuleError::Code::store).message;
                          });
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
    // A record the disk refused was asked about with every other unsaved change; edits never saved
    // are the review's own.
    component.findings = [controller, unsaved = QPointer<UnsavedWork>(m_unsavedWork.get())]() -> std::vector<QuitFinding> {
        if (controller && (controller->hasEdits() || (controller->isUnsaved() && !(unsaved && unsaved->givenUp()))))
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
