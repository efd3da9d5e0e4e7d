#pragma once

#include "TALVORN/power/awakerules/AwakeConditionResult.h"
#include "TALVORN/power/awakerules/AwakePredicateKind.h"
#include "TALVORN/power/awakerules/KeepAwakeTriggerContext.h"
#include "TALVORN/power/keepawake/PowerRecordError.h"

#include <QJsonObject>
#include <QUuid>
#include <expected>
#include <optional>

namespace talvorn {

// One system condition. A condition keeps the fields its kind does not use; they are stored and
// compared but take no part in evaluation.
struct AwakePredicate {
    QUuid id = QUuid::createUuid();
    AwakePredicateKind kind = AwakePredicateKind::externalPower;
    QString value;
    double threshold = 50;
    bool flag = true;

    // None when valid, else the one message the user reads.
    std::optional<QString> validationMessage() const;
    // `externalPower` is absent when the power source cannot be read.
    AwakeConditionResult matches(const KeepAwakeTriggerContext& context, std::optional<bool> externalPower) const;

    QJsonObject toJson() const;
    static std::expected<AwakePredicate, PowerRecordError> fromJson(const QJsonObject& object);

    // A threshold that is not a number equals nothing.
    friend bool operator==(const AwakePredicate& a, const AwakePredicate& b) {
        return a.id == b.id && a.kind == b.kind && a.value == b.value && a.threshold == b.threshold && a.flag == b.flag;
    }
};

// True when some UTF-8 byte of the text is not an ASCII letter or digit; false for the empty text.
bool containsNonAlphanumericCharacter(const QString& text);

} // namespace talvorn
