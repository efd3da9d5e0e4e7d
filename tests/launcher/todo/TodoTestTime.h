#pragma once

#include "TALVORN/launcher/todo/TodoCalendar.h"

#include <QDateTime>
#include <QTimeZone>

namespace talvorn::testing {

// Every to-do test runs in one zone and locale, whatever the machine's: Berlin has a spring gap at
// 02:00 on the last Sunday of March and a repeated hour at 02:00 on the last Sunday of October.
inline TodoCalendar berlinCalendar() {
    return TodoCalendar("Europe/Berlin", "en_GB");
}

inline QDateTime berlin(int year, int month, int day, int hour = 0, int minute = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute), QTimeZone("Europe/Berlin")).toUTC();
}

} // namespace talvorn::testing
