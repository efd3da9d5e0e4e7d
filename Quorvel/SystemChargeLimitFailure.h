#pragma once

#include <QString>

namespace quorvel {

// Why the system charge-limit writer or its store refused; `message()` is the reply's sentence.
struct SystemChargeLimitFailure {
    enum class Kind { notRoot, invalid, preferences, journal, changed, recovery };

    Kind kind = Kind::preferences;

    QString message() const;

    friend bool operator==(const SystemChargeLimitFailure&, const SystemChargeLimitFailure&) = default;
};

} // namespace quorvel
