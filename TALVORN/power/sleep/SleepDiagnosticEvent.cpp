/*
 * Converts diary events to and from JSON and derives sleep figures from a list of them. Reading
 * goes field by field and stops at the first error, and one table of names serves both directions.
 * The figures take two passes over the list: the first looks only at events dated inside the
 * period, the second pairs starts with ends across the whole list, so that a span which began
 * before the period still counts in part. The paired spans are clipped, then merged before their
 * lengths are added.
 */
#include "TALVORN/power/sleep/SleepDiagnosticEvent.h"

#include "TALVORN/power/keepawake/PowerJson.h"
#include "TALVORN/power/sleep/SleepDiagnosticInterval.h"
#include "TALVORN/power/sleep/SleepDiagnosticSummary.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

namespace talvorn {
namespace {

const QString record = QStringLiteral("sleep diary event");

// These texts are stored, so changing one makes saved events with the old name unreadable. A new
// kind needs a row here: without it kindName gives an empty string, which kindFromName refuses
// when the event is read back.
constexpr std::array<std::pair<SleepDiagnosticEvent::Kind, const char*>, 9> kindNames{{
    {SleepDiagnosticEvent::Kind::recordingStarted, "recordingStarted"},
    {SleepDiagnosticEvent::Kind::recordingStopped, "recordingStopped"},
    {SleepDiagnosticEvent::Kind::sleepRequested, "sleepRequested"},
    {SleepDiagnosticEvent::Kind::woke, "woke"},
    {SleepDiagnosticEvent::Kind::clockChanged, "clockChanged"},
    {SleepDiagnosticEvent::Kind::sessionStarted, "sessionStarted"},
    {SleepDiagnosticEvent::Kind::sessionEnded, "sessionEnded"},
    {SleepDiagnosticEvent::Kind::sessionChanged, "sessionChanged"},
    {SleepDiagnosticEvent::Kind::battery, "battery"},
}};

// The part of [from, to] inside the period, or none when they do not meet.
std::optional<std::pair<double, double>> clipped(double from, double to,
                                                 const SleepDiagnosticInterval& period) {
    // With a period of 100 to 200, a span of 50 to 130 becomes 100 to 130, while 210 to 220 gives
    // a start of 210 and an end of 200, hence none. Spans that only touch the period give a part
    // of length zero, which adds nothing to the sum.
    const double start = std::max(from, period.start);
    const double end = std::min(to, period.end);
    if (start > end)
        return std::nullopt;
    return std::pair{start, end};
}

// The length of the union of the spans.
double coveredLength(std::vector<std::pair<double, double>> spans) {
    // The merge compares each span only with the current one, which works only when starts ascend.
    // For 0 to 10, 5 to 20 and 30 to 40 the first two join to 0 to 20, and the result is 20 + 10 =
    // 30.
    std::sort(spans.begin(), spans.end(), [](const auto& left, const auto& right) { return left.first < right.first; });
    double length = 0;
    if (spans.empty())
        return length;
    auto current = spans.front();
    for (std::size_t index = 1; index < spans.size(); ++index) {
        const auto& next = spans[index];
        if (next.first <= current.second) {
            // The next span may end before the current one does, as 2 to 5 within 0 to 10; taking
            // its end outright would shorten the union.
            current.second = std::max(current.second, next.second);
        } else {
            length += current.second - current.first;
            current = next;
        }
    }
    // The loop adds a span only when a later one starts beyond it, so the last one is still to be
    // added.
    return length + (current.second - current.first);
}

} // namespace

QString SleepDiagnosticEvent::kindName(Kind kind) {
    for (const auto& [each, name] : kindNames)
        if (each == kind)
            return QString::fromLatin1(name);
    return {};
}

std::optional<SleepDiagnosticEvent::Kind> SleepDiagnosticEvent::kindFromName(const QString& name) {
    for (const auto& [each, text] : kindNames)
        if (name == QLatin1String(text))
            return each;
    return std::nullopt;
}

double SleepDiagnosticEvent::dateFrom(const QDateTime& time) {
    // The precision is one millisecond: 1.5 seconds after the start of 2001 UTC gives 1.5, and
    // earlier times give negative dates.
    return double(time.toMSecsSinceEpoch()) / 1000.0 - double(referenceOffset);
}

QDateTime SleepDiagnosticEvent::dateTime(double date) {
    // Rounding to the nearest millisecond undoes the tiny error of a binary fraction, where
    // truncation could land one millisecond off. The date must be finite and fit in 64-bit
    // milliseconds, as llround has no defined result beyond that.
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround((date + double(referenceOffset)) * 1000.0)));
}

