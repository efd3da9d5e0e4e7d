#pragma once

#include <QDateTime>

namespace talvorn {

// Points in time of the clipboard records: seconds, with fraction, since 2001-01-01 00:00:00 UTC, the
// form the saved library has always used. Kept as that number so a date reads back exactly.
class ClipboardDate final {
public:
    // Seconds from 1970-01-01 to 2001-01-01 UTC.
    static constexpr double referenceOffset = 978'307'200.0;
    static constexpr double earliestUnix = -62'135'596'800.0; // 0001-01-01 00:00:00 UTC
    static constexpr double latestUnix = 253'402'300'799.0;   // 9999-12-31 23:59:59 UTC

    static double fromUnix(double unixSeconds) { return unixSeconds - referenceOffset; }
    static double toUnix(double referenceSeconds) { return referenceSeconds + referenceOffset; }
    static double fromDateTime(const QDateTime& time) { return fromUnix(double(time.toMSecsSinceEpoch()) / 1000.0); }
    static double now() { return fromDateTime(QDateTime::currentDateTimeUtc()); }
    // False for a date outside 0001-01-01 … 9999-12-31 UTC and for a value that is not a number.
    static bool isInRange(double referenceSeconds)
    {
        const double unix = toUnix(referenceSeconds);
        return unix >= earliestUnix && unix <= latestUnix;
    }
};

} // namespace talvorn
