#pragma once

#include "Quorvel/SystemChargePreferences.h"
#include "shared/NativeChargeLimitState.h"
#include "shared/RecordError.h"

#include <QByteArray>
#include <QString>
#include <expected>
#include <optional>

namespace quorvel {

// The record of one ownership of the battery's thresholds, written before every change: the thresholds
// before the helper's first change (`original`, `originalState`), the ones it last wrote (`applied`),
// the ones just before that write (`previousApplied`), whether a restore is under way, the boot during
// which `applied` was last put in force (so a reboot that reset the thresholds is told from a change by
// someone else), whether a one-time charge to 100 % is under way on top of `applied`, and whether
// `applied` is still to be written over `previousApplied` (a limit set while the thresholds could not be
// written: the helper writes it as soon as they can be).
// JSON: "version", "original", "originalState", "applied", "previousApplied" (left out when absent),
// "restoring", "bootId", "toppingUp", "writeBackDue" (left out when false); a missing "bootId" reads as
// unknown and a missing "toppingUp" or "writeBackDue" as false.
struct SystemChargeLimitJournal {
    static constexpr qsizetype byteLimit = 16384;

    qint64 version = 1;
    SystemChargePreferences original;
    talvorn::NativeChargeLimitState originalState;
    SystemChargePreferences applied;
    std::optional<SystemChargePreferences> previousApplied;
    bool restoring = false;
    QString bootId;
    bool toppingUp = false;
    bool writeBackDue = false;

    // What the thresholds read while the one-time charge to 100 % runs on top of `applied`.
    SystemChargePreferences toppedUp() const { return SystemChargePreferences::limited(100, applied); }
    // Whether `current` is what the helper last put in force, or still holds while a write-back is due.
    bool isInForce(const SystemChargePreferences& current) const;

    QByteArray encode() const;
    // Refuses another version and keys of `original` or `applied` that are not managed thresholds.
    static std::expected<SystemChargeLimitJournal, talvorn::RecordError> decode(const QByteArray& bytes);

    friend bool operator==(const SystemChargeLimitJournal&, const SystemChargeLimitJournal&) = default;
};

} // namespace quorvel