QJsonObject SleepDiagnosticEvent::toJson() const {
    QJsonObject object{
        {QStringLiteral("id"), powerjson::uuidText(id)},
        {QStringLiteral("date"), date},
        {QStringLiteral("kind"), kindName(kind)},
        {QStringLiteral("detail"), detail},
    };
    if (sessionID)
        object.insert(QStringLiteral("sessionID"), powerjson::uuidText(*sessionID));
    if (batteryPercentage)
        object.insert(QStringLiteral("batteryPercentage"), *batteryPercentage);
    if (batteryMeasuredAt)
        object.insert(QStringLiteral("batteryMeasuredAt"), *batteryMeasuredAt);
    if (isExternalPower)
        object.insert(QStringLiteral("isExternalPower"), *isExternalPower);
    return object;
}

std::expected<SleepDiagnosticEvent, PowerRecordError>
SleepDiagnosticEvent::fromJson(const QJsonObject& object) {
    // Only presence, type and the kind's name are judged here. Ranges are left to
    // SleepDiagnosticJournal::isValid, which refuses a percentage of 150, for instance.
    SleepDiagnosticEvent event;
    const auto id = powerjson::uuid(object, QStringLiteral("id"), record);
    if (!id)
        return std::unexpected(id.error());
    event.id = *id;
    const auto date = powerjson::number(object, QStringLiteral("date"), record);
    if (!date)
        return std::unexpected(date.error());
    event.date = *date;
    const auto kindText = powerjson::string(object, QStringLiteral("kind"), record);
    if (!kindText)
        return std::unexpected(kindText.error());
    const auto kind = kindFromName(*kindText);
    if (!kind)
        return std::unexpected(
            PowerRecordError{QStringLiteral("A sleep diary event names a kind that does not exist.")});
    event.kind = *kind;
    const auto detail = powerjson::string(object, QStringLiteral("detail"), record);
    if (!detail)
        return std::unexpected(detail.error());
    event.detail = *detail;
    // An absent optional key leaves the field unset, but a present one that cannot be read fails
    // the whole event instead of being dropped.
    if (powerjson::isPresent(object, QStringLiteral("sessionID"))) {
        const auto session = powerjson::uuid(object, QStringLiteral("sessionID"), record);
        if (!session)
            return std::unexpected(session.error());
        event.sessionID = *session;
    }
    if (powerjson::isPresent(object, QStringLiteral("batteryPercentage"))) {
        const auto percentage = powerjson::integer(object, QStringLiteral("batteryPercentage"), record);
        if (!percentage)
            return std::unexpected(percentage.error());
        event.batteryPercentage = *percentage;
    }
    if (powerjson::isPresent(object, QStringLiteral("batteryMeasuredAt"))) {
        const auto measured = powerjson::number(object, QStringLiteral("batteryMeasuredAt"), record);
        if (!measured)
            return std::unexpected(measured.error());
        event.batteryMeasuredAt = *measured;
    }
    const auto external = powerjson::optionalBoolean(object, QStringLiteral("isExternalPower"), record);
    if (!external)
        return std::unexpected(external.error());
    event.isExternalPower = *external;
    return event;
}

