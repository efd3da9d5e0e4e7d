/*
 * Does calendar arithmetic and short date texts for one time zone and locale, on top of ICU. Most
 * questions follow one path: load a moment into the shared ICU calendar, change or read its
 * fields, and turn the result back into a QDateTime. Since that calendar is reused, each method
 * has to load it before reading and can't count on what an earlier call left there. If ICU fails,
 * methods return a fallback or nothing rather than throw.
 */
#include "TALVORN/launcher/todo/TodoCalendar.h"

#include <QTimeZone>

#include <unicode/ucal.h>
#include <unicode/udat.h>
#include <unicode/udatpg.h>

#include <array>

namespace talvorn {

// Owns the ICU calendar and closes it. The const methods still move that calendar, so two threads
// must not use the same object at once.
struct TodoCalendar::Icu {
    QByteArray zone;
    QByteArray locale;
    UCalendar* calendar = nullptr;

    Icu(QByteArray zoneId, QByteArray localeName) : zone(std::move(zoneId)), locale(std::move(localeName)) {
        UErrorCode status = U_ZERO_ERROR;
        const QString zoneText = QString::fromUtf8(zone);
        // An empty zone or locale is passed as null, which makes ICU use its default.
        calendar = ucal_open(zone.isEmpty() ? nullptr : reinterpret_cast<const UChar*>(zoneText.utf16()),
                             zone.isEmpty() ? 0 : int(zoneText.size()),
                             locale.isEmpty() ? nullptr : locale.constData(), UCAL_GREGORIAN, &status);
        if (U_FAILURE(status)) {
            calendar = nullptr;
            return;
        }
        // Settles clock times that daylight saving doubles or skips. If clocks jump from 02:00 to
        // 03:00, 02:30 becomes 03:00; a time that occurs twice means the first one.
        ucal_setAttribute(calendar, UCAL_REPEATED_WALL_TIME, UCAL_WALLTIME_FIRST);
        ucal_setAttribute(calendar, UCAL_SKIPPED_WALL_TIME, UCAL_WALLTIME_NEXT_VALID);
    }
    ~Icu() {
        if (calendar)
            ucal_close(calendar);
    }
    Icu(const Icu&) = delete;
    Icu& operator=(const Icu&) = delete;

    bool set(const QDateTime& moment) const {
        if (!calendar)
            return false;
        UErrorCode status = U_ZERO_ERROR;
        ucal_setMillis(calendar, UDate(moment.toMSecsSinceEpoch()), &status);
        return U_SUCCESS(status);
    }
    // Reading the time makes ICU work out any fields set before. The result is in UTC, and the
    // calendar must not be null, so callers check that first.
    std::optional<QDateTime> millis() const {
        UErrorCode status = U_ZERO_ERROR;
        const UDate ms = ucal_getMillis(calendar, &status);
        if (U_FAILURE(status))
            return std::nullopt;
        return QDateTime::fromMSecsSinceEpoch(qint64(ms), QTimeZone::utc());
    }
    int get(UCalendarDateFields field) const {
        UErrorCode status = U_ZERO_ERROR;
        return ucal_get(calendar, field, &status);
    }
    void clearTime() const {
        ucal_set(calendar, UCAL_HOUR_OF_DAY, 0);
        ucal_set(calendar, UCAL_MINUTE, 0);
        ucal_set(calendar, UCAL_SECOND, 0);
        ucal_set(calendar, UCAL_MILLISECOND, 0);
    }

    // Takes over the formatter and closes it on every path, so pass it a freshly opened one and
    // don't use it again.
    QString format(UDateFormat* formatter, const QDateTime& moment) const {
        if (!formatter)
            return {};
        std::array<UChar, 128> buffer{};
        UErrorCode status = U_ZERO_ERROR;
        const int length = udat_format(formatter, UDate(moment.toMSecsSinceEpoch()), buffer.data(),
                                       int(buffer.size()), nullptr, &status);
        udat_close(formatter);
        if (U_FAILURE(status))
            return {};
        // A text that fills the buffer exactly has no end mark but still succeeds, so the length
        // is passed along; a longer one fails above and gives an empty string.
        return QString(reinterpret_cast<const QChar*>(buffer.data()), std::min<int>(length, int(buffer.size())));
    }

