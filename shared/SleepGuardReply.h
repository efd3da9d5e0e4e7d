#pragma once

#include "shared/RecordError.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QUuid>
#include <expected>

namespace talvorn {

// Quorvel's answer to one sleep-guard request: the request's id (a new one for an unsupported
// request), whether it was carried out, one sentence for the user, whether the guard is held for the
// asking client, whether system sleep is off now, and whether it is off by another setting. Every key
// is required; other keys are ignored.
struct SleepGuardReply {
    QUuid id;
    bool success = false;
    QString message;
    bool held = false;
    bool sleepDisabled = false;
    bool setByOthers = false;

    QJsonObject toJson() const;
    QByteArray encode() const;
    static std::expected<SleepGuardReply, RecordError> fromJson(const QJsonObject& object);
    static std::expected<SleepGuardReply, RecordError> decode(const QByteArray& bytes);

    friend bool operator==(const SleepGuardReply&, const SleepGuardReply&) = default;
};

} // namespace talvorn
