#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>
#include <optional>

namespace talvorn {

// Turns a wall-clock time on a day into an instant in a time zone, the way schedules need it: a time
// that a daylight-saving change skips moves forward to the first time that exists after it, and a time
// that occurs twice takes its first occurrence. Qt 6.4 does neither (a skipped time is invalid, a
// repeated one resolves to the later occurrence), so the zone's offsets are probed directly.
class LocalTimeResolver final {
public:
    // None only when the date or time is not valid.
    static std::optional<QDateTime> resolve(const QDate& day, const QTime& time, const QTimeZone& zone);
};

} // namespace talvorn
