/*
 * Converts a charge reply to and from JSON, and to and from the bytes that carry it. Encoding
 * builds the object and prints it compactly; decoding parses the bytes to an object and then
 * checks it field by field. The nested profile and cycle are handled by their own types, and an
 * error in either rejects the whole reply.
 */
#include "shared/ChargeReply.h"

#include "shared/JsonFields.h"

#include <QJsonDocument>

namespace talvorn {

QJsonObject ChargeReply::toJson() const {
    QJsonObject object{{QStringLiteral("id"), json::uuidText(id)},
                       {QStringLiteral("state"), state},
                       {QStringLiteral("message"), message},
                       {QStringLiteral("topUp"), topUp},
                       {QStringLiteral("verified"), verified},
                       {QStringLiteral("dischargeVerified"), dischargeVerified}};
    // Absent optional fields are left out, not written as null.
    if (lease)
        object.insert(QStringLiteral("lease"), json::uuidText(*lease));
    if (limit)
        object.insert(QStringLiteral("limit"), *limit);
    if (profile)
        object.insert(QStringLiteral("profile"), profile->toJson());
    if (dischargeUnavailableReason)
        object.insert(QStringLiteral("dischargeUnavailableReason"), *dischargeUnavailableReason);
    if (cycle)
        object.insert(QStringLiteral("cycle"), cycle->toJson());
    if (cycleMessage)
        object.insert(QStringLiteral("cycleMessage"), *cycleMessage);
    return object;
}

QByteArray ChargeReply::encode() const { return QJsonDocument(toJson()).toJson(QJsonDocument::Compact); }

std::expected<ChargeReply, RecordError> ChargeReply::fromJson(const QJsonObject& object) {
    TALVORN_JSON_FIELD(id, json::requiredUuid(object, QStringLiteral("id")));
    TALVORN_JSON_FIELD(state, json::requiredString(object, QStringLiteral("state")));
    TALVORN_JSON_FIELD(message, json::requiredString(object, QStringLiteral("message")));
    TALVORN_JSON_FIELD(lease, json::optionalUuid(object, QStringLiteral("lease")));
    TALVORN_JSON_FIELD(limit, json::optionalInteger(object, QStringLiteral("limit")));
    TALVORN_JSON_FIELD(topUp, json::requiredBool(object, QStringLiteral("topUp")));
    TALVORN_JSON_FIELD(verified, json::requiredBool(object, QStringLiteral("verified")));
    TALVORN_JSON_FIELD(dischargeVerified, json::requiredBool(object, QStringLiteral("dischargeVerified")));
    TALVORN_JSON_FIELD(reason, json::optionalString(object, QStringLiteral("dischargeUnavailableReason")));
    TALVORN_JSON_FIELD(cycleMessage, json::optionalString(object, QStringLiteral("cycleMessage")));
    // The values are matched to the fields by position, so this list must follow their declared
    // order. Limit, profile and cycle start out empty and are filled in below, once they have been
    // checked.
    ChargeReply reply{id, state, message, lease, std::nullopt, topUp, verified, std::nullopt, dischargeVerified,
                      reason, std::nullopt, cycleMessage};
    if (limit) {
        // Checked while still 64 bits wide, so the cast to int keeps the value. This bounds only
        // the size; 500 passes although it is no percentage.
        if (*limit < -1000000 || *limit > 1000000)
            return std::unexpected(RecordError{QStringLiteral("The charge limit is out of range.")});
        reply.limit = int(*limit);
    }
    const QJsonValue profile = object.value(QStringLiteral("profile"));
    // A missing key reads as undefined and counts as absent, just like an explicit null. A value
    // of another kind, such as a string, is an error, so a malformed profile is not mistaken for a
    // reply without one.
    if (!profile.isUndefined() && !profile.isNull()) {
        auto decoded = profile.isObject() ? ChargeProfile::fromJson(profile.toObject())
                                          : std::unexpected(RecordError{QStringLiteral("Bad profile.")});
        if (!decoded)
            return std::unexpected(decoded.error());
        reply.profile = *decoded;
    }
    const QJsonValue cycle = object.value(QStringLiteral("cycle"));
    // Follows the same rule as the profile: missing or null means that there is no cycle, while a
    // non-object or a cycle that fails its own checks rejects the reply.
    if (!cycle.isUndefined() && !cycle.isNull()) {
        auto decoded = cycle.isObject() ? ChargeCycleProgress::fromJson(cycle.toObject())
                                        : std::unexpected(RecordError{QStringLiteral("Bad cycle.")});
        if (!decoded)
            return std::unexpected(decoded.error());
        reply.cycle = *decoded;
    }
    return reply;
}

// An error from parsing the bytes is passed on unchanged, and the fields are looked at only once
// there is an object.
std::expected<ChargeReply, RecordError> ChargeReply::decode(const QByteArray& bytes) {
    auto object = json::objectFrom(bytes);
    if (!object)
        return std::unexpected(object.error());
    return fromJson(*object);
}

} // namespace talvorn
