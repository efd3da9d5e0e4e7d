#pragma once

#include <QString>

namespace talvorn {

// Why a keep-awake task action did nothing, with the sentence its caller shows.
struct AwakeTaskError {
    enum class Kind { disabled, invalid, unavailable, expired };

    Kind kind = Kind::disabled;
    QString message;

    static AwakeTaskError make(Kind kind);
};

} // namespace talvorn
