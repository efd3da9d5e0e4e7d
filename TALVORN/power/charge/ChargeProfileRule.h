#pragma once

#include "shared/RecordError.h"

#include <QDateTime>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QTimeZone>
#include <QUuid>
#include <expected>
#include <optional>

namespace talvorn {

// One profile rule: apply the profile `profileID` on the listed weekdays (1 Sunday … 7 Saturday) from
// `startMinute` up to `endMinute` (minutes after local midnight; equal means all day, a start after the
// end runs over midnight into the next morning) in the given display situation.
struct ChargeProfileRule {
    enum class DisplayCondition { any, externalConnected, builtInOnly };

    QUuid id = QUuid::createUuid();
    QString name;
    bool enabled = true;
    QUuid profileID;
    QSet<qint64> weekdays{1, 2, 3, 4, 5, 6, 7};
    qint64 startMinute = 0;
    qint64 endMinute = 0;
    DisplayCondition display = DisplayCondition::any;

    friend bool operator==(const ChargeProfileRule&, const ChargeProfileRule&) = default;

    static QString displayText(DisplayCondition condition);
    static std::optional<DisplayCondition> displayFrom(const QString& text);

    // A name of 1–80 characters without control characters, at least one weekday, all in 1–7, and
    // both minutes in 0–1439.
    bool isValid() const;
    // Whether the rule applies at `now` in `zone` with or without an external display.
    bool matches(const QDateTime& now, const QTimeZone& zone, bool externalDisplay) const;

    QJsonObject toJson() const;
    static std::expected<ChargeProfileRule, RecordError> fromJson(const QJsonObject& object);
};

} // namespace talvorn
