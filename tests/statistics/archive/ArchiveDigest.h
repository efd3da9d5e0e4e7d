#pragma once

#include "TALVORN/statistics/archive/StatisticsArchivePoint.h"

#include <QCryptographicHash>
#include <QList>

namespace talvorn::testing {

// Which points an archive holds, in their order: what the crash recorder announces and the crash tests
// compare a reopened archive with.
inline QByteArray archiveDigest(const QList<StatisticsArchivePoint>& points) {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const StatisticsArchivePoint& point : points)
        hash.addData(point.id.toRfc4122());
    return hash.result().toHex().left(16);
}

} // namespace talvorn::testing
