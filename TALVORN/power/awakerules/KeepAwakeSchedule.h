#pragma once

#include "TALVORN/power/keepawake/PowerRecordError.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QTimeZone>
#include <expected>
#include <optional>
#include <utility>

namespace talvorn {

// A weekly time window: weekdays 1 to 7 (1 is Sunday) and minutes after midnight; an end earlier than
// the start ends the following day.
struct KeepAwakeSchedule {
    QSet<int> weekdays{2, 3, 4, 5, 6};
    int startMinute = 540;
    int endMinute = 1020;

    // None when valid: at least one weekday, all within 1 to 7; minutes within 0 to 1,439 and different.
    std::optional<QString> validationMessage() const;
    // "Mon, Tue · 09:00–17:00", " (next day)" when the window crosses midnight.
    QString summary() const;
    using Window = std::pair<QDateTime, QDateTime>;

    // The windows, read in `zone`, that start on the nine days from the day before `moment`'s day to
    // the seventh day after it, in day order; none for an invalid schedule. A skipped wall-clock time
    // moves forward to the first time after it, a repeated one takes its first occurrence; a window
    // whose start or end leaves its day that way, or that collapses to nothing, is left out.
    QList<Window> occurrences(const QDateTime& moment, const QTimeZone& zone) const;
    // The window that contains `moment` (start ≤ moment < end), if any.
    std::optional<Window> occurrence(const QDateTime& moment, const QTimeZone& zone) const;
    // "YYYY-MM-DD" of the date in `zone`.
    static QString dayKey(const QDateTime& date, const QTimeZone& zone);

    // {"weekdays": [..], "startMinute": n, "endMinute": n}, all required.
    QJsonObject toJson() const;
    static std::expected<KeepAwakeSchedule, PowerRecordError> fromJson(const QJsonObject& object);

    friend bool operator==(const KeepAwakeSchedule&, const KeepAwakeSchedule&) = default;
};

} // namespace talvorn
