#include "TALVORN/power/rules/LocalTimeResolver.h"

#include <algorithm>
#include <vector>

namespace talvorn {
namespace {

int offsetAt(const QTimeZone& zone, qint64 secondsSinceEpoch) {
    return zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(secondsSinceEpoch, Qt::UTC));
}

} // namespace

std::optional<QDateTime> LocalTimeResolver::resolve(const QDate& day, const QTime& time, const QTimeZone& zone) {
    if (!day.isValid() || !time.isValid() || !zone.isValid())
        return std::nullopt;
    // The wall time read as if it were UTC; an instant t shows it when t + offset(t) equals it.
    const qint64 wall = QDateTime(day, time, Qt::UTC).toSecsSinceEpoch();
    // Transitions are hours apart at most a few times a year, so the offsets a day either side cover
    // every offset that can apply to this wall time.
    std::vector<int> offsets;
    for (const qint64 probe : {wall - 86'400, wall - 43'200, wall, wall + 43'200, wall + 86'400}) {
        const int offset = offsetAt(zone, probe);
        if (std::find(offsets.begin(), offsets.end(), offset) == offsets.end())
            offsets.push_back(offset);
    }
    std::optional<qint64> first;
    for (const int offset : offsets) {
        const qint64 instant = wall - offset;
        if (offsetAt(zone, instant) == offset && (!first || instant < *first))
            first = instant;
    }
    if (!first) {
        // Skipped: the first instant whose wall time is at or after the asked one is the transition.
        const auto [smallest, largest] = std::minmax_element(offsets.begin(), offsets.end());
        qint64 low = wall - *largest;
        qint64 high = wall - *smallest;
        while (low < high) {
            const qint64 middle = low + (high - low) / 2;
            if (middle + offsetAt(zone, middle) >= wall)
                high = middle;
            else
                low = middle + 1;
        }
        first = low;
    }
    return QDateTime::fromSecsSinceEpoch(*first, Qt::UTC).toTimeZone(zone);
}

} // namespace talvorn
