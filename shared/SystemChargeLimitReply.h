#pragma once

#include "shared/NativeChargeLimitState.h"
#include "shared/RecordError.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QUuid>
#include <expected>
#include <optional>

namespace talvorn {

// Quorvel's answer to one charge-limit request: the request's id (a new one for an unsupported
// request), whether it was carried out, one sentence for the user, the limit as Quorvel read it after
// the operation ("state", left out when it could not be read), and whether Quorvel holds a journal of
// settings it changed ("owned"). "toppingUp" is true while a one-time charge to 100 % that Quorvel
// started is under way: the battery's thresholds have no mark of their own for it, so the application
// learns it here; it is left out when false and reads as false when missing. "writeBackPending", the
// same way, is true while the helper could not yet put the user's limit back in force and keeps trying;
// "restorePending" is true while the previous settings are only partly back: the helper does not try
// again by itself, a restore request (or its next start) does.
struct SystemChargeLimitReply {
    QUuid id;
    bool success = false;
    QString message;
    std::optional<NativeChargeLimitState> state;
    bool owned = false;
    bool toppingUp = false;
    bool writeBackPending = false;
    bool restorePending = false;

    QJsonObject toJson() const;
    QByteArray encode() const;
    static std::expected<SystemChargeLimitReply, RecordError> fromJson(const QJsonObject& object);
    static std::expected<SystemChargeLimitReply, RecordError> decode(const QByteArray& bytes);

    friend bool operator==(const SystemChargeLimitReply&, const SystemChargeLimitReply&) = default;
};

} // namespace talvorn
