/*
 * Carries a charge-limit request between its struct form and compact JSON bytes. The operation
 * travels as a name from one table used in both directions, and the limit travels only when it is
 * set.
 */
#include "shared/SystemChargeLimitRequest.h"

#include "shared/JsonFields.h"

#include <QJsonDocument>
#include <array>

namespace talvorn {
namespace {

using Operation = SystemChargeLimitRequest::Operation;

// These names are the wire format: renaming one breaks the exchange with a peer that uses the old
// name. A new operation needs its own row and a larger array size.
constexpr std::array<std::pair<Operation, const char*>, 4> operationNames{{
    {Operation::status, "status"},
    {Operation::set, "set"},
    {Operation::restore, "restore"},
    {Operation::topUp, "topUp"},
}};

} // namespace

QString SystemChargeLimitRequest::operationText(Operation operation) {
    for (const auto& [value, name] : operationNames)
        if (value == operation)
            return QLatin1String(name);
    // Reached only for a value without a row in the table.
    return {};
}

std::optional<SystemChargeLimitRequest::Operation> SystemChargeLimitRequest::operationFrom(const QString& text) {
    for (const auto& [value, name] : operationNames)
        if (text == QLatin1String(name))
            return value;
    return std::nullopt;
}

QJsonObject SystemChargeLimitRequest::toJson() const {
    QJsonObject object{{QStringLiteral("version"), version},
                       {QStringLiteral("id"), json::uuidText(id)},
                       {QStringLiteral("operation"), operationText(operation)}};
    if (limit)
        object.insert(QStringLiteral("limit"), *limit);
    return object;
}

QByteArray SystemChargeLimitRequest::encode() const {
    return QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
}

std::expected<SystemChargeLimitRequest, RecordError> SystemChargeLimitRequest::fromJson(const QJsonObject& object) {
    TALVORN_JSON_FIELD(version, json::requiredInteger(object, QStringLiteral("version")));
    TALVORN_JSON_FIELD(id, json::requiredUuid(object, QStringLiteral("id")));
    TALVORN_JSON_FIELD(operationName, json::requiredString(object, QStringLiteral("operation")));
    // Presence is not tied to the operation: "set" without a limit decodes, and so does "status"
    // with one. The number's range is not checked here either, so whoever carries out the request
    // has to judge both.
    TALVORN_JSON_FIELD(limit, json::optionalInteger(object, QStringLiteral("limit")));
    const auto operation = operationFrom(operationName);
    // Tested after the fields are read, so the limit's form is checked even when the operation is
    // unknown.
    if (!operation)
        return std::unexpected(RecordError{QStringLiteral("The charge-limit operation is not known.")});
    return SystemChargeLimitRequest{version, id, *operation, limit};
}

std::expected<SystemChargeLimitRequest, RecordError> SystemChargeLimitRequest::decode(const QByteArray& bytes) {
    auto object = json::objectFrom(bytes);
    if (!object)
        return std::unexpected(object.error());
    return fromJson(*object);
}

} // namespace talvorn
