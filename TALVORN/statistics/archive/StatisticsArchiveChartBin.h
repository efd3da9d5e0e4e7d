#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace talvorn {

// One value of the saved-history chart: the archive points of one source merged over one bucket.
struct StatisticsArchiveChartBin {
    // "<bucket start>.0:<source or system>", unique within one set of bins.
    QString id;
    QDateTime time;
    double mean = 0;
    double minimum = 0;
    double maximum = 0;
    // Measured coverage in seconds.
    double seconds = 0;
    // The network, disk or hardware source the values were measured with; absent for a system-wide value.
    std::optional<QString> source;
    qint64 samples = 0;

    friend bool operator==(const StatisticsArchiveChartBin&, const StatisticsArchiveChartBin&) = default;

    // "source:<source>", or "system".
    QString sourceKey() const;
    // The source, or "System".
    QString sourceLabel() const;
};

} // namespace talvorn
