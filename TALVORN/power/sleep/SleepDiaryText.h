#pragma once

#include "TALVORN/power/sleep/SleepDiagnosticEvent.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace talvorn {

// Words and numbers the sleep pages share, in the user's locale where a time is shown.
class SleepDiaryText final {
public:
    static QString kindTitle(SleepDiagnosticEvent::Kind kind);
    // Whole minutes, cut toward zero: "0 min", "59 min", "1 h 0 min", "7 h 5 min".
    static QString durationText(double seconds);
    // "—" without a change, else "+3 %", "+0 %" or "-6 %".
    static QString batteryChangeText(const std::optional<qint64>& change);
    // The short time style ("16:45").
    static QString shortTime(const QDateTime& time);
    // The standard time style, with seconds ("16:45:07").
    static QString standardTime(const QDateTime& time);
    // The abbreviated date style ("10 May 2026").
    static QString abbreviatedDate(const QDateTime& time);
};

} // namespace talvorn
