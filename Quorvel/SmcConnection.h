#pragma once

#include "Quorvel/SmcKeyData.h"

#include <optional>

namespace quorvel {

// One open connection to the system management controller: the structured call with selector 2. The
// reply is nothing when the call itself failed or did not fill exactly 80 bytes; the result byte inside
// is the caller's to judge. Closed when destroyed.
class SmcConnection {
public:
    virtual ~SmcConnection() = default;
    virtual std::optional<SmcKeyData> call(const SmcKeyData& request) = 0;
};

} // namespace quorvel
