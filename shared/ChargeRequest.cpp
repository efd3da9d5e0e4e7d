/*
 * Translates charge requests to and from compact JSON. Writing goes from encode through toJson;
 * reading goes from decode through fromJson, which builds the request from the parsed object or
 * returns a RecordError. Both directions share one table of operation names, so a name written by
 * one is understood by the other. No check here ties the optional fields to the operation.
 */
#include "shared/ChargeRequest.h"

#include "shared/JsonFields.h"

#include <QJsonDocument>
#include <array>

namespace talvorn {

namespace {

using Operation = ChargeRequest::Operation;

// Needs a row for each enumerator: an operation without one would be written as an empty string,
// which operationFrom refuses on reading. The texts are part of the JSON format, so renaming one
// cuts off peers that still send or expect the old text.
constexpr std::array<std::pair<Operation, const char*>, 11> operationNames{{
    {Operation::status, "status"},
    {Operation::validate, "validate"},
    {Operation::start, "start"},
    {Operation::renew, "renew"},
    {Operation::stop, "stop"},
    {Operation::topUp, "topUp"},
    {Operation::cancelTopUp, "cancelTopUp"},
    {Operation::selectProfile, "selectProfile"},
    {Operation::validateDischarge, "validateDischarge"},
    {Operation::discharge, "discharge"},
    {Operation::calibrate, "calibrate"},
}};

} // namespace

QString ChargeRequest::operationText(Operation operation) {
    for (const auto& [value, name] : operationNames)
        if (value == operation)
            return QLatin1String(name);
    return {};
}

// The match is exact and case-sensitive: "topUp" is found, "topup" gives nothing.
std::optional<ChargeRequest::Operation> ChargeRequest::operationFrom(const QString& text) {
    for (const auto& [value, name] : operationNames)
        if (text == QLatin1String(name))
            return value;
    return std::nullopt;
}

QJsonObject ChargeRequest::toJson() const {
    QJsonObject object{{QStringLiteral("version"), version},
                       {QStringLiteral("id"), json::uuidText(id)},
                       {QStringLiteral("operation"), operationText(operation)}};
    // An empty optional leaves its key out of the object instead of writing null.
    if (lease)
        object.insert(QStringLiteral("lease"), json::uuidText(*lease));
    if (profile)
        object.insert(QStringLiteral("profile"), profile->toJson());
    if (dischargeTarget)
        object.insert(QStringLiteral("dischargeTarget"), *dischargeTarget);
    return object;
}

QByteArray ChargeRequest::encode() const { return QJsonDocument(toJson()).toJson(QJsonDocument::Compact); }

std::expected<ChargeRequest, RecordError> ChargeRequest::fromJson(const QJsonObject& object) {
    TALVORN_JSON_FIELD(version, json::requiredInteger(object, QStringLiteral("version")));
    TALVORN_JSON_FIELD(id, json::requiredUuid(object, QStringLiteral("id")));
    TALVORN_JSON_FIELD(operationName, json::requiredString(object, QStringLiteral("operation")));
    TALVORN_JSON_FIELD(lease, json::optionalUuid(object, QStringLiteral("lease")));
    TALVORN_JSON_FIELD(target, json::optionalInteger(object, QStringLiteral("dischargeTarget")));
    const auto operation = operationFrom(operationName);
    if (!operation)
        return std::unexpected(RecordError{QStringLiteral("The charge operation is not known.")});
    ChargeRequest request;
    request.version = version;
    request.id = id;
    request.operation = *operation;
    request.lease = lease;
    request.dischargeTarget = target;
    // A missing key and an explicit null both mean no profile. Anything else that is not an
    // object, such as a string, fails the whole request, so a malformed profile is not mistaken
    // for an absent one.
    const QJsonValue profile = object.value(QStringLiteral("profile"));
    if (!profile.isUndefined() && !profile.isNull()) {
        if (!profile.isObject())
            return std::unexpected(RecordError{QStringLiteral("The charge profile is not an object.")});
        auto decoded = ChargeProfile::fromJson(profile.toObject());
        if (!decoded)
            return std::unexpected(decoded.error());
        request.profile = *decoded;
    }
    return request;
}

std::expected<ChargeRequest, RecordError> ChargeRequest::decode(const QByteArray& bytes) {
    auto object = json::objectFrom(bytes);
    if (!object)
        return std::unexpected(object.error());
    return fromJson(*object);
}

} // namespace talvorn
