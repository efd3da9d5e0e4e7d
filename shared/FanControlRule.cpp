/*
 * Checks a rule against a fan's limits, turns a temperature into a speed along the rule's curve,
 * and converts the rule to and from JSON. fromJson looks at the shape of the data, not at ranges
 * or the order of points, so a decoded rule still has to go through validationMessage. curveRPM
 * does not call that check and has its own guards for empty or non-rising points.
 */
#include "shared/FanControlRule.h"

#include "shared/JsonFields.h"

#include <QJsonArray>
#include <cmath>

namespace talvorn {

namespace {

// The length is counted in UTF-8 bytes, so four characters of which one is "é" make five bytes and
// fail. Space (32) to tilde (126) pass.
bool printableAscii4(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    if (bytes.size() != 4)
        return false;
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126)
            return false;
    return true;
}

// Both ends belong to the range; NaN and the infinities are outside any range.
bool within(double value, double low, double high) { return std::isfinite(value) && value >= low && value <= high; }

} // namespace

std::optional<QString> FanControlRule::validationMessage(double minimum, double maximum) const {
    // The limits come first because the later tests build on them. A minimum above the maximum is
    // not caught here but by the next test, since no target can then lie between them.
    if (fanID < 0 || fanID > 15 || !std::isfinite(minimum) || !std::isfinite(maximum) || !(minimum > 0) ||
        maximum > 30000)
        return QStringLiteral("Fan limits are unavailable.");
    // This holds in curve mode too: a curve rule also needs a manualRPM within the limits.
    if (!within(manualRPM, minimum, maximum))
        return QStringLiteral("Choose a target within this fan's limits.");
    if (!within(hysteresis, 0, 10) || !within(decreaseRPMPerSecond, 25, 500))
        return QStringLiteral("Choose valid cooling adjustment settings.");
    // A manual rule passes here whatever its sensor and points are.
    if (mode == Mode::manual)
        return std::nullopt;
    if (!printableAscii4(sensorID))
        return QStringLiteral("Choose a temperature sensor.");
    if (points.size() < 2 || points.size() > 12)
        return QStringLiteral("Use 2–12 valid temperature points within the fan's limits.");
    for (const FanCurvePoint& point : points)
        if (!within(point.celsius, 0, 110) || !within(point.rpm, minimum, maximum))
            return QStringLiteral("Use 2–12 valid temperature points within the fan's limits.");
    // Equal speeds in a row are fine, equal temperatures are not: two points at 40 °C would give
    // curveRPM a segment of zero width to divide by.
    for (qsizetype i = 1; i < points.size(); ++i)
        if (!(points[i].celsius > points[i - 1].celsius) || points[i].rpm < points[i - 1].rpm)
            return QStringLiteral("Temperatures must increase; fan speed must not decrease as temperature rises.");
    // Since curveRPM holds the last speed for all higher temperatures, this makes a valid curve
    // reach the fan's maximum when hot. The comparison is exact: with a maximum of 5000, a last
    // point at 4999 fails.
    if (points.last().rpm != maximum)
        return QStringLiteral("End the curve at this fan's maximum target.");
    return std::nullopt;
}

std::optional<double> FanControlRule::curveRPM(double celsius) const {
    if (!std::isfinite(celsius) || points.isEmpty())
        return std::nullopt;
    // Outside the curve the speed stays at the nearest end point and is not extrapolated.
    if (celsius <= points.first().celsius)
        return points.first().rpm;
    if (celsius >= points.last().celsius)
        return points.last().rpm;
    for (qsizetype i = 1; i < points.size(); ++i) {
        // Skips to the first point at or above the temperature; that point and the one before it
        // enclose the value.
        if (points[i].celsius < celsius)
            continue;
        const FanCurvePoint& previous = points[i - 1];
        const FanCurvePoint& point = points[i];
        if (!(point.celsius > previous.celsius))
            return std::nullopt;
        // Linear interpolation: between 40 °C at 1000 and 60 °C at 2000, a temperature of 50 °C
        // gives 1000 + 10 * 1000 / 20 = 1500.
        return previous.rpm + (celsius - previous.celsius) * (point.rpm - previous.rpm) / (point.celsius - previous.celsius);
    }
    return std::nullopt;
}

QJsonObject FanControlRule::toJson() const {
    QJsonArray curve;
    for (const FanCurvePoint& point : points)
        curve.append(point.toJson());
    return {{QStringLiteral("fanID"), fanID},
            {QStringLiteral("mode"), mode == Mode::manual ? QStringLiteral("manual") : QStringLiteral("curve")},
            {QStringLiteral("manualRPM"), manualRPM},
            {QStringLiteral("sensorID"), sensorID},
            {QStringLiteral("points"), curve},
            {QStringLiteral("hysteresis"), hysteresis},
            {QStringLiteral("decreaseRPMPerSecond"), decreaseRPMPerSecond}};
}

std::expected<FanControlRule, RecordError> FanControlRule::fromJson(const QJsonObject& object) {
    TALVORN_JSON_FIELD(fanID, json::requiredInteger(object, QStringLiteral("fanID")));
    TALVORN_JSON_FIELD(modeName, json::requiredString(object, QStringLiteral("mode")));
    TALVORN_JSON_FIELD(manualRPM, json::requiredDouble(object, QStringLiteral("manualRPM")));
    TALVORN_JSON_FIELD(sensorID, json::requiredString(object, QStringLiteral("sensorID")));
    TALVORN_JSON_FIELD(hysteresis, json::requiredDouble(object, QStringLiteral("hysteresis")));
    TALVORN_JSON_FIELD(decrease, json::requiredDouble(object, QStringLiteral("decreaseRPMPerSecond")));
    Mode mode;
    if (modeName == QLatin1String("manual"))
        mode = Mode::manual;
    else if (modeName == QLatin1String("curve"))
        mode = Mode::curve;
    else
        return std::unexpected(RecordError{QStringLiteral("The fan rule's mode is not known.")});
    const QJsonValue pointsValue = object.value(QStringLiteral("points"));
    if (!pointsValue.isArray())
        return std::unexpected(RecordError{QStringLiteral("The fan rule's points are not a list.")});
    const QJsonArray pointsArray = pointsValue.toArray();
    // Bounds the work spent on input and is looser than the rule itself: a curve of 13 points
    // still decodes and is refused only by validationMessage.
    if (pointsArray.size() > 1024)
        return std::unexpected(RecordError{QStringLiteral("The fan rule has too many points.")});
    QList<FanCurvePoint> points;
    for (const QJsonValue& value : pointsArray) {
        if (!value.isObject())
            return std::unexpected(RecordError{QStringLiteral("A curve point is not an object.")});
        auto point = FanCurvePoint::fromJson(value.toObject());
        if (!point)
            return std::unexpected(point.error());
        points.append(*point);
    }
    return FanControlRule{fanID, mode, manualRPM, sensorID, points, hysteresis, decrease};
}

} // namespace talvorn
