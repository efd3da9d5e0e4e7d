#pragma once

#include "shared/FanCurvePoint.h"
#include "shared/RecordError.h"

#include <QJsonObject>
#include <QList>
#include <expected>
#include <optional>

namespace talvorn {

// How one fan runs: at a fixed speed (manual) or along a temperature curve of one sensor (curve).
struct FanControlRule {
    enum class Mode { manual, curve };

    qint64 fanID = 0;
    Mode mode = Mode::manual;
    double manualRPM = 0;
    QString sensorID;
    QList<FanCurvePoint> points;
    double hysteresis = 0;
    double decreaseRPMPerSecond = 100;

    friend bool operator==(const FanControlRule&, const FanControlRule&) = default;

    // The first check the rule fails against the fan's limits, or nothing.
    std::optional<QString> validationMessage(double minimum, double maximum) const;
    // The speed the curve gives at a temperature; nothing for a temperature that is not finite, a rule
    // without points or a segment whose temperatures do not rise.
    std::optional<double> curveRPM(double celsius) const;

    QJsonObject toJson() const;
    static std::expected<FanControlRule, RecordError> fromJson(const QJsonObject& object);
};

} // namespace talvorn
