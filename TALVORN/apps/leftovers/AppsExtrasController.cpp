/*
 * Holds the state behind the leftovers list, the removal watch and the package section, and does
 * the slow reading on two worker pools. Each background job is given copies or shared pointers,
 * and a QFutureWatcher brings its result back to the controller's thread, where members are
 * updated and changed() is emitted. m_scanning keeps leftover searches from overlapping, while
 * m_busy does the same for package listings and commands. The removal watch compares a stored
 * snapshot of the entry folders with a new one after a quiet pause. Moving items to the Trash runs
 * directly on the calling thread.
 */
#include "TALVORN/apps/leftovers/AppsExtrasController.h"

#include "TALVORN/apps/inventory/AppInventoryReader.h"
#include "platform/defaults/Defaults.h"
#include "platform/files/Trash.h"
#include "platform/notifications/Notifications.h"

#include <QDir>
#include <QFileSystemWatcher>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <QFileInfo>
#include <QFutureWatcher>
#include <QtConcurrent>

namespace talvorn {

AppsExtrasController::AppsExtrasController(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies)) {
    // With one thread in each pool, jobs of the same kind run one after another, while a leftover
    // search and a package command can still run side by side.
    m_worker.setMaxThreadCount(1);
    m_packageWorker.setMaxThreadCount(1);
    m_packagesInstalled = m_deps.packages->isInstalled();
    m_pause = new QTimer(this);
    m_pause->setSingleShot(true);
    // Each folder change starts the timer afresh: with 4000 ms, changes at 0 s and 3 s lead to one
    // comparison at 7 s.
    m_pause->setInterval(m_deps.removalPauseMs);
    connect(m_pause, &QTimer::timeout, this, &AppsExtrasController::checkRemovals);
    // Anything unreadable stored under the key acts as off and is left as it is.
    if (m_deps.defaults) {
        const std::optional<QVariant> stored = m_deps.defaults->value(QStringLiteral("talvorn.appsExtras.v1"));
        if (stored) {
            const QJsonDocument document = QJsonDocument::fromJson(stored->toByteArray());
            m_watchesRemovals = document.isObject() && document.object().value(QStringLiteral("watchesRemovals")).toBool(false);
        }
    }
    restartWatching();
}

void AppsExtrasController::setWatchesRemovals(bool on) {
    m_watchesRemovals = on;
    if (m_deps.defaults) {
        QJsonObject record;
        record.insert(QStringLiteral("watchesRemovals"), on);
        // The result is dropped on purpose: the switch takes effect for this session even when it
        // could not be stored.
        static_cast<void>(m_deps.defaults->setValue(QStringLiteral("talvorn.appsExtras.v1"),
                                                    QJsonDocument(record).toJson(QJsonDocument::Compact)));
    }
    restartWatching();
    emit changed();
}

// Maps each desktop entry's full path to its name and id. The path is the key, so the same id in
// two folders gives two entries.
QHash<QString, AppsExtrasController::Removed> AppsExtrasController::snapshotOfWatchedFolders() const {
    QHash<QString, Removed> snapshot;
    for (const QString& folder : m_deps.applicationFolders) {
        const QDir dir(folder);
        for (const QString& name : dir.entryList({QStringLiteral("*.desktop")}, QDir::Files)) {
            QString id = name;
            // Drops ".desktop", eight characters: "org.gnome.Nautilus.desktop" becomes
            // "org.gnome.Nautilus".
            id.chop(8);
            const InstalledApplication app = AppInventoryReader::readApplication(
                dir.filePath(name), id, AppInventoryReader::System::current(), AppInventoryReader::Packages{});
            snapshot.insert(dir.filePath(name), Removed{app.name, id});
        }
    }
    return snapshot;
}

// Starts the watch over from a new baseline, or leaves it off with nothing remembered. It runs at
// construction and whenever the switch is set.
void AppsExtrasController::restartWatching() {
    delete m_watcher;
    m_watcher = nullptr;
    m_known.clear();
    if (!m_watchesRemovals)
        return;
    // The baseline is read before the folders are watched. An entry removed in between raises no
    // signal, but the next comparison still finds it missing.
    m_known = snapshotOfWatchedFolders();
    m_watcher = new QFileSystemWatcher(this);
    for (const QString& folder : m_deps.applicationFolders)
        if (QFileInfo(folder).isDir())
            m_watcher->addPath(folder);
    // A burst of changes leads to one comparison after the last of them.
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, m_pause, [this] { m_pause->start(); });
}

