#pragma once

#include <optional>

namespace talvorn::platform {

// The power profile the system runs in, as the desktop's power-profile service chooses it. The backend
// follows the service on the main thread; `powerSaver` may be read from any thread (the statistics
// sampler reads it with every sample), and never waits for the service.
class PowerProfiles {
public:
    virtual ~PowerProfiles() = default;

    // True in the power-saving profile, false in any other; none while no service says (none runs,
    // or it has not answered yet).
    virtual std::optional<bool> powerSaver() const = 0;
};

} // namespace talvorn::platform
