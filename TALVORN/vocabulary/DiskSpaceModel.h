#pragma once

#include "TALVORN/vocabulary/SavedFolder.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace talvorn {

// A size measured two ways. Sums hold at the largest 64-bit value and say so in `overflow`.
struct DiskSpaceSize {
    qint64 logical = 0;
    qint64 allocated = 0;
    qint64 unknownAllocated = 0;
    bool overflow = false;

    void add(qint64 logicalBytes, qint64 allocatedBytes, qint64 unknown, bool overflowed);
    void add(const DiskSpaceSize& other) { add(other.logical, other.allocated, other.unknownAllocated, other.overflow); }
    friend bool operator==(const DiskSpaceSize&, const DiskSpaceSize&) = default;
};

enum class DiskSpaceMetric { logical, allocated };

// "Logical Size", "Allocated Size": the settings' raw value and the picker's title.
QString toString(DiskSpaceMetric metric);
std::optional<DiskSpaceMetric> diskSpaceMetric(const QString& text);
qint64 sizeIn(const DiskSpaceSize& size, DiskSpaceMetric metric);
// The size as the user reads it; "At least " when a sum overflowed or, for allocated, some files'
// allocation was unknown.
QString displayText(const DiskSpaceSize& size, DiskSpaceMetric metric);

struct DiskSpaceProgress {
    qint64 entries = 0;
    qint64 files = 0;
    qint64 logicalBytes = 0;
    friend bool operator==(const DiskSpaceProgress&, const DiskSpaceProgress&) = default;
};

struct DiskSpaceEntry {
    QString relativePath;
    bool isDirectory = false;
    DiskSpaceSize size;
    bool isPartial = false;

    // Larger first in the metric, then by path in the finder's text order.
    static bool ordering(const DiskSpaceEntry& a, const DiskSpaceEntry& b, DiskSpaceMetric metric);
    friend bool operator==(const DiskSpaceEntry&, const DiskSpaceEntry&) = default;
};

enum class DiskContentCategory { applications, images, video, audio, documents, archives, code, other };

QString toString(DiskContentCategory category);
QList<DiskContentCategory> allDiskContentCategories();
// By the name's last extension, lower-cased; anything inside an ".app" folder is an application.
DiskContentCategory classifyContent(const QString& name, bool insideApplication);
// The same for a name as the folder's read gives it, in UTF-8: the scan classifies every file it meets
// without making a string of its name.
DiskContentCategory classifyContent(QByteArrayView utf8Name, bool insideApplication);

struct DiskSpaceSnapshot {
    SavedFolderReference root;
    QDateTime startedAt;
    QDateTime completedAt;
    DiskSpaceSize size;
    qint64 fileCount = 0;
    qint64 directoryCount = 0;
    QMap<DiskContentCategory, DiskSpaceSize> categories;
    QList<DiskSpaceEntry> files;
    QList<DiskSpaceEntry> directories;
    qint64 largestLimit = 1000;
    QStringList issues;
    qint64 issueCount = 0;
    qint64 skippedLinks = 0;
    qint64 skippedSpecial = 0;
    qint64 skippedMounts = 0;
    bool limitReached = false;

    // An issue, a skipped mount, a limit or an overflowed total: something was not measured.
    bool isIncomplete() const { return issueCount > 0 || skippedMounts > 0 || limitReached || size.overflow; }
    QList<DiskSpaceEntry> largestEntries(bool directories, DiskSpaceMetric metric) const;
    friend bool operator==(const DiskSpaceSnapshot&, const DiskSpaceSnapshot&) = default;
};

enum class DiskSpaceError { localFolderRequired, rootChanged, cannotReadFolder, unavailableItem };

QString errorDescription(DiskSpaceError error);

} // namespace talvorn
