/*
 * Turns speed test results into JSON and back, and supplies the texts shown for servers, stages,
 * failures, figures and verdicts. Saving goes from the history list through one JSON object per
 * result to one per point. Loading retraces that path and checks each field's kind and range on
 * the way. An unreadable point refuses its result, and an unreadable result refuses the whole
 * history, so a caller gets a complete list or an error. The functions keep no state between
 * calls, and the key names must match between the writing and reading halves.
 */
#include "TALVORN/extras/speedtest/SpeedTestRecords.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QTimeZone>
#include <cmath>

namespace talvorn {

namespace {

// Seconds between the Unix epoch and 2001-01-01 00:00:00 UTC, the history's reference date.
constexpr double referenceOffset = 978307200.0;

// Keeps milliseconds as the fraction: 1.5 seconds past the reference date is 978307201500 ms since
// the epoch, which gives 1.5. Earlier dates come out negative.
double referenceSeconds(const QDateTime& date) {
    return double(date.toMSecsSinceEpoch()) / 1000.0 - referenceOffset;
}

// Reverses referenceSeconds. A missing key arrives here as an undefined value, which is not a
// double, so a record without a date is refused.
std::optional<QDateTime> dateFrom(const QJsonValue& value) {
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return std::nullopt;
    // Rounded because adding the offset in floating point can land a hair below the intended
    // millisecond, and the cast further down would then cut off a whole one.
    const double millis = std::round((value.toDouble() + referenceOffset) * 1000.0);
    // Far beyond any date the history could hold: refused rather than wrapped.
    if (std::abs(millis) > 2.0e14)
        return std::nullopt;
    // The cast is defined only because the range check came first; converting a double too large
    // for qint64 is undefined behaviour.
    return QDateTime::fromMSecsSinceEpoch(qint64(millis), Qt::UTC);
}

// An empty value leaves its key out instead of writing null. readOptional takes both as absent, so
// the field comes back empty either way.
void putOptional(QJsonObject& object, const char* key, const std::optional<double>& value) {
    if (value)
        object.insert(QLatin1String(key), *value);
}

void putOptional(QJsonObject& object, const char* key, const std::optional<QString>& value) {
    if (value)
        object.insert(QLatin1String(key), *value);
}

// A missing key and null read as absent; any other kind refuses the record.
bool readOptional(const QJsonObject& object, const char* key, std::optional<double>& into) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return false;
    // `into` is written only when a valid value is found. For an absent key it keeps what it held,
    // so callers pass fields of a freshly made record.
    into = value.toDouble();
    return true;
}

// Chosen over the number version by the type of the field passed in. An empty string counts as
// present and is stored.
bool readOptional(const QJsonObject& object, const char* key, std::optional<QString>& into) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isString())
        return false;
    into = value.toString();
    return true;
}

QJsonObject pointObject(const SpeedTestPoint& point) {
    QJsonObject object;
    object.insert(QStringLiteral("date"), referenceSeconds(point.date));
    putOptional(object, "download", point.download);
    putOptional(object, "upload", point.upload);
    putOptional(object, "latency", point.latency);
    putOptional(object, "jitter", point.jitter);
    return object;
}

std::optional<SpeedTestPoint> pointFrom(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    SpeedTestPoint point;
    const auto date = dateFrom(object.value(QStringLiteral("date")));
    if (!date)
        return std::nullopt;
    point.date = *date;
    // Absent figures are fine here; only one of the wrong kind ends the read, and the partly
    // filled point is then dropped.
    if (!readOptional(object, "download", point.download) || !readOptional(object, "upload", point.upload) ||
        !readOptional(object, "latency", point.latency) || !readOptional(object, "jitter", point.jitter))
        return std::nullopt;
    return point;
}

