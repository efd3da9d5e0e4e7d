#include "TALVORN/apps/leftovers/AppsExtrasController.h"

#include "platform/files/Trash.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QtConcurrent>

namespace talvorn {

AppsExtrasController::AppsExtrasController(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies)) {
    m_worker.setMaxThreadCount(1);
    m_packageWorker.setMaxThreadCount(1);
    m_packagesInstalled = m_deps.packages->isInstalled();
}

AppsExtrasController::~AppsExtrasController() {
    m_stop->store(true);
    m_worker.waitForDone();
    m_packageWorker.waitForDone();
}

void AppsExtrasController::waitForPackages() {
    m_packageWorker.waitForDone();
}

void AppsExtrasController::refreshPackages() {
    m_packagesInstalled = m_deps.packages->isInstalled();
    if (m_busy || !m_packagesInstalled) {
        emit changed();
        return;
    }
    m_busy = QStringLiteral("Reading ") + packageManagerName() + QStringLiteral("\u2026");
    emit changed();
    std::shared_ptr<FlatpakPackages> packages = m_deps.packages;
    auto* watcher = new QFutureWatcher<std::expected<FlatpakPackages::Listing, QString>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        m_busy.reset();
        m_packagesRead = true;
        const std::expected<FlatpakPackages::Listing, QString> listing = watcher->future().result();
        if (listing) {
            m_listing = *listing;
        } else {
            // A listing that failed says so; it is never shown as nothing installed.
            m_listing = {};
            m_packagesRead = false;
            m_packagesMessage = listing.error();
        }
        emit changed();
    });
    watcher->setFuture(QtConcurrent::run(&m_packageWorker, [packages, stop = m_stop] { return packages->read(stop.get()); }));
}

void AppsExtrasController::runPackageCommand(std::optional<QStringList> arguments, const QString& label, const QString& done) {
    if (m_busy)
        return;
    if (!arguments) {
        m_packagesMessage = QStringLiteral("That name can't be passed to ") + packageManagerName() + QStringLiteral(".");
        emit changed();
        return;
    }
    m_busy = label;
    m_packagesMessage.reset();
    emit changed();
    std::shared_ptr<FlatpakPackages> packages = m_deps.packages;
    auto* watcher = new QFutureWatcher<PackageCommandRunner::Result>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, done] {
        watcher->deleteLater();
        m_busy.reset();
        const PackageCommandRunner::Result result = watcher->future().result();
        if (result.status == 0) {
            m_packagesMessage = done;
        } else {
            QString reason = result.errors.trimmed().section(QLatin1Char('\n'), -1).left(300);
            if (result.timedOut)
                reason = QStringLiteral("it took too long and was stopped.");
            else if (reason.isEmpty())
                reason = QStringLiteral("it ended with status %1.").arg(result.status);
            m_packagesMessage = packageManagerName() + QStringLiteral(" stopped: ") + reason;
        }
        emit changed();
        refreshPackages();
    });
    const QStringList argv = *arguments;
    watcher->setFuture(QtConcurrent::run(&m_packageWorker, [packages, argv, stop = m_stop] { return packages->run(argv, stop.get()); }));
}

void AppsExtrasController::updatePackage(const QString& name) {
    runPackageCommand(m_deps.packages->updateArguments(name), QStringLiteral("Updating ") + name + QStringLiteral("\u2026"),
                      QStringLiteral("Updated ") + name + QStringLiteral("."));
}

void AppsExtrasController::updateAllPackages() {
    runPackageCommand(m_deps.packages->updateAllArguments(), QStringLiteral("Updating everything\u2026"),
                      QStringLiteral("Everything is updated."));
}

void AppsExtrasController::cleanUpPackages() {
    runPackageCommand(m_deps.packages->cleanupArguments(), QStringLiteral("Cleaning up\u2026"),
                      QStringLiteral("Removed the runtimes no app uses."));
}

void AppsExtrasController::uninstallPackage(const QString& name) {
    runPackageCommand(m_deps.packages->uninstallArguments(name), QStringLiteral("Uninstalling ") + name + QStringLiteral("\u2026"),
                      QStringLiteral("Uninstalled ") + name + QStringLiteral(". Its data stays in your home folder."));
}

void AppsExtrasController::scanLeftovers() {
    if (m_scanning)
        return;
    m_scanning = true;
    m_message.reset();
    const QUuid token = m_generation = QUuid::createUuid();
    emit changed();
    // The installed set is taken first, complete, before anything is looked at.
    const QSet<QString> known = installedIDs ? installedIDs() : QSet<QString>();
    const Dependencies deps = m_deps;
    auto* watcher = new QFutureWatcher<QList<LeftoverGroup>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, token] {
        watcher->deleteLater();
        if (token != m_generation)
            return;
        m_scanning = false;
        m_scanned = true;
        m_groups = watcher->future().result();
        QSet<QString> still;
        for (const LeftoverGroup& group : m_groups)
            if (m_selected.contains(group.bundleID))
                still.insert(group.bundleID);
        m_selected = still;
        emit changed();
    });
    watcher->setFuture(QtConcurrent::run(&m_worker, [known, deps] {
        const QSet<QString> installed = LeftoverFinder::installedIDs(known, deps.home, deps.applicationFolders, deps.root);
        return LeftoverFinder::find(installed, deps.home);
    }));
}

void AppsExtrasController::setSelected(const QString& bundleID, bool selected) {
    if (selected)
        m_selected.insert(bundleID);
    else
        m_selected.remove(bundleID);
    emit changed();
}

void AppsExtrasController::trashSelected() {
    if (m_scanning || m_selected.isEmpty())
        return;
    int moved = 0, failed = 0;
    QList<LeftoverGroup> kept;
    for (LeftoverGroup group : m_groups) {
        if (!m_selected.contains(group.bundleID)) {
            kept << group;
            continue;
        }
        QList<LeftoverItem> left;
        for (const LeftoverItem& item : group.items) {
            const bool safe = LeftoverFinder::isSafeToTrash(item, m_deps.home);
            if (safe && m_deps.trash.moveToTrash(item.path) && !QFileInfo::exists(item.path) && !QFileInfo(item.path).isSymLink())
                ++moved;
            else {
                ++failed;
                left << item;
            }
        }
        // A group keeps what could not move, and stays chosen so that it can be tried again.
        if (!left.isEmpty()) {
            group.items = left;
            kept << group;
        } else {
            m_selected.remove(group.bundleID);
        }
    }
    m_groups = kept;
    const QString movedText = moved == 1 ? QStringLiteral("Moved 1 item to the Trash.") : QStringLiteral("Moved %1 items to the Trash.").arg(moved);
    if (failed == 0)
        m_message = movedText;
    else
        m_message = movedText + (failed == 1 ? QStringLiteral(" 1 item couldn't be moved and is still listed.")
                                             : QStringLiteral(" %1 items couldn't be moved and are still listed.").arg(failed));
    emit changed();
}

} // namespace talvorn
