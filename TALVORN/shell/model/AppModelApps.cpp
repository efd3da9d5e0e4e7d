// Installed Apps: the inventory controller, made once at start with the desktop's application
// folders, the kit's checked opener and the file manager's reveal, and switched with its module.
#include "TALVORN/apps/inventory/AppInventoryController.h"
#include "TALVORN/apps/inventory/AppInventoryReader.h"
#include "TALVORN/apps/inventory/AppUpdateChecker.h"
#include "TALVORN/apps/inventory/FlatpakUpdateSource.h"
#include "TALVORN/apps/inventory/PackageKitUpdateSource.h"
#include "TALVORN/apps/leftovers/AppsExtrasController.h"
#include "TALVORN/files/favorites/FinderRevealService.h"
#include "TALVORN/kit/LocalItemOpener.h"
#include "TALVORN/shell/model/AppModel.h"
#include "platform/Platform.h"
#include "platform/pasteboard/Pasteboard.h"

#include <QPointer>

namespace talvorn {

// Gathers what the inventory controller needs, makes it, sets its first state and registers it to
// follow the apps module's switch. The opener stays null when the platform has no process
// launcher. The callbacks set here run long after this returns, so they hold a QPointer or a plain
// platform pointer and test it at each call.
void AppModel::startApps(bool enabled) {
    AppInventoryController::Dependencies dependencies;
    dependencies.reader = std::make_shared<AppInventoryReader>();
    dependencies.roots = AppInventoryReader::applicationFolders();
    // An application starts only after a fresh reading of its entry says it is still the one listed.
    if (platform::ProcessLauncher* processes = m_platform.processLauncher.get())
        dependencies.opener = std::make_shared<LocalItemOpener>(
            [](const QUrl& url) {
                // The entry is read from disk again at launch time, and its metadata issue travels
                // with the URL and bundle ID, so the validator compares the present file with the
                // listed one, not the list with itself.
                const InstalledApplication app = AppInventoryReader::readApplication(url);
                return ApplicationLaunchValidator::Application{app.url, app.bundleID, app.metadataIssue};
            },
            *processes, LocalItemOpener::systemDefaultHandler(), LocalItemOpener::systemHandlerLookup());
    // Reveal can be asked for after the model is gone, and the reveal service may be missing. Both
    // are looked up at the moment of the call, and a reveal then does nothing.
    QPointer<AppModel> self(this);
    dependencies.reveal = [self](const QUrl& url) {
        if (self)
            if (FinderRevealService* reveal = self->finderReveal())
                reveal->reveal({url});
    };
    platform::Pasteboard* board = m_platform.pasteboard.get();
    dependencies.copyText = [board](const QString& text) {
        if (!board)
            return false;
        // The same bytes are offered under three target names, because a receiving program asks
        // for the one it knows: the X11 name or one of the MIME types. With no pasteboard the
        // answer is false, so the caller can tell that nothing was copied.
        const QByteArray utf8 = text.toUtf8();
        return board->write(platform::Pasteboard::Item{{{QStringLiteral("UTF8_STRING"), utf8},
                                                        {QStringLiteral("text/plain;charset=utf-8"), utf8},
                                                        {QStringLiteral("text/plain"), utf8}}});
    };
    // Packages are looked up in PackageKit's cache on the system bus, Flatpaks by the flatpak command,
    // AppImages' zsync files over HTTPS.
    dependencies.checker = std::make_shared<AppUpdateChecker>(AppUpdateChecker::Dependencies{
        std::make_shared<AppUpdateFetcher>(),
        [source = PackageKitUpdateSource()](const QStringList& names, const std::atomic<bool>& cancelled) {
            return source.updates(names, cancelled);
        },
        [source = FlatpakUpdateSource()](const QStringList& ids, const std::atomic<bool>& cancelled) {
            return source.updates(ids, cancelled);
        }});
    m_appInventory = std::make_unique<AppInventoryController>(std::move(dependencies));
    m_appInventory->setEnabled(enabled);
    followModuleController(m_appInventory.get(), TalvornModule::apps);
}

// Made at the first request and kept. Without a Trash nothing is made and null comes back, so
// callers must test the result.
AppsExtrasController* AppModel::appsExtras() {
    if (!m_appsExtras && m_platform.trash) {
        AppsExtrasController::Dependencies dependencies{*m_platform.trash, LeftoverFinder::Home::current(),
                                                        AppInventoryReader::applicationFolders()};
        dependencies.defaults = m_settingsStore.defaults().get();
        dependencies.notifications = m_platform.notifications.get();
        m_appsExtras = std::make_unique<AppsExtrasController>(std::move(dependencies));
        QPointer<AppModel> self(this);
        m_appsExtras->installedIDs = [self] {
            QSet<QString> ids;
            // The snapshot is looked up at each call, so the set follows the latest inventory. It
            // is empty until there is a snapshot, and applications whose bundle ID is the
            // unavailable marker are left out, since that marker identifies no single one.
            if (self && self->m_appInventory && self->m_appInventory->snapshot())
                for (const InstalledApplication& app : self->m_appInventory->snapshot()->apps)
                    if (app.bundleID != InstalledApplication::unavailable())
                        ids.insert(app.bundleID);
            return ids;
        };
    }
    return m_appsExtras.get();
}

} // namespace talvorn
