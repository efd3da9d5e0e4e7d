// The Uninstaller: one controller made at start over one engine and the journal both share, switched
// with its module and stopped before quitting; and the facts of installed apps the Apps page shows,
// made on first use.
#include "TALVORN/apps/page/AppInsights.h"
#include "TALVORN/apps/uninstaller/NativeUninstallRunning.h"
#include "TALVORN/apps/uninstaller/NativeUninstallTrash.h"
#include "TALVORN/apps/uninstaller/UninstallController.h"
#include "TALVORN/apps/uninstaller/UninstallEngine.h"
#include "TALVORN/apps/uninstaller/UninstallJournal.h"
#include "TALVORN/shell/delegate/QuitComponent.h"
#include "TALVORN/shell/model/AppModel.h"
#include "platform/Platform.h"
#include "platform/pasteboard/Pasteboard.h"

#include <QPointer>

namespace talvorn {

// Assembles the uninstaller from its folders, journal, clipboard writer and trash clean-up, and
// describes how it takes part in quitting. The engine does the removals and shares one journal
// with the controller. On quitting, stopNow marks the controller as terminating and asks it to
// stop, finishForQuit waits for its phase to become idle, and findings reports a result that could
// not be saved. A cancelled quit takes the terminating mark back.
void AppModel::startUninstaller(bool enabled) {
    UninstallLocations locations = UninstallLocations::current();
    // This and the trash folder are worked out before the locations are moved into the engine's
    // dependencies; afterwards they could no longer be read.
    const bool blocked = locations.runningAsRoot || locations.home.isEmpty();
    const UninstallLocations::Folder data = locations.folder(UninstallLocations::Root::data);
    const QString trashFolder = data.usable() ? data.path + QStringLiteral("/Trash") : QString();
    std::shared_ptr<UninstallJournal> journal = UninstallJournal::makeDefault(m_platform.paths.applicationSupport);
    UninstallEngine::Dependencies engine{std::move(locations), std::make_shared<NativeUninstallRunning>(), nullptr, journal};
    platform::Pasteboard* board = m_platform.pasteboard.get();
    UninstallController::Dependencies dependencies{
        std::make_shared<UninstallEngine>(std::move(engine)), journal,
        [board](const QString& text) {
            if (!board)
                return false;
            const QByteArray utf8 = text.toUtf8();
            // The same UTF-8 bytes are offered under three type names, so a program that asks for
            // only one of them still finds the text.
            return board->write(platform::Pasteboard::Item{{{QStringLiteral("UTF8_STRING"), utf8},
                                                            {QStringLiteral("text/plain;charset=utf-8"), utf8},
                                                            {QStringLiteral("text/plain"), utf8}}});
        },
        blocked,
        [trashFolder](const UninstallReport& report) {
            QStringList sources;
            // Collects what stayed in place: with three results of which one was moved, two
            // sources are passed on. With no usable data folder the clean-up is skipped.
            for (const UninstallResult& result : report.results)
                if (result.outcome != UninstallOutcome::moved)
                    sources.append(result.source);
            if (!trashFolder.isEmpty())
                NativeUninstallTrash::removeOrphanRecords(trashFolder, sources);
        }};
    m_uninstaller = std::make_unique<UninstallController>(std::move(dependencies));
    // Its record of the last removal is read after the first frame, which does not show it.
    followModuleController(m_uninstaller.get(), TalvornModule::uninstaller, true);
    // A module that is off is not switched here at all; one that is on waits until the first frame
    // has been shown.
    if (enabled)
        switchAfterFirstFrame(m_uninstaller.get(), TalvornModule::uninstaller);
}

AppInsights* AppModel::appInsights() {
    if (!m_appInsights)
        m_appInsights = std::make_unique<AppInsights>(AppInsights::defaultSources());
    return m_appInsights.get();
}

QuitComponent AppModel::uninstallerQuitComponent() const {
    QuitComponent component;
    component.owner = m_uninstaller.get();
    // Without a controller the component goes back with no owner and none of the callbacks set
    // below.
    if (!m_uninstaller)
        return component;
    QPointer<UninstallController> controller(m_uninstaller.get());
    component.stopNow = [controller] {
        if (!controller)
            return;
        // Marked as terminating before the stop is requested, so whatever the request sets off
        // already sees that state.
        controller->setTerminating(true);
        controller->requestStop();
    };
    component.hasPendingWork = [controller] {
        // An unsaved report counts as pending even when idle. finishForQuit does not wait for it,
        // as it looks only at the phase.
        return controller && (controller->phase() != UninstallController::Phase::idle || controller->unsavedReport());
    };
    // A move ends by itself, writing what it did; nothing else needs the running application.
    component.finishForQuit = [controller](const QuitComponent::Done& done) {
        if (!controller || controller->phase() == UninstallController::Phase::idle)
            return done();
        // The handle exists only after connect returns, yet the callback needs it to disconnect
        // itself, so both share it through a pointer.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(controller.data(), &UninstallController::changed, controller.data(), [controller, connection, done] {
            // The signal may fire several times during a move. Only the first one that finds the
            // phase idle gets past here, and it disconnects before calling done, so done runs
            // once.
            if (controller && controller->phase() != UninstallController::Phase::idle)
                return;
            QObject::disconnect(*connection);
            done();
        });
    };
    component.findings = [controller] {
        std::vector<QuitFinding> findings;
        if (controller && controller->unsavedReport())
            findings.push_back({QuitFinding::Concern::removalResultNotSaved,
                                QStringLiteral("The latest removal result could not be saved.")});
        return findings;
    };
    component.restoreAfterCancelledQuit = [controller] {
        if (controller)
            controller->setTerminating(false);
    };
    return component;
}

} // namespace talvorn
