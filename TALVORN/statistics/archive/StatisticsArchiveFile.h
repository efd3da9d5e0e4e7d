#pragma once

#include "TALVORN/statistics/archive/StatisticsArchivePoint.h"

#include <QByteArray>
#include <QList>

namespace talvorn {

// The archive as it is kept in "TALVORN-Statistics-v1.json" in the folder the user chose:
// {"version": 1, "points": [...]}, dates as seconds since 2001-01-01 UTC. The saves since that file was
// last written whole are records of "TALVORN-Statistics-v1.journal" beside it, one change each.
struct StatisticsArchiveFile {
    static inline const QString fileName = QStringLiteral("TALVORN-Statistics-v1.json");
    static inline const QString journalName = QStringLiteral("TALVORN-Statistics-v1.journal");
    static constexpr qsizetype mostPoints = 10'000;

    int version = 1;
    QList<StatisticsArchivePoint> points;

    // All or nothing: version 1, at most 10,000 valid points with distinct ids. Order and repeated
    // starts are not tested.
    bool isValid() const;

    QByteArray encode() const;
    static std::expected<StatisticsArchiveFile, RecordError> decode(const QByteArray& bytes);
    // The file's bytes with the journal's records applied in order.
    static std::expected<StatisticsArchiveFile, RecordError> decode(const QByteArray& bytes,
                                                                    const QList<QByteArray>& journal);
};

} // namespace talvorn
