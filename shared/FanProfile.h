#pragma once

#include "shared/FanControlRule.h"
#include "shared/RecordError.h"

#include <QJsonObject>
#include <QList>
#include <QUuid>
#include <expected>
#include <map>
#include <optional>

namespace talvorn {

// A fan's accepted target range in revolutions per minute.
struct FanLimits {
    double minimum = 0;
    double maximum = 0;
    friend bool operator==(const FanLimits&, const FanLimits&) = default;
};

// A named fan profile: one rule per controlled fan.
struct FanProfile {
    QUuid id;
    QString name;
    QList<FanControlRule> rules;

    friend bool operator==(const FanProfile&, const FanProfile&) = default;

    // The first check the profile fails against the fans' limits, or nothing when it can run.
    std::optional<QString> validationMessage(const std::map<qint64, FanLimits>& limits) const;

    // The name test and the rule-count test alone, which a stored library passes without fan limits.
    static std::optional<QString> nameMessage(const QString& name);
    static std::optional<QString> ruleCountMessage(const QList<FanControlRule>& rules);

    QJsonObject toJson() const;
    static std::expected<FanProfile, RecordError> fromJson(const QJsonObject& object);
};

} // namespace talvorn
