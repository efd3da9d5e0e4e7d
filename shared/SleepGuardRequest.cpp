/*
 * Carries a sleep-guard request between its struct form and compact JSON bytes. One table holds
 * the wire name of each operation and serves both directions, so encoding and decoding cannot
 * drift apart.
 */
#include "shared/SleepGuardRequest.h"

#include "shared/JsonFields.h"

#include <QJsonDocument>
#include <array>

namespace talvorn {
namespace {

using Operation = SleepGuardRequest::Operation;

// A new operation needs a row here and a larger array size; without the row it would be encoded as
// an empty text, which operationFrom does not accept.
constexpr std::array<std::pair<Operation, const char*>, 3> operationNames{{
    {Operation::status, "status"},
    {Operation::hold, "hold"},
    {Operation::release, "release"},
}};

} // namespace

QString SleepGuardRequest::operationText(Operation operation) {
    for (const auto& [value, name] : operationNames)
        if (value == operation)
            return QLatin1String(name);
    return {};
}

std::optional<SleepGuardRequest::Operation> SleepGuardRequest::operationFrom(const QString& text) {
    // The comparison is exact and case-sensitive, so "Hold" gives no operation.
    for (const auto& [value, name] : operationNames)
        if (text == QLatin1String(name))
            return value;
    return std::nullopt;
}

QJsonObject SleepGuardRequest::toJson() const {
    return {{QStringLiteral("version"), version},
            {QStringLiteral("id"), json::uuidText(id)},
            {QStringLiteral("operation"), operationText(operation)}};
}

QByteArray SleepGuardRequest::encode() const { return QJsonDocument(toJson()).toJson(QJsonDocument::Compact); }

std::expected<SleepGuardRequest, RecordError> SleepGuardRequest::fromJson(const QJsonObject& object) {
    // The number is only read and kept, so a request with version 2 decodes too.
    TALVORN_JSON_FIELD(version, json::requiredInteger(object, QStringLiteral("version")));
    TALVORN_JSON_FIELD(id, json::requiredUuid(object, QStringLiteral("id")));
    TALVORN_JSON_FIELD(operationName, json::requiredString(object, QStringLiteral("operation")));
    const auto operation = operationFrom(operationName);
    if (!operation)
        return std::unexpected(RecordError{QStringLiteral("The sleep-guard operation is not known.")});
    return SleepGuardRequest{version, id, *operation};
}

std::expected<SleepGuardRequest, RecordError> SleepGuardRequest::decode(const QByteArray& bytes) {
    // The length is not compared with byteLimit here; a reader applies that limit before it calls
    // decode.
    auto object = json::objectFrom(bytes);
    if (!object)
        return std::unexpected(object.error());
    return fromJson(*object);
}

} // namespace talvorn
