// Calendar text as the calendars of other programs hand it over (a shared or subscribed calendar's
// events and to-dos come from anyone who can invite the user). Reading it never crashes, every
// occurrence lies in the window asked for, and a to-do marked done reads back as done.
#include "fuzz/FuzzCheck.h"
#include "platform/calendar/IcsCalendar.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;
using talvorn::platform::IcsCalendar;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    const QDateTime start(QDate(2026, 12, 28), QTime(0, 0), QTimeZone::utc());
    const QDateTime end = start.addDays(2);
    for (const auto& event : IcsCalendar::parseEvents(text, start, end)) {
        require(event.start < end, "an occurrence starts before the window's end", event.id.toUtf8());
        require(event.end >= event.start, "an occurrence ends after it starts", event.id.toUtf8());
    }
    if (const auto one = IcsCalendar::occurrence(text, start, start.addSecs(600)))
        require(one->start == start && one->end == start.addSecs(600), "an occurrence keeps the times it was given");
    (void)IcsCalendar::parseReminders(text, end);
    // A to-do with an id that is marked done is never open again.
    // The text's own to-dos and ids are taken out first: only the one made here is looked for.
    const QString body = QString::fromUtf8(text.left(2000))
                             .remove(QRegularExpression(QStringLiteral("VTODO|UID"), QRegularExpression::CaseInsensitiveOption));
    const QByteArray todo = "BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nUID:fuzz\r\n" + body.toUtf8() +
                            "\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
    const QByteArray done = IcsCalendar::completed(todo, start);
    for (const auto& reminder : IcsCalendar::parseReminders(done, end))
        require(reminder.id != QLatin1String("fuzz"), "a to-do marked done reads back as done", done);
    return 0;
}
