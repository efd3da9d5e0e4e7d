#pragma once

#include "TALVORN/power/battery/BatteryHistoryPoint.h"
#include "TALVORN/output/StatisticsArchiveError.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <expected>

namespace talvorn {

// Where the battery history controller keeps its file. Each operation runs on the store's own serial
// executor and finishes later; callers resume on the main thread.
class BatteryArchiving {
public:
    virtual ~BatteryArchiving() = default;

    // The points of the folder's history file (none when it does not exist yet); on success the folder
    // becomes current, on failure the previous one stays.
    virtual QFuture<std::expected<QList<BatteryHistoryPoint>, StatisticsArchiveError>>
    openFolder(const QByteArray& bookmark) = 0;
    // Writes the points as the current folder's history file, unless the folder or the file changed
    // since they were last read or written.
    virtual QFuture<std::expected<void, StatisticsArchiveError>> save(const QList<BatteryHistoryPoint>& points) = 0;
    virtual QFuture<void> closeFolder() = 0;
};

} // namespace talvorn
