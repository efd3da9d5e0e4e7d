/*
 * Carries one fan request as plain values, with JSON writers and readers that report failure as a
 * RecordError.
 */
#pragma once

#include "shared/FanProfile.h"
#include "shared/RecordError.h"

#include <QByteArray>
#include <QUuid>
#include <expected>
#include <optional>

namespace talvorn {

// One fan-control request to Quorvel.
struct FanRequest {
    // A new operation also needs a name in operationName and a place in the list that fromJson
    // searches.
    enum class Operation { status, start, renew, stop };

    qint64 version = 1;
    QUuid id;
    Operation operation = Operation::status;
    std::optional<QUuid> lease;
    std::optional<FanProfile> profile;

    QJsonObject toJson() const;
    QByteArray encode() const;
    static std::expected<FanRequest, RecordError> fromJson(const QJsonObject& object);
    static std::expected<FanRequest, RecordError> decode(const QByteArray& bytes);
};

} // namespace talvorn