std::expected<QByteArray, PowerRecordError>
SleepDiagnosticEvent::exportJSON(const QList<SleepDiagnosticEvent>& events) {
    QJsonArray array;
    // One unwritable event fails the whole export, so a caller never gets a file with entries
    // silently left out. An empty list gives an empty array.
    for (const SleepDiagnosticEvent& event : events) {
        // JSON has no form for an infinite or undefined number; such an event cannot be written.
        if (!std::isfinite(event.date) ||
            (event.batteryMeasuredAt && !std::isfinite(*event.batteryMeasuredAt)))
            return std::unexpected(
                PowerRecordError{QStringLiteral("A sleep diary event has a date that cannot be written.")});
        array.append(event.toJson());
    }
    // QJsonObject keeps its keys sorted, so every object is written in key order.
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

// With a period of 100 to 200, a sleep request at 90 and a wake at 130 give 30 seconds asleep and
// one wake. A request at 180 and a wake at 210 give 20 seconds but no wake, as the wake itself
// lies outside.
SleepDiagnosticSummary SleepDiagnosticEvent::sleepPeriods(const QList<SleepDiagnosticEvent>& events,
                                                          const SleepDiagnosticInterval& period) {
    SleepDiagnosticSummary summary;
    std::optional<qint64> firstBattery;
    std::optional<qint64> lastBattery;
    int batteryValues = 0;
    for (const SleepDiagnosticEvent& event : events) {
        if (!period.contains(event.date))
            continue;
        if (event.kind == Kind::woke)
            ++summary.wakes;
        if (event.batteryPercentage) {
            // First and last go by list order, not by date. Values of 80 and then 65 give a change
            // of -15.
            if (!firstBattery)
                firstBattery = event.batteryPercentage;
            lastBattery = event.batteryPercentage;
            ++batteryValues;
        }
    }
    // A single value shows no change, so the field then stays as the summary was created.
    if (batteryValues >= 2)
        summary.batteryChange = *lastBattery - *firstBattery;

    // A diary out of date order (a clock set back, events merged from two copies) may hold overlapping
    // spans: each moment counts once, so no period holds more sleep than its own length.
    std::optional<double> pendingSleep;
    QHash<QUuid, double> openSessions;
    std::vector<std::pair<double, double>> sleepIntervals;
    std::vector<std::pair<double, double>> sessionIntervals;
    for (const SleepDiagnosticEvent& event : events) {
        switch (event.kind) {
        case Kind::sleepRequested:
            // A repeated request replaces the earlier one: requests at 100 and 110 with a wake at
            // 150 count 40 seconds, not 50.
            pendingSleep = event.date;
            break;
        case Kind::woke:
            // A wake dated before its request yields no span. The request is cleared all the same,
            // so a later wake cannot pair with it.
            if (pendingSleep && *pendingSleep <= event.date)
                if (const auto part = clipped(*pendingSleep, event.date, period))
                    sleepIntervals.push_back(*part);
            pendingSleep.reset();
            break;
        case Kind::sessionStarted:
            // Without an identifier a start could not be matched to its end, so it is ignored. A
            // second start with the same identifier replaces the first.
            if (event.sessionID)
                openSessions.insert(*event.sessionID, event.date);
            break;
        case Kind::sessionEnded:
            if (event.sessionID) {
                const auto found = openSessions.constFind(*event.sessionID);
                if (found != openSessions.constEnd()) {
                    // The date is copied out first because erasing invalidates the iterator. The
                    // entry goes even when the dates are reversed, so a second end for that
                    // session finds nothing.
                    const double start = *found;
                    openSessions.erase(found);
                    if (start <= event.date)
                        if (const auto part = clipped(start, event.date, period))
                            sessionIntervals.push_back(*part);
                }
            }
            break;
        case Kind::recordingStarted:
        case Kind::recordingStopped:
        case Kind::clockChanged:
            // Dates on either side of such an event cannot be subtracted reliably, so every open
            // start is forgotten. An end that follows finds no partner and adds nothing.
            pendingSleep.reset();
            openSessions.clear();
            break;
        case Kind::sessionChanged:
        case Kind::battery:
            break;
        }
    }

    // Starts still open at the end of the list add no time. Sleep and sessions are merged
    // separately, so one moment may count in both totals.
    summary.asleep = coveredLength(std::move(sleepIntervals));
    summary.keptAwake = coveredLength(std::move(sessionIntervals));
    return summary;
}

} // namespace talvorn
