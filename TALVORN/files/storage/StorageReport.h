#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

namespace talvorn {

// What one spot holds, in allocated bytes.
struct StorageMeasure {
    qint64 bytes = 0;
    qint64 files = 0;
    // Part of the spot could not be read, lay on another filesystem or was left out by rule.
    bool partial = false;
    friend bool operator==(const StorageMeasure&, const StorageMeasure&) = default;
};

struct StorageItem {
    QString path;
    qint64 bytes = 0;
    bool isFolder = false;
    friend bool operator==(const StorageItem&, const StorageItem&) = default;
};

struct StorageReport {
    QHash<QString, StorageMeasure> measures;
    QList<StorageItem> largestFiles;
    QList<StorageItem> largestFolders;
    QDateTime capturedAt;
};

} // namespace talvorn
