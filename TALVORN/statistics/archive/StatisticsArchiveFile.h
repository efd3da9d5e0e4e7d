#pragma once

#include "TALVORN/statistics/archive/StatisticsArchivePoint.h"

#include <QByteArray>
#include <QList>

namespace talvorn {

// The archive as it is kept in "TALVORN-Statistics-v1.json" in the folder the user chose:
// {"version": 1, "points": [...]}, dates as seconds since 2001-01-01 UTC.
struct StatisticsArchiveFile {
    static inline const QString fileName = QStringLiteral("TALVORN-Statistics-v1.json");
    static constexpr qsizetype mostPoints = 10'000;

    int version = 1;
    QList<StatisticsArchivePoint> points;

    // All or nothing: version 1, at most 10,000 valid points with distinct ids. Order and repeated
    // starts are not tested.
    bool isValid() const;

    QByteArray encode() const;
    static std::expected<StatisticsArchiveFile, RecordError> decode(const QByteArray& bytes);
};

} // namespace talvorn
