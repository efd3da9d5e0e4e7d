/*
 * Loads, checks, trims and writes the stored diary. Parsing settles only the shape of the data, so
 * a diary that parses may still fail the separate validity check, which a caller has to run before
 * relying on the limits. Trimming applies the retention and the event limit to a diary in memory,
 * and writing takes the values as they stand.
 */
#include "TALVORN/power/sleep/SleepDiagnosticJournal.h"

#include "TALVORN/power/keepawake/GraphemeText.h"
#include "TALVORN/power/keepawake/PowerJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <cmath>

namespace talvorn {
namespace {

const QString record = QStringLiteral("sleep diary");

} // namespace

bool SleepDiagnosticJournal::isValid() const {
    // Testing the count first bounds the work of the loop below. A list over the limit is refused
    // here, not shortened, so prune has to run before saving if the diary is to pass when it is
    // read again.
    if (version != 1 || !isAllowedRetention(retentionDays) || events.size() > eventLimit)
        return false;
    QSet<QUuid> identifiers;
    identifiers.reserve(events.size());
    for (const SleepDiagnosticEvent& event : events) {
        if (identifiers.contains(event.id))
            return false;
        identifiers.insert(event.id);
        if (!std::isfinite(event.date))
            return false;
        // size() counts UTF-16 units, and a character takes at least one, so the slower count is
        // needed only above 512 units. A detail of 600 units that form 300 characters passes.
        if (event.detail.size() > SleepDiagnosticEvent::detailLimit &&
            graphemetext::length(event.detail, SleepDiagnosticEvent::detailLimit) >
                SleepDiagnosticEvent::detailLimit)
            return false;
        if (event.batteryPercentage && (*event.batteryPercentage < 0 || *event.batteryPercentage > 100))
            return false;
        if (event.batteryMeasuredAt && !std::isfinite(*event.batteryMeasuredAt))
            return false;
    }
    return true;
}

void SleepDiagnosticJournal::prune(double now) {
    // Seven days are 604,800 seconds; an event dated exactly at the cutoff stays.
    const double cutoff = now - double(retentionDays) * 86'400.0;
    events.removeIf([cutoff](const SleepDiagnosticEvent& event) { return event.date < cutoff; });
    // The limit comes after the age test, so expired events take no places from newer ones. Of
    // 2,003 events left, the first three in the list go.
    if (events.size() > eventLimit)
        events.remove(0, events.size() - eventLimit);
}

QByteArray SleepDiagnosticJournal::toJson() const {
    QJsonArray list;
    for (const SleepDiagnosticEvent& event : events)
        list.append(event.toJson());
    const QJsonObject object{
        {QStringLiteral("version"), version},
        {QStringLiteral("recordingEnabled"), recordingEnabled},
        {QStringLiteral("retentionDays"), retentionDays},
        {QStringLiteral("events"), list},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::expected<SleepDiagnosticJournal, PowerRecordError>
SleepDiagnosticJournal::fromJson(const QByteArray& data) {
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::unexpected(
            PowerRecordError{QStringLiteral("The saved sleep diary is not a JSON object.")});
    const QJsonObject object = document.object();
    SleepDiagnosticJournal journal;
    const auto version = powerjson::integer(object, QStringLiteral("version"), record);
    if (!version)
        return std::unexpected(version.error());
    // The number is taken over without comparison: version 2 parses here and is refused by
    // isValid.
    journal.version = *version;
    const auto recording = powerjson::boolean(object, QStringLiteral("recordingEnabled"), record);
    if (!recording)
        return std::unexpected(recording.error());
    journal.recordingEnabled = *recording;
    const auto retention = powerjson::integer(object, QStringLiteral("retentionDays"), record);
    if (!retention)
        return std::unexpected(retention.error());
    journal.retentionDays = *retention;
    const auto list = powerjson::array(object, QStringLiteral("events"), record);
    if (!list)
        return std::unexpected(list.error());
    journal.events.reserve(list->size());
    for (const QJsonValue& value : *list) {
        // A single malformed event fails the whole diary; none is skipped.
        if (!value.isObject())
            return std::unexpected(
                PowerRecordError{QStringLiteral("A sleep diary event is not a JSON object.")});
        auto event = SleepDiagnosticEvent::fromJson(value.toObject());
        if (!event)
            return std::unexpected(event.error());
        journal.events.append(std::move(*event));
    }
    return journal;
}

} // namespace talvorn
