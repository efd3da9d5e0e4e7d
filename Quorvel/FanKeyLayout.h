#pragma once

#include "Quorvel/SmcConnection.h"
#include "Quorvel/SmcService.h"

#include <QString>
#include <map>
#include <optional>

namespace quorvel {

// How many fans the controller has and which keys force them: a per-fan mode key (F<n>md or F<n>Md), or
// the shared force bits "FS! "; whether the test key "Ftst" exists; the speed type of F0Ac.
struct FanKeyLayout {
    int count = 0;
    std::map<int, QString> modeKeys;
    bool forceBits = false;
    bool testKey = false;
    QString speedType;

    static std::optional<FanKeyLayout> probe(SmcConnection& connection);
    // Opens its own connection; none without a service, when it cannot be opened or the probe fails.
    static std::optional<FanKeyLayout> probe(SmcService& service);
};

} // namespace quorvel
