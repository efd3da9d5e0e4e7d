#pragma once

#include "TALVORN/output/StatisticsArchiveError.h"
#include "TALVORN/statistics/archive/StatisticsArchivePoint.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <expected>

namespace talvorn {

// Where the statistics archive controller keeps its file. Each operation runs on the store's own serial
// executor and finishes later; callers resume on the main thread.
class StatisticsArchiving {
public:
    virtual ~StatisticsArchiving() = default;

    // The points of the folder's archive file (none when it does not exist yet); on success the folder
    // becomes current, on failure the previous one stays.
    virtual QFuture<std::expected<QList<StatisticsArchivePoint>, StatisticsArchiveError>>
    openFolder(const QByteArray& bookmark) = 0;
    // Writes the points as the current folder's archive file, unless they are not a valid archive or
    // the folder or the file changed since they were last read or written.
    virtual QFuture<std::expected<void, StatisticsArchiveError>>
    save(const QList<StatisticsArchivePoint>& points) = 0;
    virtual QFuture<void> closeFolder() = 0;
};

} // namespace talvorn