QJsonObject resultObject(const SpeedTestResult& result) {
    QJsonObject object;
    object.insert(QStringLiteral("download"), result.download);
    object.insert(QStringLiteral("upload"), result.upload);
    putOptional(object, "latency", result.latency);
    putOptional(object, "responsiveness", result.responsiveness);
    putOptional(object, "interface", result.interface);
    object.insert(QStringLiteral("date"), referenceSeconds(result.date));
    putOptional(object, "jitter", result.jitter);
    putOptional(object, "server", result.server);
    // Written as a double, which holds whole numbers exactly up to 2^53, about 9.007e15.
    object.insert(QStringLiteral("bytes"), double(result.bytes));
    QJsonArray points;
    for (const SpeedTestPoint& point : result.points)
        points.append(pointObject(point));
    object.insert(QStringLiteral("points"), points);
    putOptional(object, "warning", result.warning);
    return object;
}

std::optional<SpeedTestResult> resultFrom(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    SpeedTestResult result;
    const QJsonValue download = object.value(QStringLiteral("download"));
    const QJsonValue upload = object.value(QStringLiteral("upload"));
    const QJsonValue bytes = object.value(QStringLiteral("bytes"));
    const QJsonValue points = object.value(QStringLiteral("points"));
    // These four keys are required, unlike the optional ones below. The points array may be empty
    // but must be there.
    if (!download.isDouble() || !upload.isDouble() || !bytes.isDouble() || !points.isArray())
        return std::nullopt;
    result.download = download.toDouble();
    result.upload = upload.toDouble();
    // A byte count is a whole number that a signed 64-bit integer holds exactly.
    const double count = bytes.toDouble();
    // The limit sits just under 2^53, past which a double starts skipping whole numbers. A count
    // of 1.5 fails because its floor is 1. Passing these tests also makes the cast to qint64 below
    // well defined.
    if (!std::isfinite(result.download) || !std::isfinite(result.upload) || !std::isfinite(count) ||
        count != std::floor(count) || std::abs(count) > 9.0e15)
        return std::nullopt;
    result.bytes = qint64(count);
    const auto date = dateFrom(object.value(QStringLiteral("date")));
    if (!date)
        return std::nullopt;
    result.date = *date;
    if (!readOptional(object, "latency", result.latency) ||
        !readOptional(object, "responsiveness", result.responsiveness) ||
        !readOptional(object, "interface", result.interface) || !readOptional(object, "jitter", result.jitter) ||
        !readOptional(object, "server", result.server) || !readOptional(object, "warning", result.warning))
        return std::nullopt;
    for (const QJsonValue& entry : points.toArray()) {
        auto point = pointFrom(entry);
        if (!point)
            return std::nullopt;
        result.points.append(*point);
    }
    return result;
}

} // namespace

// serverNamed compares stored names with these strings, so they act as a storage format as well as
// a label. Changing one would stop results saved under the old name from being recognised.
QString speedtest::serverName(SpeedTestServer server) {
    return server == SpeedTestServer::apple ? QStringLiteral("Apple") : QStringLiteral("Cloudflare");
}

QString speedtest::serverTitle(SpeedTestServer server) {
    return serverName(server) + QStringLiteral(" \u00b7 ") +
           (server == SpeedTestServer::apple ? QStringLiteral("mensura.cdn-apple.com")
                                             : QStringLiteral("speed.cloudflare.com"));
}

// A name that matches no known server is shown as it was stored, so such a result still has a
// title.
QString speedtest::serverTitle(const QString& storedName) {
    const std::optional<SpeedTestServer> server = serverNamed(storedName);
    return server ? serverTitle(*server) : storedName;
}

// Compares exactly, including case: "Apple" is found, "apple" is not. A server missing from
// allServers can't be found here.
std::optional<SpeedTestServer> speedtest::serverNamed(const QString& name) {
    for (const SpeedTestServer server : allServers)
        if (serverName(server) == name)
            return server;
    return std::nullopt;
}

QString SpeedTestProgress::stageText(Stage stage) {
    switch (stage) {
    case Stage::latency:
        return QStringLiteral("Checking latency\u2026");
    case Stage::download:
        return QStringLiteral("Testing download\u2026");
    case Stage::upload:
        return QStringLiteral("Testing upload\u2026");
    }
    // Reached only by a value outside the listed stages. Without a default case, compilers can
    // warn when a new stage lacks its text.
    return {};
}

