#pragma once

#include "TALVORN/power/awakerules/KeepAwakeRule.h"

#include <QByteArray>
#include <QList>

namespace talvorn {

// The rule set: every automatic rule, one pause switch and the format version. Stored as one JSON
// document; exported and imported in the same form.
struct KeepAwakeRuleConfiguration {
    static constexpr int mostRules = 32;

    qint64 version = 1;
    bool isPaused = false;
    QList<KeepAwakeRule> rules;

    // The one test every reader and writer applies: version 1, at most 32 rules with distinct ids,
    // each with a trimmed name of 1 to 80 characters, 1 to 10,080 minutes and a complete trigger.
    bool isValid() const;

    QJsonObject toJson() const;
    static std::expected<KeepAwakeRuleConfiguration, PowerRecordError> fromJson(const QJsonObject& object);
    // Pretty-printed, members sorted by name: the export file.
    QByteArray exportJSON() const;

    friend bool operator==(const KeepAwakeRuleConfiguration&, const KeepAwakeRuleConfiguration&) = default;
};

} // namespace talvorn
