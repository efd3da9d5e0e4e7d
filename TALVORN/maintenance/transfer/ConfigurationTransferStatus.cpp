/*
 * Converts the outcome of a transfer to a JSON object and back. Reading looks a state up by trying
 * the same names that writing uses, so the spellings live in one place. A record is read whole or
 * refused, and no partly filled status is returned.
 */
#include "TALVORN/maintenance/transfer/ConfigurationTransferStatus.h"

#include "TALVORN/maintenance/transfer/ConfigurationRecordFields.h"

namespace talvorn {

using namespace configurationfields;

QString ConfigurationTransferStatus::stateName(State state) {
    switch (state) {
    case State::prepared:
        return QStringLiteral("prepared");
    case State::applied:
        return QStringLiteral("applied");
    case State::cancelled:
        return QStringLiteral("cancelled");
    case State::failed:
        return QStringLiteral("failed");
    }
    return {};
}

std::optional<ConfigurationTransferStatus::State>
ConfigurationTransferStatus::stateFromName(const QString& name) {
    // This list is separate from the enum: a state missing here would still be written by toJson
    // but refused by fromJson.
    for (State state : {State::prepared, State::applied, State::cancelled, State::failed})
        if (stateName(state) == name)
            return state;
    return std::nullopt;
}

QJsonObject ConfigurationTransferStatus::toJson() const {
    return QJsonObject{
        {QStringLiteral("date"), dateToJson(date)},
        {QStringLiteral("message"), message},
        {QStringLiteral("state"), stateName(state)},
    };
}

std::expected<ConfigurationTransferStatus, ConfigurationTransferError>
ConfigurationTransferStatus::fromJson(const QJsonObject& object) {
    const QJsonValue stateText = object.value(QStringLiteral("state"));
    const auto state = stateFromName(stateText.toString());
    const auto date = dateFromJson(object.value(QStringLiteral("date")));
    const QJsonValue message = object.value(QStringLiteral("message"));
    // toString() gives empty text for a value that is no string, so the isString() tests keep a
    // message such as 5 from being read as empty. An empty string is accepted.
    if (!stateText.isString() || !state || !date || !message.isString())
        return std::unexpected(ConfigurationTransferError::undecodable());
    return ConfigurationTransferStatus{*state, *date, message.toString()};
}

} // namespace talvorn
