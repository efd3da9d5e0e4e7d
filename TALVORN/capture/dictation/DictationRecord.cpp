/*
 * Reads and writes the dictation history as a JSON array and derives facts from it: which
 * recordings have outlived their retention, which files no record names, and the totals. Reading
 * is strict, and one malformed record makes the whole history fail instead of being skipped. The
 * functions that look for expired and orphaned recordings only report them; deleting is left to
 * the caller. The current time is passed in, so results depend on the arguments and, for the
 * totals, the local time zone.
 */
#include "TALVORN/capture/dictation/DictationRecord.h"

#include "TALVORN/capture/dictation/DictatedTextShaping.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>


namespace talvorn {

namespace {

// Stored dates are seconds from this moment, so moving it would shift every date already saved.
const QDateTime& referenceDate() {
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return reference;
}

// A missing member and a null both mean "none" and leave ok alone. Another type clears ok, which
// is never set back to true, so one flag can cover several calls.
std::optional<QString> optionalString(const QJsonObject& o, const char* name, bool& ok) {
    const QJsonValue value = o.value(QLatin1String(name));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        ok = false;
    return value.toString();
}

} // namespace

std::expected<QList<DictationRecord>, QString> DictationRecord::historyFromJson(const QByteArray& bytes) {
    const QString malformed = QStringLiteral("The dictation history can't be read.");
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::unexpected(malformed);
    QList<DictationRecord> history;
    for (const QJsonValue& element : document.array()) {
        if (!element.isObject())
            return std::unexpected(malformed);
        const QJsonObject o = element.toObject();
        DictationRecord record;
        record.id = QUuid::fromString(o.value(QLatin1String("id")).toString());
        const QJsonValue date = o.value(QLatin1String("date"));
        const QJsonValue text = o.value(QLatin1String("text"));
        const QJsonValue seconds = o.value(QLatin1String("seconds"));
        // A date more than 3,000 years from 2001 is no date a dictation had (and would not fit the clock).
        constexpr double farthestDate = 1e11;
        // The date test is a negated "less than", so a value that cannot be compared is refused as
        // well. The limit also keeps the milliseconds below 1e14, well inside a qint64.
        if (record.id.isNull() || !date.isDouble() || !text.isString() || !seconds.isDouble() ||
            !(std::abs(date.toDouble()) < farthestDate))
            return std::unexpected(malformed);
        // A stored 86400.5 becomes 86,400,500 ms, half a second into 2 January 2001 UTC. Fractions
        // of a millisecond are cut off.
        record.date = referenceDate().addMSecs(qint64(date.toDouble() * 1000.0));
        record.text = text.toString();
        record.seconds = seconds.toDouble();
        bool ok = true;
        record.app = optionalString(o, "app", ok);
        record.audio = optionalString(o, "audio", ok);
        if (!ok)
            return std::unexpected(malformed);
        history.append(std::move(record));
    }
    return history;
}

QByteArray DictationRecord::historyToJson(const QList<DictationRecord>& history) {
    QJsonArray array;
    for (const DictationRecord& record : history) {
        QJsonObject o{{QStringLiteral("id"), record.id.toString(QUuid::WithoutBraces).toUpper()},
                      {QStringLiteral("date"), double(referenceDate().msecsTo(record.date)) / 1000.0},
                      {QStringLiteral("text"), record.text},
                      {QStringLiteral("seconds"), record.seconds}};
        if (record.app)
            o.insert(QStringLiteral("app"), *record.app);
        if (record.audio)
            o.insert(QStringLiteral("audio"), *record.audio);
        array.append(o);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// Age is counted in elapsed seconds, not calendar days: with "day", a recording exactly 86,400 s
// old has expired and one of 86,399 s has not. With "off" the window is 0, so a recording expires
// at once. Records without a recording are passed over.
QSet<QUuid> DictationRecord::expiredRecordingIDs(const QList<DictationRecord>& history,
                                                 DictationRecordingRetention retention, const QDateTime& now) {
    QSet<QUuid> expired;
    if (retention == DictationRecordingRetention::forever_)
        return expired;
    const double window = retention == DictationRecordingRetention::day    ? 86400.0
                          : retention == DictationRecordingRetention::week ? 604800.0
                                                                           : 0.0;
    for (const DictationRecord& record : history) {
        const double age = double(record.date.msecsTo(now)) / 1000.0;
        if (record.audio && age >= window)
            expired.insert(record.id);
    }
    return expired;
}

// Names starting with a dot are left out of the answer even when no record mentions them.
QStringList DictationRecord::orphanRecordingNames(const QStringList& files, const QList<DictationRecord>& history) {
    QSet<QString> named;
    for (const DictationRecord& record : history)
        if (record.audio)
            named.insert(*record.audio);
    QStringList orphans;
    for (const QString& name : files)
        if (!named.contains(name) && !name.startsWith(QLatin1Char('.')))
            orphans << name;
    return orphans;
}

// Refusing a slash and a leading dot also rules out "." and "..", so an accepted name cannot lead
// out of its folder through a path.
bool DictationRecord::isSafeRecordingName(const QString& name) {
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.startsWith(QLatin1Char('.'));
}

DictationStatistics dictationStatistics(const QList<DictationRecord>& history, const QDateTime& now) {
    DictationStatistics totals;
    QSet<QDate> days;
    for (const DictationRecord& record : history) {
        totals.words += dictatedWordCount(record.text);
        // A negative length counts as 0, so it cannot lower the total.
        totals.seconds += std::max(0.0, record.seconds);
        // The set keeps one entry per local calendar day, however many dictations it had.
        days.insert(record.date.toLocalTime().date());
    }
    // A day without a dictation so far does not break the streak; counting then starts from
    // yesterday. With dictations on the 3rd, 4th and 5th, the 6th still gives 3, but the 7th
    // starts at the empty 6th and gives 0.
    QDate day = now.toLocalTime().date();
    if (!days.contains(day))
        day = day.addDays(-1);
    while (days.contains(day)) {
        ++totals.streak;
        day = day.addDays(-1);
    }
    return totals;
}

} // namespace talvorn
