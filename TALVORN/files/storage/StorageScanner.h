#pragma once

#include "TALVORN/files/storage/StorageReport.h"
#include "TALVORN/files/storage/StorageSpot.h"

#include <functional>
#include <stop_token>

namespace talvorn {

// Measures storage spots in allocated bytes. Walks never follow a link, stay on the filesystem of the
// folder they start in and do not enter network, user-space or kernel filesystems; what they cannot
// read marks the measure partial. Blocking: run off the main thread, one request at a time.
class StorageScanner final {
public:
    static constexpr qint64 largestFileThreshold = 200'000'000;
    static constexpr qint64 largestFolderThreshold = 50'000'000;
    static constexpr int largestLimit = 12;
    static constexpr int cancellationStride = 512;
    static constexpr int applicationEntries = 2'000;

    using Progress = std::function<void(const QString& spotTitle, const StorageReport& soFar)>;

    explicit StorageScanner(QString procRoot = QStringLiteral("/")) : m_procRoot(std::move(procRoot)) {}

    StorageReport scan(const QList<StorageSpot>& spots, bool includesPersonal, const Progress& progress,
                       std::stop_token stop = {}) const;
    StorageMeasure measure(const StorageSpot& spot, std::stop_token stop = {}) const;

    // Offers an item to a largest list kept in descending order: a full list takes only an item
    // larger than its last; equal sizes keep the earlier first.
    static void keepLargest(QList<StorageItem>& list, const StorageItem& item, int limit);
    using Visit = std::function<void(const QString& path, qint64 bytes, const QString& child)>;
    // Every file below `root` (not following links, not leaving its filesystem), with its allocated
    // size and the direct child of `root` it lies under (empty for files in `root` itself); a file
    // with several names below `root` is visited once, as `du` counts it. `visitFolder`, when given,
    // gets every folder walked, `root` first, with the blocks the folder itself takes, before any
    // file in it. Answers false when the walk met something it could not read. The root itself may
    // be a file.
    static bool walk(const QString& root, const Visit& visit, std::stop_token stop = {}, const Visit& visitFolder = {});

private:
    // Every existing path of `spot` measured into `measure`, its largest items offered to `report`.
    void measureSpot(const StorageSpot& spot, StorageMeasure& measure, StorageReport& report, std::stop_token stop) const;
    void measureFolder(const QString& root, StorageMeasure& measure, StorageReport& report, bool gatherFolders,
                       std::stop_token stop) const;
    void measureApplications(const QString& root, StorageMeasure& measure, StorageReport& report, std::stop_token stop) const;
    bool walkable(const QString& root) const;

    QString m_procRoot;
};

} // namespace talvorn