    UDateFormat* open(UDateFormatStyle time, UDateFormatStyle date, const UChar* pattern, int patternLength) const {
        UErrorCode status = U_ZERO_ERROR;
        const QString zoneText = QString::fromUtf8(zone);
        UDateFormat* formatter =
            udat_open(time, date, locale.isEmpty() ? nullptr : locale.constData(),
                      zone.isEmpty() ? nullptr : reinterpret_cast<const UChar*>(zoneText.utf16()),
                      zone.isEmpty() ? 0 : int(zoneText.size()), pattern, patternLength, &status);
        return U_FAILURE(status) ? nullptr : formatter;
    }
};

TodoCalendar::TodoCalendar(const QByteArray& zoneId, const QByteArray& locale)
    : m_icu(std::make_unique<Icu>(zoneId, locale)) {}
TodoCalendar::~TodoCalendar() = default;
// An ICU calendar has a single owner, so a copy opens its own from the same zone and locale.
TodoCalendar::TodoCalendar(const TodoCalendar& other) : m_icu(std::make_unique<Icu>(other.m_icu->zone, other.m_icu->locale)) {}
TodoCalendar& TodoCalendar::operator=(const TodoCalendar& other) {
    if (this != &other)
        m_icu = std::make_unique<Icu>(other.m_icu->zone, other.m_icu->locale);
    return *this;
}

// Where daylight saving skips midnight, the day starts at the next valid time, such as 01:00. On
// failure the moment comes back unchanged.
QDateTime TodoCalendar::startOfDay(const QDateTime& moment) const {
    if (!m_icu->set(moment))
        return moment;
    m_icu->clearTime();
    return m_icu->millis().value_or(moment);
}

// Minutes and hours are added to the moment itself and keep its time zone; longer units go through
// ICU and come back in UTC.
std::optional<QDateTime> TodoCalendar::adding(const QDateTime& moment, Unit unit, int amount) const {
    if (!m_icu->set(moment))
        return std::nullopt;
    UCalendarDateFields field = UCAL_DATE;
    switch (unit) {
    case Unit::minute: field = UCAL_MINUTE; break;
    case Unit::hour: field = UCAL_HOUR_OF_DAY; break;
    case Unit::day: field = UCAL_DATE; break;
    case Unit::month: field = UCAL_MONTH; break;
    case Unit::year: field = UCAL_YEAR; break;
    }
    // Minutes and hours are elapsed time; days and longer keep the wall clock.
    if (unit == Unit::minute || unit == Unit::hour)
        return moment.addSecs(qint64(amount) * (unit == Unit::minute ? 60 : 3600));
    UErrorCode status = U_ZERO_ERROR;
    // ICU pins the day to the month's length, so 31 January plus one month gives the last day of
    // February.
    ucal_add(m_icu->calendar, field, amount, &status);
    if (U_FAILURE(status))
        return std::nullopt;
    return m_icu->millis();
}

bool TodoCalendar::sameDay(const QDateTime& a, const QDateTime& b) const {
    const Fields x = fields(a);
    const Fields y = fields(b);
    return x.year == y.year && x.month == y.month && x.day == y.day;
}

// The locale decides which days count as the weekend.
bool TodoCalendar::isWeekend(const QDateTime& moment) const {
    if (!m_icu->calendar)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    const bool weekend = ucal_isWeekend(m_icu->calendar, UDate(moment.toMSecsSinceEpoch()), &status);
    return U_SUCCESS(status) && weekend;
}

// ICU's numbering, from 1 for Sunday to 7 for Saturday; 1 is also the fallback on failure.
int TodoCalendar::weekday(const QDateTime& moment) const {
    if (!m_icu->set(moment))
        return 1;
    return m_icu->get(UCAL_DAY_OF_WEEK);
}

TodoCalendar::Fields TodoCalendar::fields(const QDateTime& moment) const {
    if (!m_icu->set(moment))
        return {};
    // ICU counts months from 0, so one is added here and taken off again wherever a date is set.
    return {m_icu->get(UCAL_YEAR), m_icu->get(UCAL_MONTH) + 1, m_icu->get(UCAL_DATE), m_icu->get(UCAL_HOUR_OF_DAY),
            m_icu->get(UCAL_MINUTE)};
}

std::optional<QDateTime> TodoCalendar::atTime(const QDateTime& day, int hour, int minute) const {
    // Has to be read before the clear below, which wipes the same calendar.
    const Fields f = fields(day);
    if (!m_icu->calendar)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    // ucal_setDateTime sets nothing finer than seconds, so without the clear the milliseconds of
    // an earlier moment would remain.
    ucal_clear(m_icu->calendar);
    ucal_setDateTime(m_icu->calendar, f.year, f.month - 1, f.day, hour, minute, 0, &status);
    if (U_FAILURE(status))
        return std::nullopt;
    return m_icu->millis();
}

std::optional<QDateTime> TodoCalendar::date(int year, int month, int day) const {
    if (!m_icu->calendar)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    ucal_clear(m_icu->calendar);
    ucal_setDateTime(m_icu->calendar, year, month - 1, day, 0, 0, 0, &status);
    if (U_FAILURE(status))
        return std::nullopt;
    // Read back rather than turn leniency off: a strict calendar also refuses a midnight that a
    // daylight-saving change skips, which the wall-time setting moves to the next valid hour instead.
    const std::optional<QDateTime> start = m_icu->millis();
    // A lenient calendar rolls impossible dates over: 31 April reads back as 1 May, differs from
    // what was asked and is refused.
    if (!start || m_icu->get(UCAL_YEAR) != year || m_icu->get(UCAL_MONTH) != month - 1
        || m_icu->get(UCAL_DATE) != day)
        return std::nullopt;
    return start;
}

QString TodoCalendar::shortTime(const QDateTime& moment) const {
    return m_icu->format(m_icu->open(UDAT_SHORT, UDAT_NONE, nullptr, -1), moment);
}

// Asks ICU for the locale's own order and punctuation of weekday, day and month, instead of fixing
// a pattern.
QString TodoCalendar::shortDate(const QDateTime& moment) const {
    UErrorCode status = U_ZERO_ERROR;
    UDateTimePatternGenerator* generator =
        udatpg_open(m_icu->locale.isEmpty() ? nullptr : m_icu->locale.constData(), &status);
    if (U_FAILURE(status))
        return {};
    const QString skeleton = QStringLiteral("EEEdMMM");
    std::array<UChar, 64> pattern{};
    const int length = udatpg_getBestPattern(generator, reinterpret_cast<const UChar*>(skeleton.utf16()),
                                             int(skeleton.size()), pattern.data(), int(pattern.size()), &status);
    // Closed before the status is checked, so a failure doesn't leak it.
    udatpg_close(generator);
    if (U_FAILURE(status))
        return {};
    return m_icu->format(m_icu->open(UDAT_PATTERN, UDAT_PATTERN, pattern.data(), length), moment);
}

} // namespace talvorn
