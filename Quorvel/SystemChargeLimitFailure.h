#pragma once

#include <QString>

namespace quorvel {

// Why the system charge-limit writer or its store refused; `message()` is the reply's sentence.
struct SystemChargeLimitFailure {
    // writeBackDue: the limit is journalled and the helper writes it once the thresholds can be written.
    enum class Kind { notRoot, invalid, preferences, journal, changed, recovery, writeBackDue };

    Kind kind = Kind::preferences;

    QString message() const;

    friend bool operator==(const SystemChargeLimitFailure&, const SystemChargeLimitFailure&) = default;
};

} // namespace quorvel
