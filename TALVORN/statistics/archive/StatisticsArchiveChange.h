#pragma once

#include "TALVORN/statistics/archive/StatisticsArchivePoint.h"

#include <QByteArray>
#include <QList>
#include <QUuid>
#include <expected>
#include <optional>

namespace talvorn {

// What one save changed in the archive, as the journal beside the archive file keeps it:
// {"removed": [ids], "added": [points]}. The points that stay keep their order; the added ones follow them.
struct StatisticsArchiveChange {
    QList<QUuid> removed;
    QList<StatisticsArchivePoint> added;

    friend bool operator==(const StatisticsArchiveChange&, const StatisticsArchiveChange&) = default;

    // The change that turns `saved` into `points`, when there is one worth keeping as a record: the
    // points that stay are unchanged and in their order, the new ones come after them, and fewer points
    // change than stay (else writing the whole file costs hardly more than the record).
    static std::optional<StatisticsArchiveChange> between(const QList<StatisticsArchivePoint>& saved,
                                                          const QList<StatisticsArchivePoint>& points);

    // Every added point is valid, and no two share an id.
    bool isValid() const;
    // Removes and appends in place; fails when a removed point is not there or an added one already is.
    std::expected<void, RecordError> applyTo(QList<StatisticsArchivePoint>& points) const;

    QByteArray encode() const;
    static std::expected<StatisticsArchiveChange, RecordError> decode(const QByteArray& bytes);
};

} // namespace talvorn
