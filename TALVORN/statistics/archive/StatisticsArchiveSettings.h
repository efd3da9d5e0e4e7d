#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace talvorn {

// Where the statistics archive remembers its folder: the folder's file reference under
// "talvorn.statisticsArchiveBookmark" and its display name under "talvorn.statisticsArchiveFolderName".
class StatisticsArchiveSettings {
public:
    virtual ~StatisticsArchiveSettings() = default;

    virtual std::optional<QByteArray> statisticsArchiveBookmark() const = 0;
    virtual std::optional<QString> statisticsArchiveFolderName() const = 0;
    // No folder name removes the stored one.
    virtual void setStatisticsArchiveBookmark(const QByteArray& bookmark,
                                              const std::optional<QString>& folderName) = 0;
};

} // namespace talvorn
