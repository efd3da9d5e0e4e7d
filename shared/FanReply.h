/*
 * Holds one fan reply as plain values with its conversions to and from JSON; optional members tell
 * an absent value from a real one, and the readers return an error instead of a partial reply.
 */
#pragma once

#include "shared/FanControlReading.h"
#include "shared/FanProfile.h"
#include "shared/FanSensorReading.h"
#include "shared/RecordError.h"

#include <QByteArray>
#include <QList>
#include <QUuid>
#include <expected>
#include <optional>

namespace talvorn {

// Quorvel's answer to one fan request.
struct FanReply {
    // A state travels as its name, not its number, so the order here does not affect the encoded
    // form.
    enum class State { automatic, externalControl, settling, active, stopped, recoveryFailed, unavailable };

    QUuid id;
    State state = State::automatic;
    QString message;
    std::optional<QUuid> lease;
    std::optional<FanProfile> profile;
    QList<FanControlReading> fans;
    QList<FanSensorReading> sensors;
    std::optional<double> measuredUptime;
    bool canStart = false;

    static QString stateText(State state);
    static std::optional<State> stateFrom(const QString& text);

    QJsonObject toJson() const;
    QByteArray encode() const;
    static std::expected<FanReply, RecordError> fromJson(const QJsonObject& object);
    static std::expected<FanReply, RecordError> decode(const QByteArray& bytes);
};

} // namespace talvorn
