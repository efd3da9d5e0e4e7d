/*
 * Turns a fan request into compact JSON bytes and back. encode wraps toJson, and decode parses the
 * bytes into one object before fromJson checks the fields in turn and returns the first error it
 * meets. The operation is spelled in one place, operationName, which the writer calls directly and
 * the reader compares against, so the two directions cannot drift apart.
 */
#include "shared/FanRequest.h"

#include "shared/JsonFields.h"

#include <QJsonDocument>

namespace talvorn {

namespace {

// The switch has no default, so compilers that check enum switches can point out an operation
// without a name. The empty text is reached only by a value outside the enumerators.
const char* operationName(FanRequest::Operation operation) {
    switch (operation) {
    case FanRequest::Operation::status:
        return "status";
    case FanRequest::Operation::start:
        return "start";
    case FanRequest::Operation::renew:
        return "renew";
    case FanRequest::Operation::stop:
        return "stop";
    }
    return "";
}

} // namespace

QJsonObject FanRequest::toJson() const {
    QJsonObject object{{QStringLiteral("version"), version},
                       {QStringLiteral("id"), json::uuidText(id)},
                       {QStringLiteral("operation"), QLatin1String(operationName(operation))}};
    if (lease)
        object.insert(QStringLiteral("lease"), json::uuidText(*lease));
    if (profile)
        object.insert(QStringLiteral("profile"), profile->toJson());
    return object;
}

QByteArray FanRequest::encode() const { return QJsonDocument(toJson()).toJson(QJsonDocument::Compact); }

std::expected<FanRequest, RecordError> FanRequest::fromJson(const QJsonObject& object) {
    TALVORN_JSON_FIELD(version, json::requiredInteger(object, QStringLiteral("version")));
    TALVORN_JSON_FIELD(id, json::requiredUuid(object, QStringLiteral("id")));
    TALVORN_JSON_FIELD(name, json::requiredString(object, QStringLiteral("operation")));
    TALVORN_JSON_FIELD(lease, json::optionalUuid(object, QStringLiteral("lease")));
    FanRequest request;
    request.version = version;
    request.id = id;
    request.lease = lease;
    bool known = false;
    // Finds the operation by writing each candidate's name and comparing it exactly. The flag is
    // needed because the request already starts as status, so an unmatched name would otherwise
    // pass as a status request.
    for (const Operation operation : {Operation::status, Operation::start, Operation::renew, Operation::stop})
        if (name == QLatin1String(operationName(operation))) {
            request.operation = operation;
            known = true;
        }
    if (!known)
        return std::unexpected(RecordError{QStringLiteral("The fan operation is not known.")});
    const QJsonValue profile = object.value(QStringLiteral("profile"));
    // Null counts as no profile, the same as a missing key.
    if (!profile.isUndefined() && !profile.isNull()) {
        if (!profile.isObject())
            return std::unexpected(RecordError{QStringLiteral("The fan profile is not an object.")});
        auto decoded = FanProfile::fromJson(profile.toObject());
        if (!decoded)
            return std::unexpected(decoded.error());
        request.profile = *decoded;
    }
    return request;
}

std::expected<FanRequest, RecordError> FanRequest::decode(const QByteArray& bytes) {
    auto object = json::objectFrom(bytes);
    if (!object)
        return std::unexpected(object.error());
    return fromJson(*object);
}

} // namespace talvorn