void AppsExtrasController::checkRemovals() {
    // Switching the watch off does not stop a pause already running, so the timer can still arrive
    // here.
    if (!m_watchesRemovals)
        return;
    const QHash<QString, Removed> now = snapshotOfWatchedFolders();
    // An entry can leave its path while the application stays, for example when it moves to
    // another applications folder. Its id is then still known and it is not reported.
    const QSet<QString> stillKnown = LeftoverFinder::installedIDs({}, m_deps.home, m_deps.applicationFolders, m_deps.root);
    QList<Removed> gone;
    for (auto it = m_known.constBegin(); it != m_known.constEnd(); ++it)
        if (!now.contains(it.key()) && !stillKnown.contains(it->bundleID))
            gone << *it;
    // The baseline moves on even when nothing is reported, so that one removal is not announced
    // again by the next comparison.
    m_known = now;
    if (gone.isEmpty())
        return;
    for (const Removed& app : gone) {
        // An id already listed keeps its place; a new one goes to the front, so the cut below
        // drops entries from the old end.
        const bool listed = std::any_of(m_removed.begin(), m_removed.end(),
                                        [&](const Removed& entry) { return entry.bundleID == app.bundleID; });
        if (!listed)
            m_removed.prepend(app);
    }
    if (m_removed.size() > maximumRemoved)
        m_removed.resize(maximumRemoved);
    emit changed();
    // Without a notification service the removal still appears in removed().
    if (m_deps.notifications) {
        platform::NotificationRequest notice;
        notice.title = gone.size() == 1 ? gone.front().name + QStringLiteral(" was removed")
                                        : QStringLiteral("%1 apps were removed").arg(gone.size());
        notice.body = QStringLiteral("Its settings and data may still be in your home folder. Open TALVORN \u203A Apps "
                                     "\u203A Leftovers to review them.");
        notice.identifier = QStringLiteral("talvorn.leftovers.") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        m_deps.notifications->post(notice);
    }
}

AppsExtrasController::~AppsExtrasController() {
    // The flag has to be set before the waits, or they would last as long as the running command.
    // It reaches package work; a leftover search is not told to stop and is waited for until it
    // ends.
    m_stop->store(true);
    m_worker.waitForDone();
    m_packageWorker.waitForDone();
}

void AppsExtrasController::waitForPackages() {
    m_packageWorker.waitForDone();
}

void AppsExtrasController::refreshPackages() {
    m_packagesInstalled = m_deps.packages->isInstalled();
    // While package work runs, or without a package manager, just the installed state is refreshed
    // and the last listing stays.
    if (m_busy || !m_packagesInstalled) {
        emit changed();
        return;
    }
    // m_busy is both the text to show and the lock: while it is set, further listings and commands
    // are turned away.
    m_busy = QStringLiteral("Reading ") + packageManagerName() + QStringLiteral("\u2026");
    emit changed();
    // The job holds its own reference to the package manager and the stop flag, so it does not
    // touch the controller's members from the worker thread.
    std::shared_ptr<PackageManager> packages = m_deps.packages;
    auto* watcher = new QFutureWatcher<std::expected<PackageManager::Listing, QString>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        m_busy.reset();
        m_packagesRead = true;
        const std::expected<PackageManager::Listing, QString> listing = watcher->future().result();
        if (listing) {
            // m_packagesMessage is left alone here, so the outcome of a command stays visible
            // after the re-read that follows it.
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

// Shared path of the update, cleanup and uninstall commands: it takes the lock, runs the command
// on the package worker, turns the result into one message and reads the listings again.
void AppsExtrasController::runPackageCommand(std::optional<QStringList> arguments, const QString& label, const QString& done) {
    if (m_busy)
        return;
    // No arguments means that none could be built for this name. Nothing is started and the lock
    // is not taken.
    if (!arguments) {
        m_packagesMessage = QStringLiteral("That name can't be passed to ") + packageManagerName() + QStringLiteral(".");
        emit changed();
        return;
    }
    m_busy = label;
    m_packagesMessage.reset();
    emit changed();
    std::shared_ptr<PackageManager> packages = m_deps.packages;
    auto* watcher = new QFutureWatcher<PackageCommandRunner::Result>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, done] {
        watcher->deleteLater();
        m_busy.reset();
        const PackageCommandRunner::Result result = watcher->future().result();
        if (result.status == 0) {
            m_packagesMessage = done;
        } else {
            // Keeps the last line of the error output: "warning: a\nerror: b\n" gives "error: b".
            // Trimming comes first, since a trailing line feed would make the last section empty.
            QString reason = result.errors.trimmed().section(QLatin1Char('\n'), -1).left(300);
            // A time-out takes precedence over whatever the command had printed by then.
            if (result.timedOut)
                reason = QStringLiteral("it took too long and was stopped.");
            else if (reason.isEmpty())
                reason = QStringLiteral("it ended with status %1.").arg(result.status);
            m_packagesMessage = packageManagerName() + QStringLiteral(" stopped: ") + reason;
        }
        emit changed();
        // Runs after a failure too, as a command that stopped halfway may have changed something.
        // It relies on m_busy having been cleared above; otherwise the listing would be turned
        // away.
        refreshPackages();
    });
    const QStringList argv = *arguments;
    watcher->setFuture(QtConcurrent::run(&m_packageWorker, [packages, argv, stop = m_stop] { return packages->run(argv, stop.get()); }));
}

