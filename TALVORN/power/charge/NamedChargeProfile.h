#pragma once

#include "shared/ChargeProfile.h"
#include "shared/RecordError.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>
#include <expected>

namespace talvorn {

// One of the user's charging profiles: {"id", "name", "configuration"}. The name is kept exactly as typed.
struct NamedChargeProfile {
    QUuid id;
    QString name;
    ChargeProfile configuration;

    friend bool operator==(const NamedChargeProfile&, const NamedChargeProfile&) = default;

    // A name of 1–80 characters and at most 320 UTF-8 bytes without control characters, and
    // thresholds within their ranges.
    bool isValid() const;

    QJsonObject toJson() const;
    static std::expected<NamedChargeProfile, RecordError> fromJson(const QJsonObject& object);
};

} // namespace talvorn
