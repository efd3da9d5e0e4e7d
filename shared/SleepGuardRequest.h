#pragma once

#include "shared/RecordError.h"

#include <QByteArray>
#include <QJsonObject>
#include <QUuid>
#include <expected>
#include <optional>

namespace talvorn {

// One lid-closed sleep-guard request to Quorvel: {"version": 1, "id": UUID text, "operation": ...}.
// Every key is required; other keys are ignored.
struct SleepGuardRequest {
    enum class Operation { status, hold, release };

    // A request reader refuses more than this many bytes.
    static constexpr qsizetype byteLimit = 4096;

    qint64 version = 1;
    QUuid id;
    Operation operation = Operation::status;

    static QString operationText(Operation operation);
    static std::optional<Operation> operationFrom(const QString& text);

    QJsonObject toJson() const;
    QByteArray encode() const;
    static std::expected<SleepGuardRequest, RecordError> fromJson(const QJsonObject& object);
    static std::expected<SleepGuardRequest, RecordError> decode(const QByteArray& bytes);

    friend bool operator==(const SleepGuardRequest&, const SleepGuardRequest&) = default;
};

} // namespace talvorn
