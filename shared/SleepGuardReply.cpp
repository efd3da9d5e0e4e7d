/*
 * Carries the sleep-guard reply between its struct form and compact JSON bytes. Encoding goes
 * through toJson, decoding through fromJson, so the key names in those two methods have to stay in
 * step.
 */
#include "shared/SleepGuardReply.h"

#include "shared/JsonFields.h"

#include <QJsonDocument>

namespace talvorn {

QJsonObject SleepGuardReply::toJson() const {
    return {{QStringLiteral("id"), json::uuidText(id)},
            {QStringLiteral("success"), success},
            {QStringLiteral("message"), message},
            {QStringLiteral("held"), held},
            {QStringLiteral("sleepDisabled"), sleepDisabled},
            {QStringLiteral("setByOthers"), setByOthers}};
}

QByteArray SleepGuardReply::encode() const { return QJsonDocument(toJson()).toJson(QJsonDocument::Compact); }

std::expected<SleepGuardReply, RecordError> SleepGuardReply::fromJson(const QJsonObject& object) {
    TALVORN_JSON_FIELD(id, json::requiredUuid(object, QStringLiteral("id")));
    TALVORN_JSON_FIELD(success, json::requiredBool(object, QStringLiteral("success")));
    TALVORN_JSON_FIELD(message, json::requiredString(object, QStringLiteral("message")));
    TALVORN_JSON_FIELD(held, json::requiredBool(object, QStringLiteral("held")));
    TALVORN_JSON_FIELD(sleepDisabled, json::requiredBool(object, QStringLiteral("sleepDisabled")));
    TALVORN_JSON_FIELD(setByOthers, json::requiredBool(object, QStringLiteral("setByOthers")));
    // The values are matched to the members by position. Four of them are bool, so a changed
    // member order would still compile and swap their meanings.
    return SleepGuardReply{id, success, message, held, sleepDisabled, setByOthers};
}

std::expected<SleepGuardReply, RecordError> SleepGuardReply::decode(const QByteArray& bytes) {
    // Bytes that give no object end here with the parser's own error; field errors come from
    // fromJson.
    auto object = json::objectFrom(bytes);
    if (!object)
        return std::unexpected(object.error());
    return fromJson(*object);
}

} // namespace talvorn
