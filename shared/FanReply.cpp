/*
 * Turns a fan reply into compact JSON bytes and back. encode goes through toJson; decode parses
 * the bytes into one object and hands it to fromJson, which reads field by field and stops at the
 * first error, so a caller gets a whole reply or an error and no partly filled one. One table of
 * state names serves both directions, while the nested fans, sensors and profile convert
 * themselves through their own toJson and fromJson.
 */
#include "shared/FanReply.h"

#include "shared/JsonFields.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <array>

namespace talvorn {

namespace {

using State = FanReply::State;

// Both stateText and stateFrom search this table, so a new state needs a row here and a larger
// array size; without a row it would be written as empty text, which stateFrom refuses.
constexpr std::array<std::pair<State, const char*>, 7> stateNames{{
    {State::automatic, "automatic"},
    {State::externalControl, "externalControl"},
    {State::settling, "settling"},
    {State::active, "active"},
    {State::stopped, "stopped"},
    {State::recoveryFailed, "recoveryFailed"},
    {State::unavailable, "unavailable"},
}};

// An absent key reads as undefined and so fails like any other value that is not a list, while an
// empty list is accepted. One bad entry fails the whole list. Record must have a static fromJson
// that returns std::expected with a RecordError.
template <typename Record>
std::expected<QList<Record>, RecordError> listFrom(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (!value.isArray())
        return std::unexpected(RecordError{QStringLiteral("The field \u201c%1\u201d is not a list.").arg(key)});
    QList<Record> records;
    for (const QJsonValue& item : value.toArray()) {
        if (!item.isObject())
            return std::unexpected(RecordError{QStringLiteral("An entry of \u201c%1\u201d is not an object.").arg(key)});
        auto record = Record::fromJson(item.toObject());
        if (!record)
            return std::unexpected(record.error());
        records.append(*record);
    }
    return records;
}

} // namespace

QString FanReply::stateText(State state) {
    for (const auto& [value, name] : stateNames)
        if (value == state)
            return QLatin1String(name);
    return {};
}

// Matching is exact and case-sensitive: "active" gives State::active, "Active" gives nothing.
std::optional<FanReply::State> FanReply::stateFrom(const QString& text) {
    for (const auto& [value, name] : stateNames)
        if (text == QLatin1String(name))
            return value;
    return std::nullopt;
}

QJsonObject FanReply::toJson() const {
    QJsonArray fanList;
    for (const FanControlReading& fan : fans)
        fanList.append(fan.toJson());
    QJsonArray sensorList;
    for (const FanSensorReading& sensor : sensors)
        sensorList.append(sensor.toJson());
    QJsonObject object{{QStringLiteral("id"), json::uuidText(id)},
                       {QStringLiteral("state"), stateText(state)},
                       {QStringLiteral("message"), message},
                       {QStringLiteral("fans"), fanList},
                       {QStringLiteral("sensors"), sensorList},
                       {QStringLiteral("canStart"), canStart}};
    // Absent optionals are left out rather than written as null; fromJson takes either form as
    // absent.
    if (lease)
        object.insert(QStringLiteral("lease"), json::uuidText(*lease));
    if (profile)
        object.insert(QStringLiteral("profile"), profile->toJson());
    if (measuredUptime)
        object.insert(QStringLiteral("measuredUptime"), *measuredUptime);
    return object;
}

QByteArray FanReply::encode() const { return QJsonDocument(toJson()).toJson(QJsonDocument::Compact); }

std::expected<FanReply, RecordError> FanReply::fromJson(const QJsonObject& object) {
    TALVORN_JSON_FIELD(id, json::requiredUuid(object, QStringLiteral("id")));
    TALVORN_JSON_FIELD(stateName, json::requiredString(object, QStringLiteral("state")));
    TALVORN_JSON_FIELD(message, json::requiredString(object, QStringLiteral("message")));
    TALVORN_JSON_FIELD(lease, json::optionalUuid(object, QStringLiteral("lease")));
    TALVORN_JSON_FIELD(measured, json::optionalDouble(object, QStringLiteral("measuredUptime")));
    TALVORN_JSON_FIELD(canStart, json::requiredBool(object, QStringLiteral("canStart")));
    TALVORN_JSON_FIELD(fans, listFrom<FanControlReading>(object, QStringLiteral("fans")));
    TALVORN_JSON_FIELD(sensors, listFrom<FanSensorReading>(object, QStringLiteral("sensors")));
    const auto state = stateFrom(stateName);
    if (!state)
        return std::unexpected(RecordError{QStringLiteral("The fan state is not known.")});
    // The values follow the member order of FanReply, so reordering those members means changing
    // this line too. The profile starts empty and is filled below once it has decoded.
    FanReply reply{id, *state, message, lease, std::nullopt, fans, sensors, measured, canStart};
    const QJsonValue profile = object.value(QStringLiteral("profile"));
    // A missing or null profile means the reply has none; any other value that is not an object is
    // an error.
    if (!profile.isUndefined() && !profile.isNull()) {
        auto decoded = profile.isObject() ? FanProfile::fromJson(profile.toObject())
                                          : std::unexpected(RecordError{QStringLiteral("Bad profile.")});
        if (!decoded)
            return std::unexpected(decoded.error());
        reply.profile = *decoded;
    }
    return reply;
}

std::expected<FanReply, RecordError> FanReply::decode(const QByteArray& bytes) {
    auto object = json::objectFrom(bytes);
    if (!object)
        return std::unexpected(object.error());
    return fromJson(*object);
}

} // namespace talvorn
