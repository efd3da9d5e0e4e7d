#pragma once

#include "shared/RecordError.h"

#include <QByteArray>
#include <QJsonObject>
#include <QUuid>
#include <expected>
#include <optional>

namespace talvorn {

// One request about the battery's own charge limit to Quorvel:
// {"version": 1, "id": UUID text, "operation": ..., "limit": percentage for "set"}. "limit" is left out
// when absent, and a missing or null "limit" decodes as absent; every other key is required.
struct SystemChargeLimitRequest {
    enum class Operation { status, set, restore, topUp };

    // Quorvel refuses a request longer than this many bytes before decoding it.
    static constexpr qsizetype byteLimit = 4096;

    qint64 version = 1;
    QUuid id;
    Operation operation = Operation::status;
    std::optional<qint64> limit;

    static QString operationText(Operation operation);
    static std::optional<Operation> operationFrom(const QString& text);

    QJsonObject toJson() const;
    QByteArray encode() const;
    static std::expected<SystemChargeLimitRequest, RecordError> fromJson(const QJsonObject& object);
    static std::expected<SystemChargeLimitRequest, RecordError> decode(const QByteArray& bytes);

    friend bool operator==(const SystemChargeLimitRequest&, const SystemChargeLimitRequest&) = default;
};

} // namespace talvorn
