#pragma once

#include "TALVORN/output/FolderScanRun.h"
#include "TALVORN/files/storage/StorageCleanPlan.h"
#include "TALVORN/files/storage/StorageReport.h"
#include "TALVORN/files/storage/StorageScanner.h"
#include "TALVORN/files/storage/StorageSpot.h"

#include <QObject>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>

namespace talvorn {

namespace platform {
class Defaults;
class Trash;
} // namespace platform

// The storage page's model: measuring passes over the spot catalogue, the home filesystem's figures,
// and cleanups reviewed by the user, whose items go to the Trash. Main thread; measuring, planning
// and moving run on workers, and results are applied only while their request is still current.
class StorageOverviewController final : public QObject {
    Q_OBJECT
public:
    struct Disk {
        qint64 free = 0;
        qint64 used = 0;
        qint64 total = 0;
    };
    struct Dependencies {
        platform::Defaults& defaults;
        StorageSpot::Places places;
        // The Trash the cleanups move to; borrowed, outlives the controller. Null: nothing is moved
        // and every item stays.
        platform::Trash* trash;
        // Shows existing paths selected in the file manager.
        std::function<void(const QStringList& paths)> reveal;
        // The files user processes hold; runs off the main thread. Null: read from /proc.
        std::function<QList<platform::FileInUse>()> filesInUse = {};
    };

    static inline const QString includesPersonalKey = QStringLiteral("talvorn.storage.includesPersonal.v1");

    explicit StorageOverviewController(Dependencies dependencies, QObject* parent = nullptr);
    ~StorageOverviewController() override;

    const std::optional<StorageReport>& report() const { return m_report; }
    bool scanning() const { return m_scan.isRunning(); }
    const std::optional<QString>& current() const { return m_current; }
    const std::optional<QString>& message() const { return m_message; }
    const std::optional<Disk>& disk() const { return m_disk; }
    bool includesPersonal() const { return m_includesPersonal; }
    const std::optional<QString>& preparing() const { return m_preparing; }
    const std::optional<QString>& cleaning() const { return m_cleaning; }
    const std::optional<StorageCleanPlan>& plan() const { return m_plan; }
    const QList<StorageSpot>& spots() const { return m_spots; }

    void scan();
    void stopScan();
    void refreshDisk();
    // Opts in to measuring Desktop, Documents and Downloads, remembers it and measures again.
    void includePersonal();
    qint64 usedBytes() const;
    qint64 otherBytes() const;
    void reveal(const StorageSpot& spot);
    void prepareCleanup(const StorageSpot& spot);
    void dismissPlan();
    void clean(const StorageCleanPlan& plan);
    static QString nameList(const QStringList& names);

Q_SIGNALS:
    void changed();

private:
    QList<platform::FileInUse> filesInUse() const;

    Dependencies m_deps;
    QList<StorageSpot> m_spots;
    StorageScanner m_scanner;
    std::optional<StorageReport> m_report;
    std::optional<QString> m_current;
    std::optional<QString> m_message;
    std::optional<Disk> m_disk;
    bool m_includesPersonal = false;
    std::optional<QString> m_preparing;
    std::optional<QString> m_cleaning;
    std::optional<StorageCleanPlan> m_plan;
    FolderScanRun m_scan;
    // The scanner's serial worker; planning and moving run on the other.
    QThreadPool m_scanWorker;
    QThreadPool m_cleanWorker;
};

} // namespace talvorn
