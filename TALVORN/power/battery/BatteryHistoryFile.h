#pragma once

#include "TALVORN/power/battery/BatteryHistoryPoint.h"

#include <QByteArray>
#include <QList>

namespace talvorn {

// The battery history as it is kept in "TALVORN-Battery-v1.json" in the folder the user chose:
// {"version": 1, "points": [...]}, dates as seconds since 2001-01-01 UTC.
struct BatteryHistoryFile {
    static inline const QString fileName = QStringLiteral("TALVORN-Battery-v1.json");
    static constexpr qsizetype mostPoints = 10'000;

    int version = 1;
    QList<BatteryHistoryPoint> points;

    // Version 1, at most 10,000 plausible points with strictly increasing times.
    static bool isValid(int version, const QList<BatteryHistoryPoint>& points);

    QByteArray encode() const;
    static std::expected<BatteryHistoryFile, RecordError> decode(const QByteArray& bytes);
};

} // namespace talvorn
