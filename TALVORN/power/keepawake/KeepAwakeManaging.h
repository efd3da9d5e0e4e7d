#pragma once

#include "platform/PlatformError.h"

#include <expected>

namespace talvorn {

// How the session controller holds its one power activity, so another holder can stand in.
class KeepAwakeManaging {
public:
    virtual ~KeepAwakeManaging() = default;

    virtual bool isActive() const = 0;
    // Takes a new activity and only then lets go of the previous one. When the system refused, the
    // error says why in a full sentence, and the previous activity, if any, is still held unchanged, so
    // what is shown stays true.
    virtual std::expected<void, platform::PlatformError> begin(bool keepDisplayAwake) = 0;
    virtual void end() = 0;
};

} // namespace talvorn
