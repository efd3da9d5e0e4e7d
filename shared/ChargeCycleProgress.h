#pragma once

#include "shared/RecordError.h"

#include <QJsonObject>
#include <expected>
#include <optional>

namespace talvorn {

// What a reply tells about the running discharge or calibration cycle. Kind and phase travel as their
// raw texts; a phase's raw text is what the battery page shows.
struct ChargeCycleProgress {
    enum class Kind { discharge, calibration };
    enum class Phase { chargingFull, discharging, chargingAgain, resting, returning };

    Kind kind = Kind::discharge;
    Phase phase = Phase::discharging;
    int target = 0;
    int remainingSeconds = 0;

    friend bool operator==(const ChargeCycleProgress&, const ChargeCycleProgress&) = default;

    static QString kindText(Kind kind);
    static std::optional<Kind> kindFrom(const QString& text);
    static QString phaseText(Phase phase);
    static std::optional<Phase> phaseFrom(const QString& text);

    QJsonObject toJson() const;
    static std::expected<ChargeCycleProgress, RecordError> fromJson(const QJsonObject& object);
};

} // namespace talvorn
