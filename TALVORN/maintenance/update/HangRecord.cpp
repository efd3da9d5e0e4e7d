/*
 * Converts a hang record to JSON and back, both as an object for the history array and as compact
 * bytes for a single stored record. Reading is strict: a missing field, a wrong kind or an
 * impossible date rejects the whole record, so callers never receive a half-filled one.
 */
#include "TALVORN/maintenance/update/HangRecord.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <cmath>

namespace talvorn {

namespace {

// 2001-01-01 00:00:00 UTC in milliseconds since 1970, the origin of stored dates.
constexpr qint64 referenceDateMilliseconds = 978'307'200'000LL;
// Years 1 to 9999 lie well inside this; anything beyond cannot be a date we wrote.
constexpr double largestStoredSeconds = 1e13;

// These names are the stored format. Renaming a required one makes every record already stored
// unreadable, and renaming the module key silently loses the module.
const QString partKey = QStringLiteral("part");
const QString moduleKey = QStringLiteral("moduleID");
const QString launchKey = QStringLiteral("duringLaunch");
const QString detectedKey = QStringLiteral("detected");
const QString secondsKey = QStringLiteral("seconds");
const QString recoveredKey = QStringLiteral("recovered");

} // namespace

QJsonObject HangRecord::toJson() const {
    QJsonObject object;
    object.insert(partKey, part);
    if (moduleID)
        object.insert(moduleKey, *moduleID);
    object.insert(launchKey, duringLaunch);
    // Converts to the 2001 origin in seconds, keeping milliseconds as the fraction: 978307201500
    // ms since 1970 is stored as 1.5. Earlier dates come out negative.
    object.insert(detectedKey, double(detected.toMSecsSinceEpoch() - referenceDateMilliseconds) / 1000.0);
    object.insert(secondsKey, seconds);
    object.insert(recoveredKey, recovered);
    return object;
}

std::optional<HangRecord> HangRecord::fromJson(const QJsonObject& object) {
    const QJsonValue part = object.value(partKey);
    const QJsonValue module = object.value(moduleKey);
    const QJsonValue launch = object.value(launchKey);
    const QJsonValue detected = object.value(detectedKey);
    const QJsonValue seconds = object.value(secondsKey);
    const QJsonValue recovered = object.value(recoveredKey);
    if (!part.isString() || !launch.isBool() || !detected.isDouble() || !seconds.isDouble() ||
        !recovered.isBool())
        return std::nullopt;
    // A missing or null module both mean that no module was being switched; any other kind rejects
    // the record.
    if (!module.isUndefined() && !module.isNull() && !module.isString())
        return std::nullopt;
    const double detectedSeconds = detected.toDouble();
    // The bound also protects the conversion below: 1e13 seconds is 1e16 milliseconds, which still
    // fits a qint64 after the origin is added.
    if (!std::isfinite(detectedSeconds) || std::abs(detectedSeconds) > largestStoredSeconds ||
        !std::isfinite(seconds.toDouble()))
        return std::nullopt;

    HangRecord record;
    record.part = part.toString();
    if (module.isString())
        record.moduleID = module.toString();
    record.duringLaunch = launch.toBool();
    // Rounded, not truncated, because a fraction such as 0.001 has no exact binary form and the
    // product may land just under the whole millisecond.
    record.detected = QDateTime::fromMSecsSinceEpoch(
        referenceDateMilliseconds + qint64(std::llround(detectedSeconds * 1000.0)), Qt::UTC);
    record.seconds = seconds.toDouble();
    record.recovered = recovered.toBool();
    return record;
}

QByteArray HangRecord::encoded() const {
    return QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
}

std::optional<HangRecord> HangRecord::decode(const QByteArray& data) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return fromJson(document.object());
}

} // namespace talvorn
