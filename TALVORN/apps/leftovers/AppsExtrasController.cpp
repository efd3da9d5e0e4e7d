#include "TALVORN/apps/leftovers/AppsExtrasController.h"

#include "platform/files/Trash.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QtConcurrent>

namespace talvorn {

AppsExtrasController::AppsExtrasController(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies)) {
    m_worker.setMaxThreadCount(1);
}

AppsExtrasController::~AppsExtrasController() {
    m_worker.waitForDone();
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
