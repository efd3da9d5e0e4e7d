/*
 * Carries the outcome of a charge request as a value that converts to a JSON object or to bytes
 * and back. Reading yields either a complete reply or a RecordError, so callers must test the
 * result before using it.
 */
#pragma once

#include "shared/ChargeCycleProgress.h"
#include "shared/ChargeProfile.h"
#include "shared/RecordError.h"

#include <QByteArray>
#include <QUuid>
#include <expected>
#include <optional>

namespace talvorn {

// Quorvel's answer to one charge request; `state` is "error", "system", "active" or "checking".
struct ChargeReply {
    QUuid id;
    QString state;
    QString message;
    std::optional<QUuid> lease;
    // Empty means no limit was given, which a plain int could not tell from 0.
    std::optional<int> limit;
    bool topUp = false;
    bool verified = false;
    std::optional<ChargeProfile> profile;
    bool dischargeVerified = false;
    std::optional<QString> dischargeUnavailableReason;
    std::optional<ChargeCycleProgress> cycle;
    std::optional<QString> cycleMessage;

    friend bool operator==(const ChargeReply&, const ChargeReply&) = default;

    QJsonObject toJson() const;
    QByteArray encode() const;
    static std::expected<ChargeReply, RecordError> fromJson(const QJsonObject& object);
    static std::expected<ChargeReply, RecordError> decode(const QByteArray& bytes);
};

} // namespace talvorn
