/*
 * Holds the state behind the storage page and runs its slow work on two single-thread pools. A
 * scan fills the report step by step through progress calls and then with the final result. A
 * cleanup takes two requests: prepareCleanup() builds a plan on a worker and publishes it, and
 * clean() carries it out once it is accepted, then measures the spot again. Workers get copies of
 * what they need, their results are stored by handlers on the controller's thread, and changed()
 * tells listeners to read the state again.
 */
#include "TALVORN/files/storage/StorageOverviewController.h"

#include "TALVORN/files/duplicates/FileNameText.h"

#include "platform/defaults/Defaults.h"
#include "platform/files/Trash.h"

#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QLocale>
#include <QtConcurrent/QtConcurrentRun>

#include <stop_token>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace talvorn {

// One thread per pool makes its jobs run in order, while a cleanup need not wait for a long scan.
StorageOverviewController::StorageOverviewController(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies)) {
    m_scanWorker.setMaxThreadCount(1);
    m_cleanWorker.setMaxThreadCount(1);
    m_spots = StorageSpot::catalog(m_deps.places);
    m_includesPersonal = m_deps.defaults.boolean(includesPersonalKey).value_or(false);
}

StorageOverviewController::~StorageOverviewController() {
    // Only the scan is asked to stop. A plan or move already under way runs to its end, and the
    // waits keep the borrowed Trash pointer and the progress receiver valid until then.
    m_scan.requestStop();
    m_scanWorker.waitForDone();
    m_cleanWorker.waitForDone();
}

QList<platform::FileInUse> StorageOverviewController::filesInUse() const {
    return m_deps.filesInUse ? m_deps.filesInUse() : platform::FilesInUse::read();
}

// Cancels any running pass and starts a new one. The previous report is kept, so its figures stay
// available until the new pass delivers some.
void StorageOverviewController::scan() {
    m_scan.cancel();
    const auto [generation, token] = m_scan.start();
    m_message.reset();
    m_current.reset();
    Q_EMIT changed();
    // Copied here so the worker never reads members that the main thread may change.
    const QList<StorageSpot> spots = m_spots;
    const bool personal = m_includesPersonal;
    const StorageScanner scanner = m_scanner;
    auto* watcher = new QFutureWatcher<StorageReport>(this);
    connect(watcher, &QFutureWatcher<StorageReport>::finished, this, [this, watcher, generation, token] {
        watcher->deleteLater();
        // A result from a pass that was stopped or replaced is dropped; the watcher is released
        // either way.
        if (!m_scan.isCurrent(generation) || token.stop_requested())
            return;
        m_report = watcher->result();
        // The pass is closed before refreshDisk(), because that call emits changed() itself and
        // listeners should already see the final state.
        m_scan.finish();
        m_current.reset();
        refreshDisk();
        Q_EMIT changed();
    });
    // Progress after a stop or a newer pass changes nothing. The controller waits for its workers
    // before it goes, so it is there to receive this.
    const StorageScanner::Progress progress =
        m_scan.reporter<QString, StorageReport>(this, generation, [this](const QString& title, const StorageReport& soFar) {
            m_current = title;
            m_report = soFar;
            Q_EMIT changed();
        });
    watcher->setFuture(QtConcurrent::run(&m_scanWorker, [spots, personal, scanner, token, progress] {
        return scanner.scan(spots, personal, progress, token);
    }));
}

// The figures gathered before the stop remain in m_report.
void StorageOverviewController::stopScan() {
    m_scan.cancel();
    m_current.reset();
    Q_EMIT changed();
}

void StorageOverviewController::refreshDisk() {
    struct statvfs facts {};
    // On failure the last known figures stay and nothing is emitted.
    if (::statvfs(QFile::encodeName(m_deps.places.home).constData(), &facts) != 0)
        return;
    const qint64 unit = qint64(facts.f_frsize);
    // Free counts the blocks open to ordinary users, used counts all that are taken, so the two
    // may not add up to the total. With 4096-byte units, 1000 blocks, 300 free and 250 available:
    // 1,024,000 free, 2,867,200 used, 4,096,000 total.
    m_disk = Disk{qint64(facts.f_bavail) * unit, qint64(facts.f_blocks - facts.f_bfree) * unit, qint64(facts.f_blocks) * unit};
    Q_EMIT changed();
}

void StorageOverviewController::includePersonal() {
    // Set before scan(), which copies the flag for its worker.
    m_includesPersonal = true;
    (void)m_deps.defaults.setValue(includesPersonalKey, true);
    scan();
}

qint64 StorageOverviewController::usedBytes() const {
    return m_disk ? m_disk->used : 0;
}

// Used space that no spot accounts for. Spots can add up to more than the disk reports as used;
// 100 used against 120 counted gives 0, not -20.
qint64 StorageOverviewController::otherBytes() const {
    if (!m_report)
        return 0;
    qint64 counted = 0;
    for (const StorageSpot& spot : m_spots)
        counted += m_report->measures.value(spot.id).bytes;
    const qint64 other = usedBytes() - counted;
    return other < 1 ? 0 : other;
}

void StorageOverviewController::reveal(const StorageSpot& spot) {
    QStringList existing;
    for (const QString& path : spot.paths)
        if (QFileInfo::exists(path))
            existing.append(path);
    if (existing.isEmpty()) {
        m_message = spot.title + QStringLiteral(": nothing there right now.");
        Q_EMIT changed();
        return;
    }
    if (m_deps.reveal)
        m_deps.reveal(existing);
}

