#pragma once

#include "TALVORN/power/keepawake/KeepAwakeCondition.h"
#include "TALVORN/power/keepawake/KeepAwakeRuleOrigin.h"

#include <QDateTime>
#include <QString>
#include <QUuid>
#include <optional>

namespace talvorn {

// An active keep-awake session, with the texts every keep-awake surface shows for it.
struct KeepAwakeSession {
    QUuid id;
    // The display number: counts up from 1 in each run, never reused.
    qint64 number = 0;
    QDateTime startedAt;
    // Absent for a session that runs until it is ended.
    std::optional<QDateTime> endsAt;
    bool keepDisplayAwake = false;
    std::optional<KeepAwakeCondition> condition;
    std::optional<KeepAwakeRuleOrigin> origin;
    // Non-empty, trimmed and at most 120 characters when present.
    std::optional<QString> name;
    // Started by a task action or the task monitor, which report an outcome.
    bool isTaskSession = false;

    // Not a rule's session, and it has an end.
    bool canChangeTime() const;
    // The title line.
    QString lengthText() const;
    // The short description.
    QString kindText() const;
    // The countdown line at `now`.
    QString remainingText(const QDateTime& now) const;

    friend bool operator==(const KeepAwakeSession&, const KeepAwakeSession&) = default;
};

} // namespace talvorn