// Only the server case uses `status`, and only the network library case uses `reason`, which is
// returned unaltered as the whole message.
QString SpeedTestFailure::message() const {
    switch (kind) {
    case Kind::server:
        return QStringLiteral("The test server returned %1. Choose the other server and try again.").arg(status);
    case Kind::noData:
        return QStringLiteral("The server sent no test data. Choose the other server and try again.");
    case Kind::randomData:
        return QStringLiteral("Test data couldn't be prepared. Try again.");
    case Kind::badAddress:
        return QStringLiteral("The test server's address isn't a secure https address. Choose the other server and try again.");
    case Kind::networkLibrary:
        return reason;
    }
    return {};
}

// Averages the absolute change between neighbouring samples, so their order matters: 20, 24, 21
// gives (4 + 3) / 2 = 3.5, while the same values sorted give 2. A single negative or non-finite
// sample voids the figure instead of being skipped.
std::optional<double> speedtest::jitter(const QList<double>& samples) {
    if (samples.size() < 2)
        return std::nullopt;
    for (const double sample : samples)
        if (!std::isfinite(sample) || sample < 0)
            return std::nullopt;
    double sum = 0;
    for (qsizetype i = 1; i < samples.size(); ++i)
        sum += std::abs(samples[i] - samples[i - 1]);
    // The size check at the top keeps this divisor at 1 or more.
    return sum / double(samples.size() - 1);
}

QByteArray speedtest::encodeHistory(const QList<SpeedTestResult>& history) {
    QJsonArray array;
    for (const SpeedTestResult& result : history)
        array.append(resultObject(result));
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// An empty array is a valid, empty history, whereas empty input is not JSON and returns an error.
std::expected<QList<SpeedTestResult>, QString> speedtest::decodeHistory(const QByteArray& data) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError)
        return std::unexpected(QStringLiteral("The saved speed tests are not JSON (%1).").arg(error.errorString()));
    if (!document.isArray())
        return std::unexpected(QStringLiteral("The saved speed tests are not a list."));
    QList<SpeedTestResult> history;
    const QJsonArray array = document.array();
    for (qsizetype index = 0; index < array.size(); ++index) {
        auto result = resultFrom(array.at(index));
        // Counted from 1 for the reader: a bad entry at index 0 is reported as speed test 1.
        if (!result)
            return std::unexpected(QStringLiteral("Saved speed test %1 can't be read.").arg(index + 1));
        history.append(std::move(*result));
    }
    return history;
}

QString speedtest::throughputText(double bitsPerSecond) {
    const double megabits = bitsPerSecond / 1'000'000.0;
    return megabits >= 100 ? QString::asprintf("%.0f Mb/s", megabits) : QString::asprintf("%.1f Mb/s", megabits);
}

// A missing figure shows as a dash, which keeps it distinct from a measured "0.0 ms".
QString speedtest::millisecondsText(std::optional<double> milliseconds) {
    if (!milliseconds)
        return QStringLiteral("\u2014");
    return QString::asprintf("%.1f ms", *milliseconds);
}

// The first matching test decides, so the order ranks the problems: an upload of 1'500'000 with a
// download of 10'000'000 gets the upload text only. The comparisons are strict, so an upload of
// exactly 2'000'000 moves on to the next test.
QString speedtest::verdict(const SpeedTestResult& result) {
    if (result.upload < 2'000'000)
        return QStringLiteral("Uploads may feel slow on this connection.");
    // A missing latency or jitter counts as no problem, and each is tested for presence before it
    // is dereferenced.
    if ((result.latency && *result.latency > 100) || (result.jitter && *result.jitter > 30))
        return QStringLiteral("Calls may pause or stutter on this connection.");
    if (result.download < 25'000'000)
        return QStringLiteral("Good for browsing; large downloads may take a while.");
    return QStringLiteral("This sample looks good for calls and streaming.");
}

} // namespace talvorn