// Three names A, B and C give "A, B and 1 more".
QString StorageOverviewController::nameList(const QStringList& names) {
    if (names.isEmpty())
        return {};
    if (names.size() == 1)
        return names[0];
    if (names.size() == 2)
        return names[0] + QStringLiteral(" and ") + names[1];
    return names[0] + QStringLiteral(", ") + names[1] + QStringLiteral(" and %1 more").arg(names.size() - 2);
}

void StorageOverviewController::prepareCleanup(const StorageSpot& spot) {
    // One cleanup job at a time: a request made during another is ignored without a message.
    if (m_preparing || m_cleaning)
        return;
    m_preparing = spot.id;
    m_message.reset();
    Q_EMIT changed();
    auto* watcher = new QFutureWatcher<StorageCleanPlan>(this);
    connect(watcher, &QFutureWatcher<StorageCleanPlan>::finished, this, [this, watcher] {
        watcher->deleteLater();
        const StorageCleanPlan plan = watcher->result();
        m_preparing.reset();
        // A plan with items is published even if some programs hold other entries, since it
        // carries their names for the question. The messages below cover plans with nothing to
        // move.
        if (!plan.items.isEmpty()) {
            m_plan = plan;
        } else if (!plan.openApps.isEmpty()) {
            const bool one = plan.openApps.size() == 1;
            m_message = QStringLiteral("Nothing in %1 can go while %2 %3 open. Quit %4 and try again.")
                            .arg(plan.spot.title, nameList(plan.openApps), one ? QStringLiteral("is") : QStringLiteral("are"),
                                 one ? QStringLiteral("it") : QStringLiteral("them"));
        } else {
            m_message = QStringLiteral("Nothing in %1 can go right now.").arg(plan.spot.title);
        }
        Q_EMIT changed();
    });
    auto reader = m_deps.filesInUse;
    watcher->setFuture(QtConcurrent::run(&m_cleanWorker, [spot, reader] {
        const auto uses = reader ? reader() : platform::FilesInUse::read();
        return StorageCleanPlan::make(spot, uses, QDateTime::currentDateTimeUtc());
    }));
}

void StorageOverviewController::dismissPlan() {
    m_plan.reset();
    Q_EMIT changed();
}

// `plan` must not refer to the value inside plan(), because m_plan is cleared before the argument
// is read.
void StorageOverviewController::clean(const StorageCleanPlan& plan) {
    m_plan.reset();
    if (m_cleaning) {
        Q_EMIT changed();
        return;
    }
    m_cleaning = plan.spot.id;
    Q_EMIT changed();
    struct Done {
        StorageCleanPlan::Outcome outcome;
        StorageMeasure measure;
    };
    auto* watcher = new QFutureWatcher<Done>(this);
    connect(watcher, &QFutureWatcher<Done>::finished, this, [this, watcher, plan] {
        watcher->deleteLater();
        const Done done = watcher->result();
        if (m_report) {
            m_report->measures.insert(plan.spot.id, done.measure);
            // Drops listed items that lay below the spot and no longer exist. The added slash
            // keeps "/x/logs2" from matching "/x/logs", and lstat counts a dangling link as
            // present.
            const auto gone = [&](const StorageItem& item) {
                for (const QString& path : plan.spot.paths)
                    if (struct stat facts {}; item.path.startsWith(path + QLatin1Char('/'))
                                              && ::lstat(fileNameBytes(item.path).constData(), &facts) != 0)
                        return true;
                return false;
            };
            m_report->largestFiles.removeIf(gone);
            m_report->largestFolders.removeIf(gone);
        }
        refreshDisk();
        m_cleaning.reset();
        const QString moved = QString::number(done.outcome.moved) + (done.outcome.moved == 1 ? QStringLiteral(" item") : QStringLiteral(" items"));
        // The planned size is quoted only when every item moved; after a partial move it would
        // overstate what went.
        if (done.outcome.stayed > 0)
            m_message = QStringLiteral("Moved %1 to the Trash; %2 %3 in use or protected and stayed.")
                            .arg(moved)
                            .arg(done.outcome.stayed)
                            .arg(done.outcome.stayed == 1 ? QStringLiteral("is") : QStringLiteral("are"));
        else
            m_message = QStringLiteral("Moved %1 (%2) from %3 to the Trash. Empty the Trash to get the space.")
                            .arg(moved, QLocale().formattedDataSize(plan.bytes, 1, QLocale::DataSizeSIFormat), plan.spot.title);
        Q_EMIT changed();
    });
    platform::Trash* trash = m_deps.trash;
    auto reader = m_deps.filesInUse;
    const StorageScanner scanner = m_scanner;
    watcher->setFuture(QtConcurrent::run(&m_cleanWorker, [plan, trash, reader, scanner] {
        // Read again at this point, because programs may have opened files while the user was
        // deciding.
        const auto uses = reader ? reader() : platform::FilesInUse::read();
        Done done;
        if (trash)
            done.outcome = StorageCleanPlan::moveToTrash(plan.items, *trash, uses);
        else
            done.outcome.stayed = int(plan.items.size());
        // Measured after the move in the same job, so the figure shows what is left.
        done.measure = scanner.measure(plan.spot);
        return done;
    }));
}

} // namespace talvorn
