#pragma once

#include "TALVORN/apps/leftovers/PackageManager.h"
#include "TALVORN/apps/leftovers/LeftoverFinder.h"

#include <QObject>
#include <QSet>
#include <QThreadPool>
#include <QUuid>
#include <functional>
#include <optional>

class QFileSystemWatcher;
class QTimer;

namespace talvorn::platform {
class Defaults;
class Notifications;
class Trash;
}

namespace talvorn {

// The leftovers of removed applications on the main thread: one search at a time in the background,
// the groups the user chose, and moving them to the Trash after checking each item again right
// before it moves. Publishes every change with changed().
class AppsExtrasController final : public QObject {
    Q_OBJECT

public:
    struct Dependencies {
        platform::Trash& trash;
        LeftoverFinder::Home home = LeftoverFinder::Home::current();
        // The applications folders whose entries' ids count as installed.
        QStringList applicationFolders;
        QString root = QStringLiteral("/");
        // The package manager of the Packages section.
        std::shared_ptr<PackageManager> packages = PackageManager::forThisSystem();
        // Where the removal watch's switch is kept ("talvorn.appsExtras.v1"), and where its notices go.
        platform::Defaults* defaults = nullptr;
        platform::Notifications* notifications = nullptr;
        // The pause after the last change of a watched folder before it is compared.
        int removalPauseMs = 4000;
    };

    // An application seen removed lately.
    struct Removed {
        QString name;
        QString bundleID;
        friend bool operator==(const Removed&, const Removed&) = default;
    };
    static constexpr int maximumRemoved = 8;

    explicit AppsExtrasController(Dependencies dependencies, QObject* parent = nullptr);
    ~AppsExtrasController() override;

    // The ids the installed apps controller knows now (its scan); set by the owner.
    std::function<QSet<QString>()> installedIDs;

    const QList<LeftoverGroup>& leftovers() const { return m_groups; }
    bool isScanning() const { return m_scanning; }
    bool hasScanned() const { return m_scanned; }
    const QSet<QString>& selected() const { return m_selected; }
    const std::optional<QString>& message() const { return m_message; }

    void scanLeftovers();
    void setSelected(const QString& bundleID, bool selected);
    // The chosen groups' items, each checked again, to the Trash; what could not move stays listed.
    void trashSelected();

    // The removal watch: while on, the folders of application entries are watched; an application
    // that leaves them and is known nowhere else is noted in `removed` and told in one notice.
    bool watchesRemovals() const { return m_watchesRemovals; }
    void setWatchesRemovals(bool on);
    const QList<Removed>& removed() const { return m_removed; }
    // The comparison the watch runs after its pause; public for the watch's own tests.
    void checkRemovals();

    // The Packages section: what the package manager installed, what it can update, what a cleanup
    // frees, and the one command or listing in progress.
    QString packageManagerName() const { return m_deps.packages->name(); }
    bool packagesInstalled() const { return m_packagesInstalled; }
    bool hasReadPackages() const { return m_packagesRead; }
    const QList<PackageManager::Package>& packages() const { return m_listing.packages; }
    const QList<PackageManager::Outdated>& outdated() const { return m_listing.outdated; }
    const std::optional<QString>& cleanupSize() const { return m_listing.cleanupSize; }
    const std::optional<QString>& packagesBusy() const { return m_busy; }
    const std::optional<QString>& packagesMessage() const { return m_packagesMessage; }
    // Re-reads the listings unless package work is in progress.
    void refreshPackages();
    // One command the user started; refused while package work is in progress.
    void updatePackage(const QString& name, bool app = true);
    void updateAllPackages();
    void cleanUpPackages();
    void uninstallPackage(const QString& name);
    // Waits for package work still running (quitting).
    void waitForPackages();

signals:
    void changed();

private:
    Dependencies m_deps;
    QList<LeftoverGroup> m_groups;
    QSet<QString> m_selected;
    std::optional<QString> m_message;
    bool m_scanning = false;
    bool m_scanned = false;
    QUuid m_generation = QUuid::createUuid();
    QHash<QString, Removed> snapshotOfWatchedFolders() const;
    void restartWatching();
    bool m_watchesRemovals = false;
    QList<Removed> m_removed;
    QHash<QString, Removed> m_known;
    QFileSystemWatcher* m_watcher = nullptr;
    QTimer* m_pause = nullptr;
    void runPackageCommand(std::optional<QStringList> arguments, const QString& label, const QString& done);
    bool m_packagesInstalled = false;
    bool m_packagesRead = false;
    PackageManager::Listing m_listing;
    std::optional<QString> m_busy;
    std::optional<QString> m_packagesMessage;
    // Set when the controller goes (quitting): a command still running ends as at its time limit.
    std::shared_ptr<std::atomic<bool>> m_stop = std::make_shared<std::atomic<bool>>(false);
    QThreadPool m_packageWorker;
    QThreadPool m_worker;
};

} // namespace talvorn
