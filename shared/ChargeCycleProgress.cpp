/*
 * Turns the progress of a charge cycle into JSON and back, with kind and phase written as fixed
 * texts. Decoding reads the four fields, maps both texts back to their enumerators and checks the
 * numbers before narrowing them. An unknown text or a number out of range rejects the whole
 * record.
 */
#include "shared/ChargeCycleProgress.h"

#include "shared/JsonFields.h"

namespace talvorn {

QString ChargeCycleProgress::kindText(Kind kind) {
    return kind == Kind::discharge ? QStringLiteral("discharge") : QStringLiteral("calibration");
}

// Must accept exactly the texts that kindText writes; the two are kept in step by hand.
std::optional<ChargeCycleProgress::Kind> ChargeCycleProgress::kindFrom(const QString& text) {
    if (text == QLatin1String("discharge"))
        return Kind::discharge;
    if (text == QLatin1String("calibration"))
        return Kind::calibration;
    return std::nullopt;
}

// These texts are also the JSON values, so rewording one for display makes records with the old
// wording undecodable.
QString ChargeCycleProgress::phaseText(Phase phase) {
    switch (phase) {
    case Phase::chargingFull:
        return QStringLiteral("Charging to full");
    case Phase::discharging:
        return QStringLiteral("Discharging to target");
    case Phase::chargingAgain:
        return QStringLiteral("Charging again");
    case Phase::resting:
        return QStringLiteral("Resting at full");
    case Phase::returning:
        return QStringLiteral("Returning to the charging profile");
    }
    return {};
}

std::optional<ChargeCycleProgress::Phase> ChargeCycleProgress::phaseFrom(const QString& text) {
    // Searches through phaseText, so the texts exist only once. A new phase must be added to this
    // list too, or its records can be written but not read back.
    for (const Phase phase :
         {Phase::chargingFull, Phase::discharging, Phase::chargingAgain, Phase::resting, Phase::returning})
        if (phaseText(phase) == text)
            return phase;
    return std::nullopt;
}

QJsonObject ChargeCycleProgress::toJson() const {
    return {{QStringLiteral("kind"), kindText(kind)},
            {QStringLiteral("phase"), phaseText(phase)},
            {QStringLiteral("target"), target},
            {QStringLiteral("remainingSeconds"), remainingSeconds}};
}

std::expected<ChargeCycleProgress, RecordError> ChargeCycleProgress::fromJson(const QJsonObject& object) {
    TALVORN_JSON_FIELD(kindName, json::requiredString(object, QStringLiteral("kind")));
    TALVORN_JSON_FIELD(phaseName, json::requiredString(object, QStringLiteral("phase")));
    TALVORN_JSON_FIELD(target, json::requiredInteger(object, QStringLiteral("target")));
    TALVORN_JSON_FIELD(remaining, json::requiredInteger(object, QStringLiteral("remainingSeconds")));
    const auto kind = kindFrom(kindName);
    const auto phase = phaseFrom(phaseName);
    if (!kind || !phase)
        return std::unexpected(RecordError{QStringLiteral("The cycle's kind or phase is not known.")});
    // Both ranges fit an int, so the casts below keep the values. The target may be negative and
    // is not held to a percentage.
    if (target < -1000000 || target > 1000000 || remaining < 0 || remaining > 1000000000)
        return std::unexpected(RecordError{QStringLiteral("A cycle value is out of range.")});
    return ChargeCycleProgress{*kind, *phase, int(target), int(remaining)};
}

} // namespace talvorn
