/*
 * Describes a charge request as a value with its own conversions to and from JSON. Operation is
 * the typed form of the name in the JSON; operationFrom returns an empty optional for a name
 * outside the list.
 */
#pragma once

#include "shared/ChargeProfile.h"
#include "shared/RecordError.h"

#include <QByteArray>
#include <QUuid>
#include <expected>
#include <optional>

namespace talvorn {

// One charge-control request to Quorvel, JSON with the field names as keys.
struct ChargeRequest {
    enum class Operation {
        status,
        validate,
        start,
        renew,
        stop,
        topUp,
        cancelTopUp,
        selectProfile,
        validateDischarge,
        discharge,
        calibrate
    };

    qint64 version = 1;
    QUuid id;
    // A default-made request asks for status, so a sender that wants a change has to set the
    // operation.
    Operation operation = Operation::status;
    std::optional<QUuid> lease;
    std::optional<ChargeProfile> profile;
    std::optional<qint64> dischargeTarget;

    static QString operationText(Operation operation);
    static std::optional<Operation> operationFrom(const QString& text);

    QJsonObject toJson() const;
    QByteArray encode() const;
    static std::expected<ChargeRequest, RecordError> fromJson(const QJsonObject& object);
    static std::expected<ChargeRequest, RecordError> decode(const QByteArray& bytes);
};

} // namespace talvorn
