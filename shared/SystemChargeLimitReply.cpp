/*
 * Carries the charge-limit reply between its struct form and compact JSON bytes. The basic fields
 * are written each time, while the limit's state and the three progress flags appear only when
 * there is something to tell. Decoding maps each absent key back to the same value, so a reply
 * survives the round trip.
 */
#include "shared/SystemChargeLimitReply.h"

#include "shared/JsonFields.h"

#include <QJsonDocument>

namespace talvorn {

QJsonObject SystemChargeLimitReply::toJson() const {
    QJsonObject object{{QStringLiteral("id"), json::uuidText(id)},
                       {QStringLiteral("success"), success},
                       {QStringLiteral("message"), message},
                       {QStringLiteral("owned"), owned}};
    // An unread state stays out of the object, which keeps it distinct from a state that was read
    // as unsupported.
    if (state)
        object.insert(QStringLiteral("state"), state->toJson());
    if (toppingUp)
        object.insert(QStringLiteral("toppingUp"), true);
    if (writeBackPending)
        object.insert(QStringLiteral("writeBackPending"), true);
    if (restorePending)
        object.insert(QStringLiteral("restorePending"), true);
    return object;
}

QByteArray SystemChargeLimitReply::encode() const { return QJsonDocument(toJson()).toJson(QJsonDocument::Compact); }

std::expected<SystemChargeLimitReply, RecordError> SystemChargeLimitReply::fromJson(const QJsonObject& object) {
    TALVORN_JSON_FIELD(id, json::requiredUuid(object, QStringLiteral("id")));
    TALVORN_JSON_FIELD(success, json::requiredBool(object, QStringLiteral("success")));
    TALVORN_JSON_FIELD(message, json::requiredString(object, QStringLiteral("message")));
    TALVORN_JSON_FIELD(owned, json::requiredBool(object, QStringLiteral("owned")));
    TALVORN_JSON_FIELD(toppingUp, json::optionalBool(object, QStringLiteral("toppingUp")));
    TALVORN_JSON_FIELD(writeBackPending, json::optionalBool(object, QStringLiteral("writeBackPending")));
    TALVORN_JSON_FIELD(restorePending, json::optionalBool(object, QStringLiteral("restorePending")));
    // Filled by position, with the state still empty in fourth place. The five bool members make
    // the order matter, since the compiler would accept a swap among them.
    SystemChargeLimitReply reply{id, success, message, std::nullopt, owned, toppingUp.value_or(false),
                                 writeBackPending.value_or(false), restorePending.value_or(false)};
    const QJsonValue state = object.value(QStringLiteral("state"));
    // A missing key and an explicit null both mean that no state was read; another type, such as a
    // number, is an error.
    if (!state.isUndefined() && !state.isNull()) {
        if (!state.isObject())
            return std::unexpected(RecordError{QStringLiteral("The field \u201cstate\u201d is not an object.")});
        // A malformed state fails the whole reply instead of being taken for one that could not be
        // read.
        auto decoded = NativeChargeLimitState::fromJson(state.toObject());
        if (!decoded)
            return std::unexpected(decoded.error());
        reply.state = *decoded;
    }
    return reply;
}

std::expected<SystemChargeLimitReply, RecordError> SystemChargeLimitReply::decode(const QByteArray& bytes) {
    auto object = json::objectFrom(bytes);
    if (!object)
        return std::unexpected(object.error());
    return fromJson(*object);
}

} // namespace talvorn