void AppsExtrasController::updatePackage(const QString& name, bool app) {
    runPackageCommand(m_deps.packages->updateArguments(name, app), QStringLiteral("Updating ") + name + QStringLiteral("\u2026"),
                      QStringLiteral("Updated ") + name + QStringLiteral("."));
}

void AppsExtrasController::updateAllPackages() {
    runPackageCommand(m_deps.packages->updateAllArguments(), QStringLiteral("Updating everything\u2026"),
                      QStringLiteral("Everything is updated."));
}

void AppsExtrasController::cleanUpPackages() {
    runPackageCommand(m_deps.packages->cleanupArguments(), QStringLiteral("Cleaning up\u2026"),
                      m_deps.packages->cleanedUp());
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
    // The result is accepted only if this token is still the current one when it arrives.
    const QUuid token = m_generation = QUuid::createUuid();
    emit changed();
    // The installed set is taken first, complete, before anything is looked at.
    const QSet<QString> known = installedIDs ? installedIDs() : QSet<QString>();
    // The worker gets a copy of the folders and paths and the ids collected above, so it reads no
    // member while the main thread uses them.
    const Dependencies deps = m_deps;
    auto* watcher = new QFutureWatcher<QList<LeftoverGroup>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, token] {
        watcher->deleteLater();
        if (token != m_generation)
            return;
        m_scanning = false;
        m_scanned = true;
        m_groups = watcher->future().result();
        // The selection keeps just the ids found again, so a group that vanished does not stay
        // chosen unseen.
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
    // Each group is copied, because its items may be cut down below while m_groups stays intact
    // until the loop is done.
    for (LeftoverGroup group : m_groups) {
        if (!m_selected.contains(group.bundleID)) {
            kept << group;
            continue;
        }
        QList<LeftoverItem> left;
        for (const LeftoverItem& item : group.items) {
            // The check is repeated here because the files may have changed since the search
            // listed them.
            const bool safe = LeftoverFinder::isSafeToTrash(item, m_deps.home);
            // A move counts once the path is really gone. exists() follows links and reports a
            // dangling one as absent, hence the separate link test.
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
            // Only a group that left entirely leaves "Removed lately": while an item stays, so does the hint.
            m_removed.removeIf([&](const Removed& entry) { return entry.bundleID == group.bundleID; });
        }
    }
    m_groups = kept;
    // With three items and one failure the message reads "Moved 2 items to the Trash. 1 item
    // couldn't be moved and is still listed."
    const QString movedText = moved == 1 ? QStringLiteral("Moved 1 item to the Trash.") : QStringLiteral("Moved %1 items to the Trash.").arg(moved);
    if (failed == 0)
        m_message = movedText;
    else
        m_message = movedText + (failed == 1 ? QStringLiteral(" 1 item couldn't be moved and is still listed.")
                                             : QStringLiteral(" %1 items couldn't be moved and are still listed.").arg(failed));
    emit changed();
}

} // namespace talvorn
