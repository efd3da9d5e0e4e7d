#pragma once

#include <QString>
#include <optional>

namespace talvorn {

// Why a keep-awake task action did nothing, with the sentence its caller shows.
struct AwakeTaskError {
    enum class Kind { disabled, invalid, unavailable, expired };

    Kind kind = Kind::disabled;
    QString message;

    static AwakeTaskError make(Kind kind);
    // A start the controller refused, with the sentence it gave (no system bus, no logind, on
    // battery, the session limit); the general sentence only when it gave none.
    static AwakeTaskError unavailable(const std::optional<QString>& cause);
};

} // namespace talvorn
